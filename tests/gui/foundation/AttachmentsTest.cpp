#include "FakeMouse.h"
#include "TestHelpers.h"
#include "gui/foundation/ButtonAttachment.h"
#include "gui/foundation/GUIAttachment.h"
#include "gui/foundation/SliderAttachment.h"
#include "parameters/ParameterRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class AttachmentTest : public ::testing::Test
{
protected:
    // The parameter tree records its values into its state, and so into the undo history, on a timer;
    // copying the state does the same at once.
    void recordUndoSteps() { rig.tree->copyState(); }

    float plain(const juce::String& id) { return rig.param(id).convertFrom0to1(rig.param(id).getValue()); }

    void setPlain(const juce::String& id, float value)
    {
        rig.param(id).setValueNotifyingHost(rig.param(id).convertTo0to1(value));
    }

    test::ParameterRig rig;
};

// A horizontal slider 100 px wide over 0..1: x is the value in hundredths.
struct SliderBench
{
    explicit SliderBench(test::ParameterRig& rig, const juce::String& id = "level", bool enabled = true)
        : attachment(&rig.param(id), slider, &rig.undoManager, false, enabled)
    {
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setBounds(0, 0, 100, 20);
    }
    juce::Slider slider;
    SliderAttachment attachment;
};
} // namespace

TEST_F(AttachmentTest, SliderIsNamedAfterItsParameterAndMapsPositionsAsItDoes)
{
    setPlain("cutoff", 1000.0f);
    juce::Slider slider;
    SliderAttachment attachment(&rig.param("cutoff"), slider, &rig.undoManager, false, true);

    EXPECT_EQ(slider.getName(), "cutoff");
    EXPECT_DOUBLE_EQ(slider.getMinimum(), 16.0);
    EXPECT_DOUBLE_EQ(slider.getMaximum(), 16000.0);
    EXPECT_NEAR(slider.getValue(), 1000.0, 1e-3);
    for (const double proportion : {0.0, 0.25, 0.5, 1.0})
        EXPECT_NEAR(slider.proportionOfLengthToValue(proportion),
                    rig.param("cutoff").convertFrom0to1(static_cast<float>(proportion)), 1e-2);

    // The slider keeps the range it copied: a later change of the parameter's interval is not seen.
    EXPECT_DOUBLE_EQ(slider.getInterval(), 0.0);
}

TEST_F(AttachmentTest, SliderFollowsTheParameterExceptWhileLocked)
{
    SliderBench bench(rig);
    setPlain("level", 0.3f);
    EXPECT_NEAR(bench.slider.getValue(), 0.3, 1e-6);

    rig.lockable("level").locked = true;
    rig.param("level").sendValueChangedMessageToListeners(0.7f);
    EXPECT_NEAR(bench.slider.getValue(), 0.3, 1e-6);

    rig.lockable("level").locked = false;
    setPlain("level", 0.6f);
    EXPECT_NEAR(bench.slider.getValue(), 0.6, 1e-6);
}

TEST_F(AttachmentTest, SliderDragIsOneGestureAndOneUndoStep)
{
    SliderBench bench(rig);
    test::GestureCounter gestures(rig.param("level"));

    test::dragThrough(bench.slider, {10.0f, 10.0f}, {{20.0f, 10.0f}, {40.0f, 10.0f}, {60.0f, 10.0f}});
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_GT(gestures.changes, 1);
    const float afterFirstDrag = plain("level");
    EXPECT_GT(afterFirstDrag, 0.5f);
    recordUndoSteps();

    test::dragThrough(bench.slider, {60.0f, 10.0f}, {{80.0f, 10.0f}, {90.0f, 10.0f}});
    recordUndoSteps();
    EXPECT_GT(plain("level"), 0.8f);

    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_NEAR(plain("level"), afterFirstDrag, 1e-6);
    EXPECT_NEAR(bench.slider.getValue(), afterFirstDrag, 1e-6);
}

// The slider tells of its first value, and of a value updateFromParameter gave it, later, asynchronously;
// meanwhile the host may set the parameter on another thread. What the slider was given never goes back to
// the parameter: that would take the host's value back, as an edit of the user's that nobody made.
TEST_F(AttachmentTest, SliderNeverWritesBackAValueItWasGivenWhenTheHostMovedTheParameterSince)
{
    setPlain("level", 0.3f);
    SliderBench bench(rig);
    test::GestureCounter gestures(rig.param("level"));
    std::thread host([this] { setPlain("level", 0.8f); });
    host.join();
    test::pumpMessages(20);
    EXPECT_FLOAT_EQ(plain("level"), 0.8f);
    EXPECT_NEAR(bench.slider.getValue(), 0.8, 1e-6);

    bench.attachment.updateFromParameter();
    std::thread again([this] { setPlain("level", 0.1f); });
    again.join();
    test::pumpMessages(20);
    EXPECT_FLOAT_EQ(plain("level"), 0.1f);
    EXPECT_EQ(gestures.changes, 2) << "only the host set the parameter";

    // The user's own change is written as ever.
    bench.slider.setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(plain("level"), 0.5f);
}

TEST_F(AttachmentTest, DisabledSliderLeavesTheParameterButStillSendsItsGesture)
{
    SliderBench bench(rig, "level", false);
    test::GestureCounter gestures(rig.param("level"));

    test::dragThrough(bench.slider, {10.0f, 10.0f}, {{50.0f, 10.0f}, {70.0f, 10.0f}});
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(gestures.changes, 0);
    EXPECT_FLOAT_EQ(plain("level"), 0.0f);
    const double dragged = bench.slider.getValue();
    EXPECT_GT(dragged, 0.5);

    // Nor does it follow; switched on again it resynchronises only when asked.
    setPlain("level", 0.4f);
    EXPECT_DOUBLE_EQ(bench.slider.getValue(), dragged);
    bench.attachment.attachmentEnabled = true;
    bench.attachment.updateFromParameter();
    EXPECT_NEAR(bench.slider.getValue(), 0.4, 1e-6);
}

TEST_F(AttachmentTest, DoubleClickReturnsToTheDefaultAndAltClickDoesNot)
{
    setPlain("cutoff", 5000.0f);
    juce::Slider slider;
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds(0, 0, 100, 20);
    SliderAttachment attachment(&rig.param("cutoff"), slider, &rig.undoManager, false, true);

    // A press with Alt and no movement changes nothing.
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> thumb{static_cast<float>(slider.getPositionOfValue(5000.0)), 10.0f};
    slider.mouseDown(test::mouseEventAt(slider, thumb, alt, thumb));
    slider.mouseUp(test::mouseEventAt(slider, thumb, alt, thumb));
    EXPECT_NEAR(plain("cutoff"), 5000.0f, 5.0f);

    test::GestureCounter gestures(rig.param("cutoff"));
    slider.mouseDoubleClick(test::mouseEventAt(slider, thumb));
    EXPECT_NEAR(plain("cutoff"), 16.0f, 1e-3f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
}

// The system sends a double click between the second press and its release, inside the drag that press
// began: the host still sees one gesture, begun once and ended once, and the history one step.
TEST_F(AttachmentTest, ADoubleClickAsTheSystemSendsItIsOneGestureAndOneUndoStep)
{
    setPlain("cutoff", 5000.0f);
    SliderBench bench(rig, "cutoff");
    recordUndoSteps();
    rig.undoManager.clearUndoHistory();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> at{static_cast<float>(bench.slider.getPositionOfValue(5000.0)), 10.0f};
    test::GestureCounter gestures(rig.param("cutoff"));
    bench.slider.mouseDown(test::mouseEventAt(bench.slider, at, left, at, 1));
    bench.slider.mouseUp(test::mouseEventAt(bench.slider, at, {}, at, 1));
    const auto afterFirstClick = gestures.begins;
    bench.slider.mouseDown(test::mouseEventAt(bench.slider, at, left, at, 2));
    bench.slider.mouseDoubleClick(test::mouseEventAt(bench.slider, at, left, at, 2));
    bench.slider.mouseUp(test::mouseEventAt(bench.slider, at, {}, at, 2));
    EXPECT_NEAR(plain("cutoff"), 16.0f, 1e-3f);
    EXPECT_EQ(gestures.begins - afterFirstClick, 1) << "the second press and its double click";
    EXPECT_EQ(gestures.begins, gestures.ends);
    recordUndoSteps();
    ASSERT_TRUE(rig.undoManager.canUndo());
    rig.undoManager.undo();
    recordUndoSteps();
    EXPECT_NEAR(plain("cutoff"), 5000.0f, 5.0f) << "one step takes the double click back whole";
}

TEST_F(AttachmentTest, ToggleShowsHalfAndAboveAsOn)
{
    const struct
    {
        float normalised;
        bool on;
    } cases[] = {{0.0f, false}, {0.49f, false}, {0.5f, true}, {1.0f, true}};
    for (const auto& c : cases)
    {
        rig.param("level").setValue(c.normalised);
        juce::ToggleButton button;
        ButtonAttachment attachment(&rig.param("level"), button, &rig.undoManager, false);
        EXPECT_EQ(button.getName(), "level");
        EXPECT_EQ(button.getToggleState(), c.on) << c.normalised;
    }
}

TEST_F(AttachmentTest, ToggleClickIsOneUndoStepAndARefreshWritesNothing)
{
    juce::ToggleButton button;
    ButtonAttachment attachment(&rig.param("level"), button, &rig.undoManager, false);
    test::GestureCounter gestures(rig.param("level"));
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    button.triggerClick();
    test::pumpUntil([&] { return clicks == 1; });
    EXPECT_FLOAT_EQ(rig.param("level").getValue(), 1.0f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    recordUndoSteps();
    const int stepsAfterClick = rig.undoManager.getUndoDescriptions().size();
    EXPECT_EQ(stepsAfterClick, 1);

    // The value changes behind the toggle's back; a refresh shows it, tells the button's own listeners,
    // and neither writes the parameter nor opens a gesture or an undo step.
    rig.param("level").setValue(0.3f);
    attachment.updateFromParameter();
    EXPECT_FALSE(button.getToggleState());
    EXPECT_EQ(clicks, 2);
    EXPECT_FLOAT_EQ(rig.param("level").getValue(), 0.3f);
    EXPECT_EQ(gestures.begins, 1);
    recordUndoSteps();
    EXPECT_EQ(rig.undoManager.getUndoDescriptions().size(), stepsAfterClick);

    // The parameter moves the toggle silently, except while locked.
    setPlain("level", 1.0f);
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(clicks, 2);
    rig.lockable("level").locked = true;
    rig.param("level").sendValueChangedMessageToListeners(0.0f);
    EXPECT_TRUE(button.getToggleState());
}

namespace
{
struct Pad : TK_CustomComponent
{
    void moveTo(float v)
    {
        value = v;
        sendValueChanged();
    }
};

struct ValueChangeCounter : TK_CustomComponent::Listener
{
    void customComponentValueChanged(TK_CustomComponent*) override { ++count; }
    void customComponentEditStateChanged(TK_CustomComponent*, bool) override {}
    int count = 0;
};
} // namespace

TEST_F(AttachmentTest, CustomControlTakesTheParametersRangeDefaultAndValueSilently)
{
    setPlain("cutoff", 2000.0f);
    Pad pad;
    ValueChangeCounter counter;
    pad.addListener(&counter);
    GUIAttachment attachment(&rig.param("cutoff"), pad, nullptr, false);

    EXPECT_EQ(pad.getName(), "cutoff");
    EXPECT_FLOAT_EQ(pad.range.start, 16.0f);
    EXPECT_FLOAT_EQ(pad.range.end, 16000.0f);
    EXPECT_FLOAT_EQ(pad.defaultValue, 16.0f);
    EXPECT_NEAR(pad.value, 2000.0f, 0.01f);

    setPlain("cutoff", 3000.0f);
    EXPECT_NEAR(pad.value, 3000.0f, 0.01f);
    test::pumpMessages(20);
    EXPECT_EQ(counter.count, 0);
    pad.removeListener(&counter);
}

TEST_F(AttachmentTest, CustomControlEditIsOneGestureAndOneUndoStep)
{
    Pad pad;
    GUIAttachment attachment(&rig.param("level"), pad, &rig.undoManager, false);
    test::GestureCounter gestures(rig.param("level"));

    // A press, moves delivered as the control posts them, the last one still pending at the release.
    pad.beginUserEdit();
    pad.moveTo(0.2f);
    test::pumpUntil([&] { return rig.param("level").getValue() > 0.1f; });
    pad.moveTo(0.6f);
    pad.endUserEdit();
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_NEAR(plain("level"), 0.6f, 1e-6f);
    recordUndoSteps();

    // A change outside an edit is a gesture of its own.
    pad.moveTo(0.9f);
    test::pumpUntil([&] { return gestures.ends == 2; });
    EXPECT_EQ(gestures.begins, 2);
    EXPECT_NEAR(plain("level"), 0.9f, 1e-6f);
    recordUndoSteps();

    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_NEAR(plain("level"), 0.6f, 1e-6f);
    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_NEAR(plain("level"), 0.0f, 1e-6f);
}
