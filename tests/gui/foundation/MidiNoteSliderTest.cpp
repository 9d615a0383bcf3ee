/*
 * Checks a slider whose steps are MIDI notes 36 to 108, shown as names from C1 to C7. Text is
 * asked for directly, also for values outside the range, and the reset gestures are sent as
 * made-up mouse events. A reset changes the value at once but reports it later, so the tests run
 * the message loop until the callback arrives.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/MidiNoteSlider.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// commandModifier is the Ctrl key on Windows and Linux and the Command key on macOS.
const juce::ModifierKeys noteSliderCtrlClick{juce::ModifierKeys::leftButtonModifier |
                                   juce::ModifierKeys::commandModifier};
} // namespace

TEST(MidiNoteSlider, NamesEveryNoteAndClampsOutsideTheRange)
{
    MidiNoteSlider slider;
    // Both ends count: 108 - 36 + 1 = 73.
    EXPECT_EQ(slider.noteNames.size(), 73);
    EXPECT_EQ(slider.getMinimum(), 36.0);
    EXPECT_EQ(slider.getMaximum(), 108.0);
    EXPECT_EQ(slider.getInterval(), 1.0);

    const struct
    {
        double note;
        const char* name;
    } cases[] = {{36, "C1"},
                 {37, "C#1"},
                 {39, "Eb1"},
                 {42, "F#1"},
                 {44, "Ab1"},
                 {46, "Bb1"},
                 {47, "B1"},
                 {60, "C3"},
                 {72, "C4"},
                 {107, "B6"},
                 {108, "C7"},
                 {35, "C1"},
                 {0, "C1"},
                 {109, "C7"},
                 {1.0e12, "C7"},
                 {-1.0e12, "C1"},
                 {std::numeric_limits<double>::quiet_NaN(), "C1"}};
    // Note 36 is C1, and twelve notes make an octave, so 60 lies two octaves higher at C3. Values
    // below 36 take the lowest name and those above 108 the highest; NaN takes the lowest too.
    for (const auto& c : cases)
        EXPECT_EQ(slider.getTextFromValue(c.note), c.name) << c.note;
}

TEST(MidiNoteSlider, CtrlClickAndDoubleClickReturnToMiddleC)
{
    MidiNoteSlider slider;
    slider.setSize(30, 100);
    int changes = 0;
    slider.onValueChange = [&changes] { ++changes; };

    // Set silently, so that the counter sees the reset alone.
    slider.setValue(80, juce::dontSendNotification);
    slider.mouseDown(test::mouseEventAt(slider, {15, 50}, noteSliderCtrlClick, {15, 50}));
    EXPECT_EQ(slider.getValue(), 60.0);
    EXPECT_EQ(slider.getTextFromValue(slider.getValue()), "C3");
    EXPECT_EQ(changes, 0) << "told asynchronously";
    EXPECT_TRUE(test::pumpUntil([&] { return changes == 1; }));

    slider.setValue(40, juce::dontSendNotification);
    slider.mouseDoubleClick(
        test::mouseEventAt(slider, {15, 50}, juce::ModifierKeys::leftButtonModifier, {15, 50}, 2));
    EXPECT_EQ(slider.getValue(), 60.0);
    EXPECT_TRUE(test::pumpUntil([&] { return changes == 2; }));
}

TEST(MidiNoteSlider, LeavesItsPaintingToTheBrowserLook)
{
    // Under any other look nothing is drawn.
    MidiNoteSlider slider;
    slider.setSize(30, 60);
    const auto image = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
    // Samples each third pixel both ways. The snapshot starts out transparent, so an alpha of 0
    // means nothing was painted there.
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 30; x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}
