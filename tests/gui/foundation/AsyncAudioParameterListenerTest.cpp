/*
 * Checks how a listener hands one parameter's plain values to a callback: at once when the test's
 * own thread sets the parameter, and through the message queue, merged into one call, when another
 * thread does. The fixture's attach collects what arrives in `received`, which the tests count and
 * compare. Posted values need a message pump to arrive, so the tests join the other thread first,
 * then pump, then count.
 */
#include "FakeMouse.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/SliderAttachment.h"
#include "parameters/ParameterRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
class AsyncParameterListenerTest : public ::testing::Test
{
protected:
    void attach(const juce::String& id, bool callNow)
    {
        listener.attachToParameter(
            &rig.param(id), [this](float v) { received.push_back(v); }, callNow);
    }

    test::ParameterRig rig;
    std::vector<float> received;
    // Declared last and so destroyed first, while the parameter it follows and the vector its
    // callback fills still exist.
    Tarvik::AsyncAudioParameterListener listener;
};
} // namespace

TEST_F(AsyncParameterListenerTest, CallNowDeliversThePresentValueBeforeReturning)
{
    rig.param("cutoff").setValueNotifyingHost(rig.param("cutoff").convertTo0to1(440.0f));
    attach("cutoff", true);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NEAR(received[0], 440.0f, 0.01f);

    // Without callNow the move to another parameter delivers nothing, yet the stored last value is
    // already level's 0 and no longer cutoff's 440.
    attach("level", false);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FLOAT_EQ(listener.getLastValue(), 0.0f);

    // Re-targeted: the previous parameter is no longer heard.
    rig.set("cutoff", 1.0f);
    rig.set("level", 0.25f);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FLOAT_EQ(received[1], 0.25f);
}

TEST_F(AsyncParameterListenerTest, ChangesFromAnotherThreadArriveOnceWithTheLatestValue)
{
    attach("cutoff", false);
    std::thread audio(
        [this]
        {
            for (int i = 1; i <= 200; ++i)
                rig.set("cutoff", static_cast<float>(i) / 200.0f);
        });
    audio.join();
    // Nothing has been pumped yet, so an empty vector proves the callback did not run on the
    // sending thread.
    EXPECT_TRUE(received.empty());

    ASSERT_TRUE(test::pumpUntil([this] { return !received.empty(); }));
    // A second drain lets any further delivery arrive; only then does a count of 1 show that 200
    // changes were merged.
    test::pumpPostedMessages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FLOAT_EQ(received[0], 16000.0f);
}

TEST_F(AsyncParameterListenerTest, LockedParameterReportsNothing)
{
    attach("level", false);
    rig.lockable("level").locked = true;
    // This calls the parameter's listeners without setting its value, so 0.8 would arrive if the
    // lock were ignored.
    rig.param("level").sendValueChangedMessageToListeners(0.8f);
    EXPECT_TRUE(received.empty());

    rig.lockable("level").locked = false;
    rig.set("level", 0.5f);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FLOAT_EQ(received[0], 0.5f);
}

TEST_F(AsyncParameterListenerTest, CompleteGestureSnapsAndIsAnUndoStepOnlyWithAnUndoManager)
{
    attach("semis", false);
    test::GestureCounter gestures(rig.param("semis"));

    listener.setValueAsCompleteGesture(3.4f);
    EXPECT_FLOAT_EQ(rig.param("semis").convertFrom0to1(rig.param("semis").getValue()), 3.0f);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    rig.tree->copyState();
    EXPECT_EQ(rig.undoManager.getUndoDescriptions().size(), 1);

    // Given the undo manager, this edit starts a step of its own: one undo takes back -5 alone and
    // leaves the snapped 3.
    listener.setValueAsCompleteGesture(-5.0f, &rig.undoManager);
    rig.tree->copyState();
    EXPECT_EQ(rig.undoManager.getUndoDescriptions().size(), 2);
    ASSERT_TRUE(rig.undoManager.undo());
    EXPECT_FLOAT_EQ(rig.param("semis").convertFrom0to1(rig.param("semis").getValue()), 3.0f);
}

// Controls and their listeners come and go on the message thread while another thread keeps setting
// the parameters they follow (ThreadSanitizer and AddressSanitizer watch this one).
TEST_F(AsyncParameterListenerTest, DestroyingFollowersWhileAnotherThreadSendsValues)
{
    std::atomic<bool> running{true};
    std::thread audio(
        [this, &running]
        {
            float v = 0.0f;
            while (running.load())
            {
                v = v > 0.9f ? 0.0f : v + 0.01f;
                rig.param("level").setValueNotifyingHost(v);
                rig.param("cutoff").setValueNotifyingHost(1.0f - v);
            }
        });

    int delivered = 0;
    for (int round = 0; round < 40; ++round)
    {
        auto slider = std::make_unique<juce::Slider>();
        auto attachment =
            std::make_unique<SliderAttachment>(&rig.param("level"), *slider, nullptr, false, true);
        auto follower = std::make_unique<Tarvik::AsyncAudioParameterListener>();
        follower->attachToParameter(
            &rig.param("cutoff"), [&delivered](float) { ++delivered; }, false);
        test::pumpMessages(1);
        // A loaded machine may not get to the queue within a round: the last follower waits for a value.
        if (round == 39)
            test::pumpUntil([&delivered] { return delivered > 0; });
        // The attachment refers to the slider, so it has to go first.
        follower.reset();
        attachment.reset();
        slider.reset();
    }
    running = false;
    audio.join();
    // Handles what is still queued for followers already destroyed; such messages must not reach
    // them.
    test::pumpPostedMessages();
    EXPECT_GT(delivered, 0);
}
