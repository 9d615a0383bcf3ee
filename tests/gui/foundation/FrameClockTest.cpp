#include "TestDisplay.h"
#include "TestHelpers.h"
#include "gui/editor/RepaintRecorder.h"
#include "gui/foundation/FrameClock.h"
#include "gui/foundation/ParameterUpdateBatch.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/TKJuce_Slider.h"
#include "parameters/ParameterRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
class ClockCountingTask : public FrameClock::Task
{
public:
    void frameArrived() override { ++runs; }
    int runs = 0;
};

// A window's content with its clock, a panel in it and a fader on the panel.
class ClockContent : public juce::Component, public FrameClock::Owner
{
public:
    ClockContent()
    {
        setSize(200, 300);
        panel.setBounds(getLocalBounds());
        addAndMakeVisible(panel);
        fader.setRange(0.0, 1.0);
        fader.setBounds(20, 20, 60, 260);
        panel.addAndMakeVisible(fader);
    }
    FrameClock& getFrameClock() override { return clock; }

    // Paints everything once, as the window does when it opens.
    void paintOnce()
    {
        juce::Image image(juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g(image);
        paintEntireComponent(g, true);
    }

    FrameClock clock{*this};
    juce::Component panel;
    TKJuce_Slider fader;
};

// Puts the content on the screen as a window of its own while it lives.
struct ClockOnScreen
{
    explicit ClockOnScreen(juce::Component& c)
        : content(c)
    {
        content.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        content.setVisible(true);
    }
    ~ClockOnScreen() { content.removeFromDesktop(); }
    ClockOnScreen(const ClockOnScreen&) = delete;
    ClockOnScreen& operator=(const ClockOnScreen&) = delete;
    juce::Component& content;
};
} // namespace

TEST(FrameClock, WithNoWindowATaskRunsAtOnceAndAFaderAsksItsRepaintAtOnce)
{
    ClockContent content;
    ASSERT_FALSE(content.clock.isLive());
    ClockCountingTask task;
    content.clock.runAtNextFrame(task);
    content.clock.runAtNextFrame(task);
    EXPECT_EQ(task.runs, 2);

    content.setVisible(true);
    content.paintOnce();
    auto& repaints = test::RepaintRecorder::attachTo(content.panel);
    repaints.take();
    content.fader.setValue(0.25, juce::dontSendNotification);
    EXPECT_TRUE(repaints.take().intersects(content.fader.getBounds()));
}

TEST_ON_SCREEN(FrameClock, OnTheScreenATaskQueuedManyTimesRunsOnceAtTheFrameAndOneDestroyedNever)
{
    ClockContent content;
    const ClockOnScreen window(content);
    ASSERT_TRUE(content.clock.isLive());

    ClockCountingTask task;
    auto gone = std::make_unique<ClockCountingTask>();
    for (int i = 0; i < 3; ++i)
    {
        content.clock.runAtNextFrame(task);
        content.clock.runAtNextFrame(*gone);
    }
    EXPECT_EQ(task.runs, 0);
    gone.reset();
    // The window's own frames come without being asked.
    EXPECT_TRUE(test::pumpUntil([&] { return task.runs > 0; }));
    EXPECT_EQ(task.runs, 1);

    // Taken off the screen, what waits for a frame that will not come runs with the next request, once.
    content.clock.runAtNextFrame(task);
    content.removeFromDesktop();
    content.clock.runAtNextFrame(task);
    EXPECT_EQ(task.runs, 2);
    content.clock.runAtNextFrame(task);
    EXPECT_EQ(task.runs, 3);

    // Leaving its parent runs what waits at once.
    juce::Component parent;
    parent.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    parent.setVisible(true);
    parent.addAndMakeVisible(content);
    ASSERT_TRUE(content.clock.isLive());
    content.clock.runAtNextFrame(task);
    EXPECT_EQ(task.runs, 3);
    parent.removeChildComponent(&content);
    EXPECT_EQ(task.runs, 4);
}

// A frame's task may close the window whose clock runs it (a delivery that ends in the editor closing):
// the clock's end stops that frame where it is and runs, once, what it had not reached.
TEST_ON_SCREEN(FrameClock, AClockEndedByOneOfItsFramesTasksRunsWhatThatFrameHadNotReachedOnce)
{
    juce::Component content;
    content.setSize(100, 100);
    const ClockOnScreen window(content);
    auto clock = std::make_unique<FrameClock>(content);
    ASSERT_TRUE(clock->isLive());

    struct Closing : FrameClock::Task
    {
        std::unique_ptr<FrameClock>* clock = nullptr;
        void frameArrived() override { clock->reset(); }
    } closing;
    closing.clock = &clock;
    ClockCountingTask before, after;
    clock->runAtNextFrame(before);
    clock->runAtNextFrame(closing);
    clock->runAtNextFrame(after);
    clock->runQueued();
    EXPECT_EQ(clock, nullptr);
    EXPECT_EQ(before.runs, 1);
    EXPECT_EQ(after.runs, 1);
}

TEST_ON_SCREEN(FrameClock,
               OnTheScreenAFaderMovedManyTimesBetweenFramesAsksOnceAtTheFrameAndEndsWhereItsValueIs)
{
    ClockContent content;
    const ClockOnScreen window(content);
    content.paintOnce();
    auto& repaints = test::RepaintRecorder::attachTo(content.panel);
    repaints.take();

    for (const auto value : {0.1, 0.9, 0.5, 0.7})
        content.fader.setValue(value, juce::dontSendNotification);
    EXPECT_TRUE(repaints.take().isEmpty()) << "asked before the frame";
    content.clock.runQueued();
    EXPECT_TRUE(repaints.take().intersects(content.fader.getBounds()));
    EXPECT_DOUBLE_EQ(content.fader.getValue(), 0.7);

    // Nothing moved since: the next frame asks nothing.
    content.clock.runQueued();
    EXPECT_TRUE(repaints.take().isEmpty());
}

TEST_ON_SCREEN(FrameClock, OnTheScreenWhatAHostThreadSetsReachesTheControlsOnceAFrameWithTheLatestValues)
{
    test::ParameterRig rig;
    ClockContent content;
    SliderAttachment attachment(&rig.param("level"), content.fader, nullptr, false, true);
    const ClockOnScreen window(content);
    const auto setOnHostThread = [&rig](std::vector<float> values)
    {
        std::thread host(
            [&rig, &values]
            {
                for (const auto v : values)
                    rig.param("level").setValueNotifyingHost(v);
            });
        host.join();
    };

    for (int round = 0; round < 3; ++round)
    {
        const auto before = ParameterUpdateBatch::deliveries();
        const auto last = 0.2f + 0.3f * static_cast<float>(round);
        setOnHostThread({0.9f, 0.1f, last});
        EXPECT_TRUE(test::pumpUntil([&] { return ParameterUpdateBatch::deliveries() > before; }));
        EXPECT_NEAR(content.fader.getValue(), last, 1e-6);
    }

    // Taken off the screen, the batch goes with its messages again: nothing waits for a frame.
    content.removeFromDesktop();
    setOnHostThread({0.05f});
    EXPECT_TRUE(test::pumpUntil([&] { return std::abs(content.fader.getValue() - 0.05) < 1e-6; }));
}

namespace
{
class PacedCountingTask : public FrameClock::Task
{
public:
    PacedCountingTask()
        : FrameClock::Task(true)
    {
    }
    void frameArrived() override { ++runs; }
    int runs = 0;
};
} // namespace

// A paced task runs at the first frame at least the gap after the frame it last ran at, whatever frames come
// between; other tasks run at every frame.
TEST(FrameClock, APacedTaskRunsAtTheFirstFrameAGapAfterItsLastWhileOthersRunAtEveryFrame)
{
    ClockContent content;
    content.clock.setFramesFromCaller(true);
    ClockCountingTask plain;
    PacedCountingTask paced;
    const auto gap = FrameClock::pacedGapMs;
    struct Frame
    {
        double at;
        int plainRuns, pacedRuns;
    };
    // Both are queued again before each frame: a host moving controls all the time, as fast as a screen of
    // 100 frames a second, then one of 60 (every other frame), then a pause and one change.
    const Frame frames[] = {
        {1000.0, 1, 1},
        {1010.0, 2, 1},
        {1020.0, 3, 1},
        {1000.0 + gap, 4, 2},
        {1010.0 + gap, 5, 2},
        {1000.0 + 2.0 * gap, 6, 3},
        {1000.0 + 2.0 * gap + 16.7, 7, 3},
        {1000.0 + 2.0 * gap + 33.3, 8, 4},
        {5000.0, 9, 5},
    };
    for (const auto& frame : frames)
    {
        content.clock.runAtNextFrame(plain);
        content.clock.runAtNextFrame(paced);
        content.clock.frameAt(frame.at);
        EXPECT_EQ(plain.runs, frame.plainRuns) << "at " << frame.at;
        EXPECT_EQ(paced.runs, frame.pacedRuns) << "at " << frame.at;
    }

    // What waits for its gap: a frame without a time runs it, and so does the clock leaving the screen; a
    // task destroyed while it waits never runs.
    content.clock.runAtNextFrame(paced);
    content.clock.frameAt(5001.0);
    ASSERT_EQ(paced.runs, 5);
    content.clock.runQueued();
    EXPECT_EQ(paced.runs, 6);
    content.clock.runAtNextFrame(paced);
    content.clock.frameAt(5002.0);
    content.clock.setFramesFromCaller(false);
    content.clock.runAtNextFrame(plain);
    EXPECT_EQ(paced.runs, 7);
    content.clock.setFramesFromCaller(true);
    {
        PacedCountingTask gone;
        content.clock.runAtNextFrame(gone);
        content.clock.frameAt(5003.0);
    }
    content.clock.frameAt(6000.0);
}

// What a host thread sets reaches the controls at the paced frames; what the user's hand moves repaints at
// the next frame, whatever the host does meanwhile.
TEST(FrameClock, AHostsValuesShowAtPacedFramesAndTheUsersMovesAtEveryFrame)
{
    test::ParameterRig rig;
    ClockContent content;
    SliderAttachment attachment(&rig.param("level"), content.fader, nullptr, false, true);
    content.setVisible(true);
    content.paintOnce();
    content.clock.setFramesFromCaller(true);
    auto& repaints = test::RepaintRecorder::attachTo(content.panel);
    const auto setOnHostThread = [&rig](float value)
    {
        std::thread host([&rig, value] { rig.param("level").setValueNotifyingHost(value); });
        host.join();
    };
    // The host's change is handed over to the message thread, which queues the batch for the next frame.
    const auto handedOver = [&content]
    { return test::pumpUntil([&] { return content.clock.getNumWaiting() > 0; }); };

    setOnHostThread(0.2f);
    ASSERT_TRUE(handedOver());
    content.clock.frameAt(1000.0);
    EXPECT_NEAR(content.fader.getValue(), 0.2, 1e-6);
    repaints.take();

    setOnHostThread(0.6f);
    ASSERT_TRUE(handedOver());
    content.clock.frameAt(1010.0);
    EXPECT_NEAR(content.fader.getValue(), 0.2, 1e-6) << "the host's value shown before its gap";
    EXPECT_TRUE(repaints.take().isEmpty());
    EXPECT_EQ(content.clock.getNumWaiting(), 1) << "the host's value waits";

    // The user drags the fader: its repaint is asked at the next frame, not paced.
    content.fader.setValue(0.9, juce::sendNotificationSync);
    content.clock.frameAt(1020.0);
    EXPECT_TRUE(repaints.take().intersects(content.fader.getBounds()));
    EXPECT_NEAR(content.fader.getValue(), 0.9, 1e-6);
    EXPECT_NEAR(rig.param("level").getValue(), 0.9f, 1e-6);

    // The host again, then the paced frame: the control ends on the parameter's value.
    setOnHostThread(0.4f);
    content.clock.frameAt(1000.0 + FrameClock::pacedGapMs);
    EXPECT_NEAR(content.fader.getValue(), 0.4, 1e-6);
    EXPECT_TRUE(repaints.take().intersects(content.fader.getBounds()));
}
