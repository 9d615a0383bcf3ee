/*
 * Renders two sample panels into off-screen images for skins 0, 1 and 2, one holding sliders,
 * knobs and switches and one showing the browser look. The test first points the shared data
 * archive at the built pictures, because the panels fetch their images through it, and returns it
 * to its usual file at the end. Each panel is built anew per skin, then snapshotted at full and
 * half size. The images are written out when an environment variable names a folder. Three pixel
 * checks per skin then show that the controls painted something other than the bare panel colour.
 */
#include "TestHelpers.h"
#include "gui/foundation/DataArchive.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/Zorvan_RockerSwitchLookAndFeel.h"
#include "gui/foundation/TKDialogLF.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "gui/foundation/Zorvan_LargeKnob_LookAndFeel.h"
#include "gui/foundation/Zorvan_Slider_LookAndFeel.h"
#include "gui/foundation/Zorvan_UPB_StyleSheet.h"

#include <gtest/gtest.h>

namespace
{
// A panel with every look of the controls in one skin, drawn from the pictures the build painted: faders
// (one with a macro strip and glow, one in the X-mod look with focus corners), both knobs (one with its
// modulation arc and assignment ring) and the rockers, over the skin's panel colour.
class ControlsSample : public juce::Component
{
public:
    // The skin indexes a table of three colours and is cast to the skin enum, so it has to be 0, 1
    // or 2. The archive has to be open on the built pictures before this runs, since the thumb
    // image is fetched here.
    explicit ControlsSample(int skin)
    {
        const juce::Colour panels[] = {juce::Colour(0xffe6e4de), juce::Colour(0xff161514),
                                       juce::Colour(0xff2d2e30)};
        panel = panels[skin];
        // The element type is spelled out because the sheets are of different classes and the list
        // could not deduce a common pointer type.
        for (auto* sheet : std::initializer_list<StyleSheet2*>{&sliderLook, &xmodLook, &smallLook, &largeLook,
                                                               &rocker, &rockerInverted, &onOff})
            sheet->setSkin(static_cast<StyleSheet2::Skin>(skin));
        // Both rockers are of the same class and differ by this call alone.
        rockerInverted.makeInverted();

        const auto thumb = DataArchive::shared().getImage("Slider Tops/Red slider top.png");
        for (auto* s : {&fader, &xmodFader})
        {
            s->setThumbImage(thumb);
            s->setRange(0.0, 1.0);
            addAndMakeVisible(*s);
        }
        // setLookAndFeel keeps a plain pointer and takes no ownership, so the look has to stay
        // alive for as long as the control uses it.
        fader.setLookAndFeel(&sliderLook);
        fader.setValue(0.35);
        fader.setMacroAssigned(0, true);
        fader.setMacroAmount(0, 0.3f);
        fader.setCoronaVisible(true);
        fader.setLfoModDepth(0.6f);
        xmodFader.setLookAndFeel(&xmodLook);
        xmodFader.setValue(0.7);
        xmodFader.isXModulated = xmodFader.showXModFocus = xmodFader.isXModTarget = true;

        for (auto* k : {&smallKnob, &largeKnob})
        {
            k->setSliderStyle(juce::Slider::RotaryVerticalDrag);
            k->setRange(0.0, 1.0);
            addAndMakeVisible(*k);
        }
        smallKnob.setLookAndFeel(&smallLook);
        smallKnob.setValue(0.3);
        smallKnob.setMacroAssigned(1, true);
        smallKnob.setMacroAmount(1, 0.35f);
        smallKnob.setCoronaVisible(true);
        largeKnob.setLookAndFeel(&largeLook);
        largeKnob.setValue(0.8);
        largeKnob.setEnvModAmount(0.5f);

        // The plain rocker and the lamp switch appear in both states, the inverted rocker just
        // switched on.
        const std::pair<juce::ToggleButton*, SwitchLookAndFeelBase*> switches[] = {
            {&rockerOn, &rocker},
            {&rockerOff, &rocker},
            {&invertedOn, &rockerInverted},
            {&lampOn, &onOff},
            {&lampOff, &onOff}};
        for (const auto& [button, look] : switches)
        {
            button->setLookAndFeel(look);
            addAndMakeVisible(*button);
        }
        for (auto* on : {&rockerOn, &invertedOn, &lampOn})
            on->setToggleState(true, juce::dontSendNotification);

        // Comes last because a change of size calls resized(), which lays out the children.
        setSize(620, 360);
    }

    ~ControlsSample() override
    {
        // The controls let go of their looks while both still exist; JUCE asserts when a look is
        // deleted that a component still uses.
        for (auto* c : getChildren())
            c->setLookAndFeel(nullptr);
    }

    void resized() override
    {
        fader.setBounds(10, 20, 80, 320);
        xmodFader.setBounds(100, 20, 80, 320);
        smallKnob.setBounds(200, 30, 91, 91);
        largeKnob.setBounds(320, 20, 119, 119);
        // The five switches start at x = 200, 260, 320, 380 and 440. At 41 wide they leave gaps of
        // 19, and the last ends at 481, inside the width of 620.
        int x = 200;
        for (auto* b : {&rockerOn, &rockerOff, &invertedOn, &lampOn, &lampOff})
        {
            b->setBounds(x, 200, 41, 61);
            x += 60;
        }
    }

    void paint(juce::Graphics& g) override { g.fillAll(panel); }

    juce::Colour panel;
    // The looks are declared before the controls. Members are destroyed in reverse order, so the
    // controls go first.
    Zorvan_Slider_LookAndFeel sliderLook;
    Zorvan_XMod_Slider_LookAndFeel xmodLook;
    Zorvan_SmallKnob_LookAndFeel smallLook;
    Zorvan_LargeKnob_LookAndFeel largeLook;
    Zorvan_RockerSwitchLookAndFeel rocker, rockerInverted;
    Zorvan_OnOffRockerSwitchLookAndFeel onOff;
    TKJuce_Slider fader, xmodFader, smallKnob, largeKnob;
    juce::ToggleButton rockerOn, rockerOff, invertedOn, lampOn, lampOff;
};

// The browser look in one skin: buttons, list rows, the patch list, a progress bar and an alert box.
class BrowserSample : public juce::Component
{
public:
    // The tree is shared with the caller, which writes the skin number into it before building the
    // sample.
    explicit BrowserSample(std::shared_ptr<juce::ValueTree> settings)
        : look(std::make_unique<Zorvan_UPB_StyleSheet>(settings))
    {
        button.setButtonText("Save");
        button.setLookAndFeel(&look);
        addAndMakeVisible(button);
        setSize(620, 420);
    }
    ~BrowserSample() override { button.setLookAndFeel(nullptr); }

    void resized() override { button.setBounds(10, 10, 140, 44); }

    void paint(juce::Graphics& g) override
    {
        // The background comes from the look itself, so it follows the skin without a colour table
        // like the one in ControlsSample.
        g.fillAll(look.findColour(juce::ResizableWindow::backgroundColourId));
        const char* names[] = {"Analog Brass", "Glass Pad", "Sub Bass", "Warm Strings"};
        for (int row = 0; row < 4; ++row)
        {
            // setOrigin adds to the current origin. Without restoring the state after each row,
            // the second would land at 70 + 106 = 176 instead of 106.
            juce::Graphics::ScopedSaveState s(g);
            g.setOrigin(10, 70 + row * 36);
            // The flag is true for the third name here and for the second in the other list, so
            // each list shows both kinds of row.
            look.drawListRow(row, g, 280, 34, names[row], row == 2);
        }
        for (int row = 0; row < 4; ++row)
        {
            juce::Graphics::ScopedSaveState s(g);
            g.setOrigin(320, 70 + row * 36);
            look.drawPatchListRow(row, g, 280, 34, names[row], row == 1);
        }
        // The last rows start at 70 + 3 * 36 = 178 and end at 212, which leaves the alert box free
        // from 220 down to the bottom at 420.
        look.drawAlert(g, {0, 220, 620, 200}, "WARNING",
                       "This action will overwrite the currently selected patch.");
    }

    TKJuce_UPB_LookAndFeel look;
    juce::TextButton button;
};

// Returns without touching the disk when the variable is unset or empty, so an ordinary run leaves
// no images behind.
void writeSample(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable("ZORVAN_LOOK_SAMPLES", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File(folder).getChildFile(name);
    file.getParentDirectory().createDirectory();
    // FileOutputStream continues at the end of an existing file, so an old picture has to go first
    // or the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace

// Every look drawn from the built pictures in each skin, at 100 % and 50 %. With ZORVAN_LOOK_SAMPLES set to
// a folder the snapshots are written there to be looked at.
TEST(LookSamples, EveryLookInEverySkinFromTheBuiltPictures)
{
    ScopedEmbeddedFonts fonts;
    // The archive is shared by the whole process, so this choice lasts beyond the test until it is
    // reopened.
    DataArchive::shared().reopen(juce::File(ZORVAN_BUILT_ARCHIVE));
    ASSERT_FALSE(DataArchive::shared().isMissing());
    auto settings = std::make_shared<juce::ValueTree>("user");

    for (int skin = 0; skin < 3; ++skin)
    {
        ControlsSample controls(skin);
        // Has to precede the construction of BrowserSample, whose style sheet is given this tree.
        settings->setProperty("EditorSkin", skin, nullptr);
        BrowserSample browser(settings);
        for (float scale : {1.0f, 0.5f})
        {
            // At scale 0.5 the 620 x 360 panel becomes an image of 310 x 180.
            const auto c = controls.createComponentSnapshot(controls.getLocalBounds(), true, scale);
            const auto b = browser.createComponentSnapshot(browser.getLocalBounds(), true, scale);
            // Skin 0 at half size gives "0-50.png", and so the file "controls-skin0-50.png".
            const auto suffix =
                juce::String(skin) + "-" + juce::String(juce::roundToInt(scale * 100)) + ".png";
            writeSample(c, "controls-skin" + suffix);
            writeSample(b, "browser-skin" + suffix);
        }
        // the knobs and switches drew their pictures over the panel
        const auto image = controls.createComponentSnapshot(controls.getLocalBounds(), true, 1.0f);
        // At full scale image pixels equal panel coordinates. (245, 75) is the middle of the small
        // knob, 200 + 45 and 30 + 45; (220, 230) is the middle of the first rocker and (380, 80)
        // that of the large knob, give or take a pixel.
        EXPECT_NE(image.getPixelAt(245, 75), controls.panel) << skin;
        EXPECT_NE(image.getPixelAt(220, 230), controls.panel) << skin;
        EXPECT_NE(image.getPixelAt(380, 80), controls.panel) << skin;
    }
    // Later tests in the same process get the usual archive again.
    DataArchive::shared().reopen(DataArchive::getDataArchiveFile());
}
