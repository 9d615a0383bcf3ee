/*
 * Drives the filter type switch with made-up mouse events and checks its value, the parameter
 * bound to it, the undo history and the pictures it shows. The fixture joins the switch to the
 * parameter through a slider attachment that is given the tree's undo manager, so a press on the
 * switch can be followed through to the parameter and back again by undo. A listener on the
 * parameter notes the values that arrive and whether a gesture was open at the time.
 */
#include "TestHelpers.h"
#include "XModFixture.h"
#include "gui/editor/Zorvan_FilterType_Switch.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/SliderAttachment.h"

#include <gtest/gtest.h>

namespace
{
class FilterTypeSwitchTest : public ::testing::Test, protected test::XModHost
{
protected:
    FilterTypeSwitchTest()
    {
        filterSwitch.setName("FilterType");
        filterSwitch.setSize(41, 147);
        attachment = std::make_unique<SliderAttachment>(&parameter("FilterType"), filterSwitch,
                                                        EditHistory::undoManagerOf(tree()), false, true);
    }
    // Detaches while the switch and the host's parameters still exist, as both outlive this body.
    ~FilterTypeSwitchTest() override { attachment.reset(); }

    void press(juce::Point<float> at)
    {
        filterSwitch.mouseDown(
            test::mouseEventAt(filterSwitch, at, juce::ModifierKeys::leftButtonModifier, at));
    }
    void drag(juce::Point<float> to)
    {
        filterSwitch.mouseDrag(test::mouseEventAt(filterSwitch, to, juce::ModifierKeys::leftButtonModifier));
    }
    void release(juce::Point<float> at)
    {
        filterSwitch.mouseUp(test::mouseEventAt(filterSwitch, at, juce::ModifierKeys::leftButtonModifier));
    }

    Zorvan_FilterType_Switch filterSwitch;
    std::unique_ptr<SliderAttachment> attachment;
};

// Records the values the parameter takes and whether each came inside a gesture.
struct FilterGestureLog : juce::AudioProcessorParameter::Listener
{
    explicit FilterGestureLog(juce::RangedAudioParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~FilterGestureLog() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float v) override
    {
        values.push_back((int)parameter.convertFrom0to1(v));
        // Counts a value that comes before a gesture begins or after it ends; a host would not see
        // it as part of the user's move.
        outside += inGesture ? 0 : 1;
    }
    void parameterGestureChanged(int, bool starting) override
    {
        inGesture = starting;
        ++(starting ? begins : ends);
    }
    juce::RangedAudioParameter& parameter;
    std::vector<int> values;
    bool inGesture = false;
    int begins = 0, ends = 0, outside = 0;
};
} // namespace

TEST_F(FilterTypeSwitchTest, ZonesAreThirdsAndOverlapsGoToTheUpperZone)
{
    struct Case
    {
        int height;
        float y;
        int value;
    };
    // At height 147 a third is exactly 49, so y 48 is still zone 0 and y 49 is zone 1. At 148 a
    // third is about 49.3, so y 49 stays in zone 0, 98 in zone 1, and 99 is the first of zone 2.
    for (const auto& c :
         {Case{147, 10, 0}, Case{147, 60, 1}, Case{147, 140, 2}, Case{147, 48, 0}, Case{147, 49, 1},
          Case{148, 49, 0}, Case{148, 98, 1}, Case{148, 99, 2}, Case{148, 147, 2}})
    {
        filterSwitch.setSize(41, c.height);
        // Starts from a value other than the expected one (2 when 1 is expected, otherwise 1), so
        // that a press that does nothing fails.
        filterSwitch.setValue(c.value == 1 ? 2 : 1, juce::sendNotificationSync);
        press({20.0f, c.y});
        release({20.0f, c.y});
        EXPECT_EQ((int)filterSwitch.getValue(), c.value) << c.height << " at " << c.y;
        EXPECT_EQ((int)plain("FilterType"), c.value) << c.height << " at " << c.y;
    }
}

TEST_F(FilterTypeSwitchTest, APressAndDragIsOneGestureWithEveryValueInsideAndOneUndoStep)
{
    // Runs once with no messages handled between the mouse events and once with them, as timers
    // and asynchronous updates may run in the middle of a real drag.
    for (const bool pump : {false, true})
    {
        setPlain("FilterType", 0.0f);
        // Writes the parameter's 0 into the tree before the new transaction begins, so that the
        // set-up is not part of the step undone below.
        tree().copyState();
        EditHistory::undoManagerOf(tree())->beginNewTransaction();
        FilterGestureLog log(parameter("FilterType"));

        press({20, 5});
        if (pump)
            test::pumpMessages(30);
        drag({20, 70});
        if (pump)
            test::pumpMessages(30);
        drag({20, 140});
        // Leaving sideways keeps the last value.
        drag({90, 140});
        // At x 90 the mouse is outside the 41 wide switch; were y 20 still followed, the value
        // would go back to 0.
        drag({90, 20});
        release({90, 20});
        if (pump)
            test::pumpMessages(30);

        EXPECT_EQ(log.begins, 1) << pump;
        EXPECT_EQ(log.ends, 1) << pump;
        EXPECT_EQ(log.outside, 0) << pump;
        // The press at y 5 finds the value already 0 and adds nothing; y 70 gives 1 and y 140
        // gives 2.
        EXPECT_EQ(log.values, (std::vector<int>{1, 2})) << pump;
        EXPECT_EQ(plain("FilterType"), 2.0f);

        // Brings the tree up to date with the parameter, so that the undo has the gesture's change
        // to take back.
        tree().copyState();
        ASSERT_TRUE(EditHistory::undoManagerOf(tree())->undo());
        EXPECT_EQ(plain("FilterType"), 0.0f) << pump;
        EXPECT_EQ((int)filterSwitch.getValue(), 0) << pump;
    }
}

TEST_F(FilterTypeSwitchTest, SkinOneHasItsOwnPicturesAndTheOthersTheWhiteOnes)
{
    const test::BuiltArchiveForPanels built;
    const auto& archive = DataArchive::shared();
    ASSERT_FALSE(archive.isMissing());
    StyleSheet2 sheet;
    for (const auto& [skin, top] : {std::pair{StyleSheet2::white, "WHITE-Filter Type Switch-top.png"},
                                    {StyleSheet2::blackGold, "FilterTypeSwitch-top-41x147.png"},
                                    {StyleSheet2::orange, "WHITE-Filter Type Switch-top.png"}})
    {
        sheet.setSkin(skin);
        filterSwitch.setSkin(sheet);
        const auto& image = filterSwitch.getPositionImages()[0];
        ASSERT_TRUE(image.isValid());
        const auto expected = archive.getImage(top);
        EXPECT_EQ(image.getPixelAt(20, 20), expected.getPixelAt(20, 20)) << top;
        EXPECT_EQ(image.getPixelAt(20, 120), expected.getPixelAt(20, 120)) << top;
    }
    // The switch still holds the last skin's pictures here, so this also shows that they are
    // dropped.
    sheet.setSkin(static_cast<StyleSheet2::Skin>(4));
    filterSwitch.setSkin(sheet);
    EXPECT_FALSE(filterSwitch.getPositionImages()[1].isValid());
}
