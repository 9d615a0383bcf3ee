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
