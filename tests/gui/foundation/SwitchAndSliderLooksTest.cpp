/*
 * Paints switches and sliders through their look-and-feel classes into a recorder instead of a
 * window, then checks what was drawn. The recorder keeps the drawing operations, and the fixture's
 * archive turns the recorded images back into picture names, so a test can say which picture
 * appeared, where and how opaque. The fixture holds one switch and one slider, new for each test;
 * within a test their state carries over from step to step, so the order of the steps matters.
 * Painting is called directly and timer ticks are made by hand, so nothing here waits for a window
 * or a clock.
 */
#include "LookFixture.h"
#include "gui/foundation/Zorvan_RockerSwitchLookAndFeel.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "gui/foundation/Zorvan_Slider_LookAndFeel.h"
#include "processor/MidiCCManager.h"
#include "parameters/ParameterRig.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
using Kind = test::GraphicsRecorder::Kind;

// A learnable two-state button drawn by the switch looks.
struct LearnableSwitch : juce::ToggleButton, TK_MidiMappable_GUI_Base
{
    // The cast hands the mappable base this same object as its component. ToggleButton is the
    // first base, so it is already built by then.
    LearnableSwitch()
        : TK_MidiMappable_GUI_Base(static_cast<juce::Component&>(*this))
    {
        setName("level");
        // The same size as the recorded canvas, so that pictures stretched over the button can be
        // checked against 41 x 61.
        setSize(41, 61);
    }
};

class SwitchAndSliderLooks : public ::testing::Test
{
protected:
    std::vector<test::DrawnPicture> drawSwitch(SwitchLookAndFeelBase& look, bool on)
    {
        // Set without notification: only the painted state matters here, and no click handlers
        // should run.
        button.setToggleState(on, juce::dontSendNotification);
        const auto recorder =
            test::record(41, 61, [&](juce::Graphics& g) { look.drawToggleButton(g, button, false, false); });
        return test::drawnPictures(archive, *recorder);
    }
    juce::String shownName(SwitchLookAndFeelBase& look, bool on)
    {
        const auto pictures = drawSwitch(look, on);
        // Anything but exactly one picture comes back as its count in brackets, such as "(0)", so
        // a failed comparison shows how many were drawn instead of reading past the end.
        return pictures.size() == 1 ? pictures[0].name
                                    : juce::String("(" + juce::String(pictures.size()) + ")");
    }
    std::unique_ptr<test::GraphicsRecorder> drawBackground(Zorvan_Slider_LookAndFeel& look, float sliderPos)
    {
        return test::record(80, 300,
                            [&](juce::Graphics& g)
                            {
                                // The two zeros after sliderPos are the minimum and maximum
                                // positions, which a slider with a single thumb does not use.
                                look.drawLinearSliderBackground(g, 0, 0, 80, 300, sliderPos, 0, 0,
                                                                juce::Slider::LinearVertical, slider);
                            });
    }
    std::vector<test::DrawnPicture> backgroundPictures(Zorvan_Slider_LookAndFeel& look, float sliderPos = 150)
    {
        return test::drawnPictures(archive, *drawBackground(look, sliderPos));
    }

    // Declared before the slider, and so built first, because the slider's initialiser asks the
    // shared archive for its thumb picture. Keep this order.
    test::FlatArchive archive{test::lookArchive()};
    LearnableSwitch button;
    TKJuce_Slider slider{DataArchive::shared().getImage("Slider Tops/Black slider top.png")};
};
} // namespace

TEST_F(SwitchAndSliderLooks, RockersChooseTheirPicturesBySkinAndInversion)
{
    Zorvan_RockerSwitchLookAndFeel rocker;
    Zorvan_RockerSwitchLookAndFeel inverted;
    inverted.makeInverted();
    Zorvan_OnOffRockerSwitchLookAndFeel onOff;
    Zorvan_OnOffRockerSwitchLookAndFeel onOffInverted;
    onOffInverted.makeInverted();

    // A new on/off rocker shows the rocker's pictures until its first skin.
    EXPECT_EQ(shownName(onOff, true), "White switch BLACK-DWN.png");

    struct Case
    {
        int skin;
        const char *rockerOn, *rockerOff, *lampOn;
    };
    // Only the on picture differs between the two kinds of rocker: an on/off rocker that is off
    // shows the plain rocker's off picture in every skin.
    const Case cases[] = {
        {0, "White switch BLACK-DWN.png", "White switch BLACK-UP.png", "Blue switch-on-41x61.png"},
        {1, "Grey switch BLACK-DWN.png", "Grey switch BLACK-UP.png", "Grey switch-on-41x61.png"},
        {2, "White switch BLACK-DWN.png", "White switch BLACK-UP.png", "White switch-on-41x61.png"},
    };
    for (const auto& c : cases)
    {
        for (SwitchLookAndFeelBase* look :
             std::initializer_list<SwitchLookAndFeelBase*>{&rocker, &inverted, &onOff, &onOffInverted})
            look->setSkin(static_cast<StyleSheet2::Skin>(c.skin));
        EXPECT_EQ(shownName(rocker, true), c.rockerOn) << c.skin;
        EXPECT_EQ(shownName(rocker, false), c.rockerOff) << c.skin;
        // Inversion swaps the two pictures and leaves the button's state alone. In skin 0 the
        // inverted rocker shows BLACK-UP when on, and the inverted on/off rocker shows its blue
        // lamp when off.
        EXPECT_EQ(shownName(inverted, true), c.rockerOff) << c.skin;
        EXPECT_EQ(shownName(inverted, false), c.rockerOn) << c.skin;
        EXPECT_EQ(shownName(onOff, true), c.lampOn) << c.skin;
        EXPECT_EQ(shownName(onOff, false), c.rockerOff) << c.skin;
        EXPECT_EQ(shownName(onOffInverted, true), c.rockerOff) << c.skin;
        EXPECT_EQ(shownName(onOffInverted, false), c.lampOn) << c.skin;
    }

    // Stretched over the whole button; a skin outside 0 to 2 has no pictures and draws none.
    const auto pictures = drawSwitch(rocker, true);
    // The rocker is still on skin 2 here, from the last round of the loop.
    test::expectArea(pictures[0].bounds, {0, 0, 41, 61}, "rocker");
    rocker.setSkin(static_cast<StyleSheet2::Skin>(3));
    EXPECT_TRUE(drawSwitch(rocker, true).empty());
}

TEST_F(SwitchAndSliderLooks, LearnNumberIsDrawnOverSwitchesThatHaveTheirOnPicture)
{
    test::ParameterRig rig;
    // The manager works on the rig's tree, so the rig is declared first and outlives it. The
    // settings file is given an empty juce::File, which names no path.
    MidiCCManager manager{*rig.tree, SettingsFile(juce::File())};
    LearnableSwitch learnable; // destroyed before the manager it follows
    learnable.setMidiCCManager(manager);
    // This property is what turns the overlay on; the end of the test turns it off the same way.
    manager.getTree().setProperty(MidiCCManager::learn, true, nullptr);

    Zorvan_RockerSwitchLookAndFeel rocker;
    // Borrows the rocker's on picture, so that the overlay can be seen to depend on the on picture
    // alone.
    SwitchLookAndFeelBase onOnly; // no off picture: the off state shows no picture but still the number
    onOnly.setImages(rocker.getOnImage(), juce::Image());
    for (bool on : {true, false})
        for (SwitchLookAndFeelBase* look : std::initializer_list<SwitchLookAndFeelBase*>{&rocker, &onOnly})
        {
            learnable.setToggleState(on, juce::dontSendNotification);
            const auto recorder = test::record(
                41, 61, [&](juce::Graphics& g) { look->drawToggleButton(g, learnable, false, false); });
            // Of the four combinations only the look without an off picture, drawn in the off
            // state, shows no picture.
            EXPECT_EQ(test::drawnPictures(archive, *recorder).size(), look == &onOnly && !on ? 0u : 1u);
            const auto veils = recorder->ofKind(Kind::rect);
            ASSERT_EQ(veils.size(), 1u);
            // Inset by 4.1, a tenth of the width, on every side: 41 - 8.2 = 32.8 and 61 - 8.2 =
            // 52.8.
            test::expectArea(veils[0].bounds, {4.1f, 4.1f, 32.8f, 52.8f}, "overlay");
            // Alpha 0x80 is about half, so the switch's picture stays visible through the grey.
            EXPECT_EQ(veils[0].colour().getARGB(), 0x80808080u);
            const auto glyphs = recorder->ofKind(Kind::glyph);
            ASSERT_EQ(glyphs.size(), 2u); // "--"
            // Nine tenths of the overlay's width: 0.9 x 32.8 = 29.52.
            EXPECT_NEAR(glyphs[0].font.getHeight(), 29.52f, 0.01f);
        }

    // Without its on picture a switch draws nothing at all, even while learning, in either state.
    SwitchLookAndFeelBase noPictures;
    // Has a picture for the off state and still draws nothing in it: the on picture decides
    // whether the switch is painted, whichever state it is in.
    SwitchLookAndFeelBase offOnly;
    offOnly.setImages(juce::Image(), rocker.getOffImage());
    for (bool on : {true, false})
        for (SwitchLookAndFeelBase* look :
             std::initializer_list<SwitchLookAndFeelBase*>{&noPictures, &offOnly})
        {
            learnable.setToggleState(on, juce::dontSendNotification);
            const auto recorder = test::record(
                41, 61, [&](juce::Graphics& g) { look->drawToggleButton(g, learnable, false, false); });
            EXPECT_TRUE(recorder->ofKind(Kind::rect).empty()) << on;
            EXPECT_TRUE(recorder->ofKind(Kind::glyph).empty()) << on;
            EXPECT_TRUE(test::drawnPictures(archive, *recorder).empty()) << on;
        }

    manager.getTree().setProperty(MidiCCManager::learn, false, nullptr);
    const auto quiet =
        test::record(41, 61, [&](juce::Graphics& g) { rocker.drawToggleButton(g, learnable, false, false); });
    // The same switch and look drew a veil above, so its absence now comes from the learn property
    // alone.
    EXPECT_TRUE(quiet->ofKind(Kind::rect).empty());
}

TEST_F(SwitchAndSliderLooks, SliderTrackGeometryOfA300PixelSlider)
{
    // The areas below are worked out for this size; the glow's width, for one, is 80 - 36 = 44.
    slider.setSize(80, 300);
    Zorvan_Slider_LookAndFeel look;
    Zorvan_XMod_Slider_LookAndFeel xmodLook;

    // The X-mod glow: the static glow, then the glow at 0.3 + 0.7 x depth, over (19, 30, W - 36, 236).
    slider.setLfoModDepth(0.4f);
    auto pictures = backgroundPictures(look);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].name, "xmod slider static glow new.png");
    EXPECT_EQ(pictures[1].name, "xmod slider glow new.png");
    for (const auto& p : pictures)
        test::expectArea(p.bounds, {19, 30, 44, 236}, p.name);
    EXPECT_FLOAT_EQ(pictures[0].opacity, 1.0f);
    // 0.3 + 0.7 x 0.4 = 0.58, which is kept as 148 / 255 = 0.5804. The tolerance is half of one
    // such step.
    EXPECT_NEAR(pictures[1].opacity, 0.3f + 0.7f * 0.4f, 0.5f / 255.0f); // kept in 8 bits
    // Depth 0 removes both glows; the 0.3 is a floor only while there is some depth.
    slider.setLfoModDepth(0.0f);
    EXPECT_TRUE(backgroundPictures(look).empty());

    // The channel grading of an assigned slider while coronas show, by skin (purple only in the white skin,
    // green for any other value); shorter in the X-mod look.
    slider.setMacroAssigned(1, true);
    // The grading of an assigned slider needs both settings; switching the coronas off further
    // down hides it although the slider is still assigned.
    slider.setCoronaVisible(true);
    struct GradingCase
    {
        Zorvan_Slider_LookAndFeel* look;
        int skin;
        const char* name;
        juce::Rectangle<float> area;
    };
    // The X-mod look starts 5 pixels lower but ends at the same height: 27 + 241 and 32 + 236 are
    // both 268. Skin 3 is outside the known skins and still gets the green picture, unlike the
    // rockers, which then draw nothing.
    for (const auto& c : {GradingCase{&look, 2, "channel grading green (GR).png", {10, 27, 55, 241}},
                          GradingCase{&look, 0, "channel grading purple (GR).png", {10, 27, 55, 241}},
                          GradingCase{&look, 1, "channel grading green (GR).png", {10, 27, 55, 241}},
                          GradingCase{&look, 3, "channel grading green (GR).png", {10, 27, 55, 241}},
                          GradingCase{&xmodLook, 0, "channel grading purple (GR).png", {10, 32, 55, 236}},
                          GradingCase{&xmodLook, 3, "channel grading green (GR).png", {10, 32, 55, 236}}})
    {
        c.look->setSkin(static_cast<StyleSheet2::Skin>(c.skin));
        pictures = backgroundPictures(*c.look);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].name, c.name);
        test::expectArea(pictures[0].bounds, c.area, c.name);
    }
    slider.setCoronaVisible(false);
    EXPECT_TRUE(backgroundPictures(look).empty());
    slider.setMacroAssigned(1, false);

    // The X-mod focus corners when the slider is the X-mod target and the marks are on.
    slider.isXModulated = slider.showXModFocus = slider.isXModTarget = true;
    pictures = backgroundPictures(look);
    ASSERT_EQ(pictures.size(), 4u);
    // Top left, top right, bottom left, bottom right. The right pair ends at the slider's edge, 61
    // + 19 = 80, and the lower pair 20 pixels above the bottom, 261 + 19 = 280, as far in as the
    // upper pair.
    const juce::Rectangle<float> corners[] = {
        {0, 20, 19, 19}, {61, 20, 19, 19}, {0, 261, 19, 19}, {61, 261, 19, 19}};
    for (size_t i = 0; i < 4; ++i)
    {
        // The pictures are numbered from 1 in the order they are drawn, so the index needs one
        // added.
        EXPECT_EQ(pictures[i].name, "xmod-focus-corner-" + juce::String(static_cast<int>(i) + 1) + ".png");
        test::expectArea(pictures[i].bounds, corners[i], pictures[i].name);
    }
    // Clearing this one flag is enough, though the slider is still the target and still modulated.
    slider.showXModFocus = false;
    EXPECT_TRUE(backgroundPictures(look).empty());

    // The thumb: unscaled at x 15 around the position, its area kept for the mouse; radius height / 1.5.
    EXPECT_EQ(look.getSliderThumbRadius(slider), 30);
    const auto thumb = test::record(80, 300,
                                    [&](juce::Graphics& g) {
                                        look.drawLinearSliderThumb(g, 0, 0, 80, 300, 100.7f, 0, 0,
                                                                   juce::Slider::LinearVertical, slider);
                                    });
    pictures = test::drawnPictures(archive, *thumb);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].name, "Slider Tops/Black slider top.png");
    // Centred on the position: 100.7 - 45 / 2 = 78.2. The picture is drawn at the whole pixel 78,
    // while the area kept for the mouse holds the fraction.
    test::expectArea(pictures[0].bounds, {15, 78, 43, 45}, "thumb");
    test::expectArea(slider.thumbArea, {15, 78.2f, 43, 45}, "thumb area");

    // Without a thumb picture the radius is 0 and painting the thumb draws no image, so a slider
    // can be painted before it has one.
    TKJuce_Slider bare;
    EXPECT_EQ(look.getSliderThumbRadius(bare), 0);
    EXPECT_TRUE(test::record(80, 300,
                             [&](juce::Graphics& g) {
                                 look.drawLinearSliderThumb(g, 0, 0, 80, 300, 100, 0, 0,
                                                            juce::Slider::LinearVertical, bare);
                             })
                    ->images()
                    .empty());
}

TEST_F(SwitchAndSliderLooks, MacroStripRunsFromTheThumbByTheModulationSum)
{
    slider.setSize(80, 300);
    slider.setRange(0.0, 1.0);
    // The strip's expected ends do not come from this value alone: the thumb's position is passed
    // to the painter separately, as 200.
    slider.setValue(0.5, juce::dontSendNotification);
    slider.setCoronaVisible(true);
    Zorvan_Slider_LookAndFeel look; // skin 2: strip colour 0xff14c92e
    // Draws the strip for one modulation sum. Only macro 0 has an amount, so that amount is the
    // whole sum.
    const auto strip = [&](float sum)
    {
        slider.setMacroAmount(0, sum);
        const auto recorder = drawBackground(look, 200.0f);
        const auto rects = recorder->ofKind(Kind::rect);
        EXPECT_EQ(rects.size(), 1u);
        // An empty operation stands in when nothing was drawn, so the checks that follow fail
        // instead of reading past the end.
        return rects.empty() ? test::GraphicsRecorder::Op{} : rects[0];
    };
    struct Case
    {
        float sum;
        juce::Rectangle<float> rect;
        // The y where the gradient reaches its full colour. It follows the strip's end up to 40
        // pixels from the thumb and stays there for longer strips: 200 - 29.4 = 170.6, but 200 -
        // 40 = 160.
        float gradientEnd;
    };
    // xc = 80 / 4 + 2 = 22; track 33 .. 263
    for (const auto& c : {Case{0.1f, {22, 170.6f, 6, 29.4f}, 170.6f}, Case{0.5f, {22, 83, 6, 117}, 160},
                          Case{-0.1f, {22, 200, 6, 27}, 227}, Case{-0.9f, {22, 200, 6, 63}, 240}})
    {
        // A positive sum runs up from the thumb and a negative one down. At -0.9 the strip is cut
        // at the end of the track: 200 + 63 = 263.
        const auto op = strip(c.sum);
        test::expectArea(op.bounds, c.rect, "strip " + juce::String(c.sum), 0.02f);
        ASSERT_TRUE(op.fill.isGradient());
        // Fully transparent at the thumb and the strip's colour at the far end, so the strip fades
        // in as it leaves the thumb.
        EXPECT_EQ(op.fill.gradient->getColour(0).getARGB(), 0x00ffffffu);
        EXPECT_EQ(op.fill.gradient->getColour(1).getARGB(), 0xff14c92eu);
        EXPECT_NEAR(op.fill.gradient->point1.y, 200.0f, 0.01f);
        EXPECT_NEAR(op.fill.gradient->point2.y, c.gradientEnd, 0.02f) << c.sum;
    }
    // The amount from the last case is still set, so it is the hidden corona that removes the
    // strip.
    slider.setCoronaVisible(false);
    EXPECT_TRUE(drawBackground(look, 200.0f)->ofKind(Kind::rect).empty());
}

TEST_F(SwitchAndSliderLooks, GradingBlinksAfterADrop)
{
    slider.setSize(80, 300);
    Zorvan_Slider_LookAndFeel look;
    // Counting one picture is enough, because this slider has no glow and no focus corners that
    // could be drawn as well.
    const auto gradingShown = [&] { return backgroundPictures(look).size() == 1; };

    // An unassigned slider shows the grading while a drop blinks, in the ticks where the blink is on.
    EXPECT_FALSE(gradingShown());
    juce::DragAndDropTarget::SourceDetails drop("macro9", nullptr, {});
    slider.itemDropped(drop); // no such macro: only blinks
    EXPECT_TRUE(slider.isTimerRunning());
    std::vector<bool> shown{gradingShown()};
    // Each call stands for one timer tick, so the blink's steps are checked without waiting.
    for (int tick = 0; tick < 6; ++tick)
    {
        slider.timerCallback();
        shown.push_back(gradingShown());
    }
    // The first entry is taken right after the drop and the other six after one tick each: three
    // flashes, the first at once, then dark for good.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false, false}));
    EXPECT_FALSE(slider.isTimerRunning());

    // Assigned with coronas showing: shown, except while a blink runs and is off.
    slider.setMacroAssigned(0, true);
    slider.setCoronaVisible(true);
    EXPECT_TRUE(gradingShown());
    slider.itemDropped(drop);
    slider.timerCallback();
    // The blink wins over the assignment: after one tick it is in its dark phase, and the grading
    // goes although the slider is assigned and its coronas show. The next tick brings it back.
    EXPECT_FALSE(gradingShown());
    slider.timerCallback();
    EXPECT_TRUE(gradingShown());
}

TEST_F(SwitchAndSliderLooks, PicturesAreTakenOncePerSkinChange)
{
    slider.setSize(80, 300);
    Zorvan_Slider_LookAndFeel look;
    Zorvan_RockerSwitchLookAndFeel rocker;
    // The archive is shared, so earlier tests may have added to this count; only the difference
    // means anything.
    const auto missesBefore = DataArchive::shared().getNumMisses();

    // Painting asks the archive for nothing: with the archive gone, everything is still drawn.
    archive.makeMissing();
    slider.setLfoModDepth(1.0f);
    slider.setMacroAssigned(0, true);
    slider.setCoronaVisible(true);
    slider.isXModulated = slider.showXModFocus = slider.isXModTarget = true;
    // Each kind of picture is switched on at once, so that one paint covers them all.
    EXPECT_EQ(backgroundPictures(look).size(), 7u); // four corners, grading, two glows
    EXPECT_EQ(shownName(rocker, true), "White switch BLACK-DWN.png");

    // A skin change takes the new skin's pictures.
    archive.reinstate();
    look.setSkin(StyleSheet2::white);
    rocker.setSkin(StyleSheet2::blackGold);
    // Takes the glows and the corners away, so that the grading is the only picture left to name.
    slider.setLfoModDepth(0.0f);
    slider.showXModFocus = false;
    const auto pictures = backgroundPictures(look);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].name, "channel grading purple (GR).png");
    EXPECT_EQ(shownName(rocker, true), "Grey switch BLACK-DWN.png");
    // No request since the start of the test went unanswered, neither while the archive was gone
    // nor during the skin changes.
    EXPECT_EQ(DataArchive::shared().getNumMisses(), missesBefore);
}
