/*
 * Checks the film-strip knob and the spring-back pad by calling their mouse handlers directly and
 * reading back the frame, value or mapping that results. The strips made here carry each frame's
 * number as its grey level, so one pixel of a snapshot tells which frame was really drawn. The
 * tests of MIDI mappings and of the pad run against a whole processor, whose mapping tree and
 * parameter are shared with the control under test.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/FilmStripImage.h"
#include "gui/foundation/GUIAttachment.h"
#include "gui/foundation/Zorvan_PPC_Slider.h"
#include "processor/MidiCCManager.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A strip whose frame f is filled with the grey level f (vertical: one 2 x 2 frame under another).
juce::Image numberedStrip(int frames, bool horizontal, int frameSize = 2)
{
    juce::Image strip(juce::Image::ARGB, horizontal ? frames * frameSize : frameSize,
                      horizontal ? frameSize : frames * frameSize, true);
    for (int f = 0; f < frames; ++f)
    {
        // A level has eight bits, so frames can be told apart only in strips of up to 256; frame
        // 256 would look like frame 0.
        const auto level = (juce::uint8)f;
        const juce::Rectangle<int> frame = horizontal
                                               ? juce::Rectangle<int>(f * frameSize, 0, frameSize, frameSize)
                                               : juce::Rectangle<int>(0, f * frameSize, frameSize, frameSize);
        strip.clear(frame, juce::Colour(level, level, level));
    }
    return strip;
}

// Renders the knob off screen and reads its middle pixel. As a frame has one flat grey, stretching
// it to the knob's size leaves the level unchanged, and red alone gives the frame number.
int filmStripShownFrame(FilmStripImage& knob)
{
    const auto image = knob.createComponentSnapshot(knob.getLocalBounds(), true, 1.0f);
    return image.getPixelAt(knob.getWidth() / 2, knob.getHeight() / 2).getRed();
}
} // namespace

TEST(FilmStripImage, FrameFollowsTheValueAndTurnsRoundWhenInverted)
{
    FilmStripImage knob(numberedStrip(127, false), 127, false);
    knob.setRange(0.0, 1.0);
    knob.setSize(20, 20);
    EXPECT_EQ(knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE(knob.getWantsKeyboardFocus());
    EXPECT_FALSE(knob.getMouseClickGrabsKeyboardFocus());

    const struct
    {
        double value;
        int frame;
        // The last of 127 frames is 126, so 0.5 gives 63 both ways. At 0.25 the position is 31.5
        // and frame 31 is expected; inverted it is 126 - 31 = 95, not the 94 that cutting 0.75 *
        // 126 = 94.5 would give.
        int inverted;
    } cases[] = {{0.0, 0, 126}, {0.5, 63, 63}, {1.0, 126, 0}, {0.25, 31, 95}};
    for (const auto& c : cases)
    {
        knob.setValue(c.value, juce::dontSendNotification);
        // The same knob serves all cases, and the previous one left it inverted.
        knob.setInverted(false);
        EXPECT_EQ(knob.getFrameIndex(), c.frame) << c.value;
        EXPECT_EQ(filmStripShownFrame(knob), c.frame) << c.value;
        knob.setInverted(true);
        EXPECT_EQ(knob.getFrameIndex(), c.inverted) << c.value;
        EXPECT_EQ(filmStripShownFrame(knob), c.inverted) << c.value;
    }
}

TEST(FilmStripImage, FrameSizeComesFromTheStripsLayout)
{
    const struct
    {
        juce::Image strip;
        int frames;
        bool horizontal;
        // Frame three starts three frame lengths in: 3 * 1280 / 10 = 384. In the second strip the
        // 5 spare pixels are left over, so a frame stays 37 wide and starts at 111. A null image
        // must give an empty area.
        juce::Rectangle<int> frameThree;
    } cases[] = {
        {juce::Image(juce::Image::ARGB, 1280, 40, true), 10, true, {384, 0, 128, 40}},
        {juce::Image(juce::Image::ARGB, 37 * 99 + 5, 205, true), 99, true, {111, 0, 37, 205}},
        {juce::Image(juce::Image::ARGB, 91, 91 * 127, true), 127, false, {0, 273, 91, 91}},
        {juce::Image(), 127, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        FilmStripImage knob(c.strip, c.frames, c.horizontal);
        EXPECT_EQ(knob.getFrameArea(3), c.frameThree) << c.strip.getWidth() << "x" << c.strip.getHeight();
    }
}

TEST(FilmStripImage, DoubleClickRemovesTheMappingOnlyWhileLearning)
{
    // Declared before the processor, so it is set up first and outlives it.
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    auto& midi = processor.getMidiCCManager();
    FilmStripImage knob(numberedStrip(3, true), 3, true);
    knob.setName("macro1");
    knob.setRange(0.0, 1.0);
    knob.setDoubleClickReturnValue(true, 0.0);
    knob.setMidiCCManager(midi);
    knob.setSize(20, 20);

    juce::ValueTree mapping(MidiCCManager::MAPPING);
    // The same text as the knob's name, which ties the mapping to this knob.
    mapping.setProperty(MidiCCManager::id, "macro1", nullptr);
    mapping.setProperty(MidiCCManager::cc, 21, nullptr);
    midi.getTree().appendChild(mapping, nullptr);
    ASSERT_EQ(knob.getMidiCC(), 21);

    knob.setValue(0.7, juce::dontSendNotification);
    const auto doubleClick =
        test::mouseEventAt(knob, {10, 10}, juce::ModifierKeys::leftButtonModifier, {10, 10}, 2);
    knob.mouseDoubleClick(doubleClick);
    EXPECT_EQ(knob.getValue(), 0.0) << "not learning: the framework's return to the default";
    EXPECT_EQ(knob.getMidiCC(), 21);

    knob.setValue(0.7, juce::dontSendNotification);
    midi.getTree().setProperty(MidiCCManager::learn, true, nullptr);
    // While learning, the double click takes the mapping away and must leave the value at 0.7
    // instead of returning it to 0.
    knob.mouseDoubleClick(doubleClick);
    EXPECT_EQ(knob.getMidiCC(), -1);
    EXPECT_EQ(knob.getValue(), 0.7);
    midi.getTree().setProperty(MidiCCManager::learn, false, nullptr);
}

TEST(PPCPad, DragsUpAQuarterOfAPixelPerCentAndSpringsBackWithTheParameter)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    auto* parameter = processor.getParameterTree().getParameter("VCFResonance");
    // Set before the attachment is made, so that the pad starts from 0.5 and the drag has room to
    // rise.
    parameter->setValueNotifyingHost(0.5f);
    Zorvan_PPC_Slider pad;
    pad.setSize(99, 113);
    EXPECT_FALSE(pad.getMouseClickGrabsKeyboardFocus());
    GUIAttachment attachment(parameter, pad, nullptr, false);
    const auto start = pad.value;
    ASSERT_NEAR(pad.range.convertTo0to1(start), 0.5f, 1.0e-6f);
    test::GestureCounter gestures(*parameter);

    std::vector<float> heard;
    pad.mouseDown(test::mouseEventAt(pad, {50, 100}, juce::ModifierKeys::leftButtonModifier, {50, 100}));
    EXPECT_TRUE(pad.isPadPressed());
    // The press was at y = 100, so these are 25, 50, 125 and 300 pixels up. Each pixel adds 0.004:
    // 0.5 + 25 * 0.004 = 0.6, and 125 pixels reach 1.0, where the last step must stay.
    for (const float y : {75.0f, 50.0f, -25.0f, -200.0f})
    {
        pad.mouseDrag(test::mouseEventAt(pad, {50, y}, juce::ModifierKeys::leftButtonModifier, {50, 100}));
        heard.push_back(parameter->getValue());
    }
    EXPECT_NEAR(heard[0], 0.6f, 1.0e-4f);
    EXPECT_NEAR(heard[1], 0.7f, 1.0e-4f);
    EXPECT_NEAR(heard[2], 1.0f, 1.0e-6f) << "125 pixels from the middle reach the top";
    EXPECT_NEAR(heard[3], 1.0f, 1.0e-6f);

    pad.mouseUp(test::mouseEventAt(pad, {50, -200}, juce::ModifierKeys::leftButtonModifier, {50, 100}));
    EXPECT_FALSE(pad.isPadPressed());
    EXPECT_EQ(pad.value, pad.defaultValue);
    EXPECT_NEAR(parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f);
    // The press, four drags and the spring back make one host gesture, not one for each step.
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
}
