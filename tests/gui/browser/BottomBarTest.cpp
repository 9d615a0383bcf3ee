/*
 * Checks the browser's bottom bar on its own, with no browser around it: which controls a mode
 * shows under a given plugin wrapper, where they sit, how the save button's text follows Ctrl, and
 * what background is painted. Each test builds its own bar, drives it through mode numbers, sizes
 * or hand-made mouse events, and reads the bar's public controls. Visible controls are gathered as
 * a list of texts in a fixed order, so a layout is compared as a whole and a control too many
 * fails like a missing one.
 */
#include "BottomBarControls.h"
#include "gui/foundation/FakeMouse.h"

#include <gtest/gtest.h>

using test::shownBottomBarControls;

TEST(UPBBottomBar, EachModeShowsItsLayoutAndLeavesCloseAlone)
{
    // The texts follow the helper's fixed order, not the positions on the bar. "Prog Change"
    // depends on both values: mode 1 shows it for VST and AAX but not for VST3.
    const struct
    {
        juce::AudioProcessor::WrapperType wrapper;
        int mode;
        juce::StringArray shown;
    } cases[] = {
        {juce::AudioProcessor::wrapperType_VST,
         0,
         {"Prev", "Next", "Init Patch", "Close", "Save", "Clear Boxes"}},
        {juce::AudioProcessor::wrapperType_VST,
         1,
         {"Prev", "Next", "Init Patch", "Close", "Random", "Audition", "Prog Change", "note"}},
        {juce::AudioProcessor::wrapperType_AAX,
         1,
         {"Prev", "Next", "Init Patch", "Close", "Random", "Audition", "Prog Change", "note"}},
        {juce::AudioProcessor::wrapperType_VST3,
         1,
         {"Prev", "Next", "Init Patch", "Close", "Random", "Audition", "note"}},
        {juce::AudioProcessor::wrapperType_VST3,
         0,
         {"Prev", "Next", "Init Patch", "Close", "Save", "Clear Boxes"}},
        {juce::AudioProcessor::wrapperType_VST, 2, {"Close", "label"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + juce::AudioProcessor::getWrapperTypeDescription(c.wrapper));
        TKJuce_UPB_BottomBar bar(c.wrapper);
        bar.setMode(c.mode);
        EXPECT_EQ(shownBottomBarControls(bar), c.shown);
        // Another mode and back gives the same; a mode out of range changes nothing.
        bar.setMode(2 - c.mode);
        // 2 - mode turns 0 into 2 and 2 into 0, so controls that one layout hides have to come
        // back in the other.
        bar.setMode(c.mode);
        bar.setMode(3);
        bar.setMode(-1);
        EXPECT_EQ(shownBottomBarControls(bar), c.shown);
    }
}

TEST(UPBBottomBar, Vst3NeverAddsTheProgramChangeButton)
{
    TKJuce_UPB_BottomBar bar(juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ(bar.programChangeButton.getParentComponent(), nullptr);
    EXPECT_FALSE(bar.hasProgramChangeButton());
    // Before any mode everything the bar holds is shown, but never the program-change button.
    EXPECT_FALSE(shownBottomBarControls(bar).contains("Prog Change"));
    EXPECT_TRUE(shownBottomBarControls(bar).contains("Save"));
}

TEST(UPBBottomBar, ControlsSitAtTheirFractionsOfTheBar)
{
    // At 1000 by 80 the numbers read as fractions: x 25 is 2.5 percent, width 75 is 7.5 percent,
    // height 40 is half. Two edges fall on a half pixel, 37.5 giving 38 and 462.5 giving 462,
    // which fits rounding halves to the even number, as juce::roundToInt does.
    TKJuce_UPB_BottomBar vst3Bar(juce::AudioProcessor::wrapperType_VST3);
    vst3Bar.setSize(1000, 80);
    TKJuce_UPB_BottomBar bar(juce::AudioProcessor::wrapperType_VST);
    bar.setSize(1000, 80);
    EXPECT_EQ(vst3Bar.saveButton.getBounds(), bar.saveButton.getBounds());
    EXPECT_EQ(bar.initButton.getBounds(), juce::Rectangle<int>(25, 20, 75, 40));
    EXPECT_EQ(bar.previousButton.getBounds(), juce::Rectangle<int>(100, 20, 38, 40));
    EXPECT_EQ(bar.closeButton.getBounds(), juce::Rectangle<int>(462, 20, 75, 40));
    EXPECT_EQ(bar.auditionNoteSlider.getBounds(), juce::Rectangle<int>(725, 20, 50, 40));
    // Two pairs share a place because their modes differ: "Clear Boxes" and "Save" belong to mode
    // 0, "Random" and "Prog Change" to mode 1.
    EXPECT_EQ(bar.randomButton.getBounds(), bar.clearButton.getBounds());
    EXPECT_EQ(bar.programChangeButton.getBounds(), bar.saveButton.getBounds());
    EXPECT_EQ(bar.saveButton.getBounds(), juce::Rectangle<int>(900, 20, 75, 40));
}

TEST(UPBBottomBar, SaveReadsQuickSaveWhileCtrlIsHeldOverIt)
{
    TKJuce_UPB_BottomBar bar(juce::AudioProcessor::wrapperType_VST);
    bar.setSize(1000, 80);
    auto& save = bar.saveButton;
    const juce::Point<float> inside{10.0f, 10.0f};
    save.mouseMove(test::mouseEventAt(save, inside, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(save.getButtonText(), "Quick Save");
    EXPECT_TRUE(save.quick);
    save.mouseMove(test::mouseEventAt(save, inside, juce::ModifierKeys()));
    EXPECT_EQ(save.getButtonText(), "Save");
    EXPECT_FALSE(save.quick);
    // Leaving with Ctrl still down must also reset the button, since no later move over it would.
    save.mouseMove(test::mouseEventAt(save, inside, juce::ModifierKeys::ctrlModifier));
    save.mouseExit(test::mouseEventAt(save, inside, juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(save.getButtonText(), "Save");
    EXPECT_FALSE(save.quick);
}

TEST(UPBBottomBar, PaintsItsBackgroundAFifthDarker)
{
    TKJuce_UPB_BottomBar bar(juce::AudioProcessor::wrapperType_VST);
    bar.setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xff2b6480));
    bar.setSize(200, 40);
    // With the children hidden, the pixel read below can only be the bar's own background.
    for (auto* child : bar.getChildren())
        child->setVisible(false);
    const auto image = bar.createComponentSnapshot(bar.getLocalBounds());
    // Each channel is multiplied by 0.8 and rounded: 0x2b is 43 and gives 34 (0x22), 0x64 is 100
    // and gives 80 (0x50), 0x80 is 128 and gives 102 (0x66).
    EXPECT_EQ(image.getPixelAt(1, 1), juce::Colour(0xff225066));
}
