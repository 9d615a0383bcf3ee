#include "PostedMessages.h"
#include "TestHelpers.h"
#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/ButtonAttachment.h"
#include "gui/foundation/GUIAttachment.h"
#include "gui/foundation/ParameterUpdateBatch.h"
#include "gui/foundation/SliderAttachment.h"
#include "parameters/ParameterRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

// What a host thread sets reaches the controls on the message thread with the next batch, each control
// once with its parameter's latest value: a value set twice shows the last, a value set while the batch
// is being delivered comes with the next one, a control destroyed while its value waits hears nothing, and
// any number of controls come in one message.
namespace
{
class ParameterUpdateBatchTest : public ::testing::Test
{
protected:
    float plain(const juce::String& id) { return rig.param(id).convertFrom0to1(rig.param(id).getValue()); }

    // Sets the values on a thread of the host's, one after another, and waits for it.
    void setOnHostThread(const std::vector<std::pair<juce::String, float>>& plainValues)
    {
        std::thread host(
            [this, &plainValues]
            {
                for (const auto& [id, value] : plainValues)
                    rig.param(id).setValueNotifyingHost(rig.param(id).convertTo0to1(value));
            });
        host.join();
    }

    // Runs the message loop until a batch has been delivered and nothing more is queued.
    static void deliver()
    {
        const auto before = ParameterUpdateBatch::deliveries();
        test::pumpUntil([before] { return ParameterUpdateBatch::deliveries() > before; });
        test::pumpMessages(5);
    }

    test::ParameterRig rig;
};

struct Follower
{
    explicit Follower(juce::RangedAudioParameter& parameter, std::function<void(float)> onValue = {})
    {
        listener.attachToParameter(
            &parameter,
            [this, onValue](float value)
            {
                received.push_back(value);
                if (onValue)
                    onValue(value);
            },
            false);
    }
    std::vector<float> received;
    Tarvik::AsyncAudioParameterListener listener;
};
} // namespace

TEST_F(ParameterUpdateBatchTest, EveryControlShowsTheLastOfTheValuesAHostThreadSetTwice)
{
    juce::Slider slider;
    SliderAttachment sliderAttachment(&rig.param("level"), slider, &rig.undoManager, false, true);
    juce::ToggleButton toggle;
    ButtonAttachment buttonAttachment(&rig.param("state"), toggle, &rig.undoManager, false);
    TK_CustomComponent custom;
    GUIAttachment customAttachment(&rig.param("semis"), custom, &rig.undoManager, false);
    Follower cutoff(rig.param("cutoff"));

    setOnHostThread({{"level", 0.25f},
                     {"state", 1.0f},
                     {"semis", 5.0f},
                     {"cutoff", 500.0f},
                     {"level", 0.75f},
                     {"state", 0.0f},
                     {"semis", -7.0f},
                     {"cutoff", 2000.0f}});
    // Nothing reaches a control on the host's thread.
    EXPECT_DOUBLE_EQ(slider.getValue(), 0.0);
    EXPECT_TRUE(cutoff.received.empty());

    deliver();
    EXPECT_NEAR(slider.getValue(), 0.75, 1e-6);
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_FLOAT_EQ(custom.value, -7.0f);
    ASSERT_EQ(cutoff.received.size(), 1u);
    EXPECT_NEAR(cutoff.received[0], 2000.0f, 0.01f);
    // The controls were told, nothing was written back.
    EXPECT_NEAR(plain("level"), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(plain("semis"), -7.0f);
}

TEST_F(ParameterUpdateBatchTest, AValueSetWhileTheBatchIsDeliveredComesWithTheNextOne)
{
    juce::Slider before, after;
    SliderAttachment first(&rig.param("level"), before, nullptr, false, true);
    // While the batch delivers the cutoff, the host sets it again and the two sliders' values, on its own
    // thread: the cutoff's own mark was taken already, the sliders' may or may not have been.
    bool hostSetAgain = false;
    Follower cutoff(rig.param("cutoff"),
                    [&](float)
                    {
                        if (std::exchange(hostSetAgain, true))
                            return;
                        setOnHostThread({{"cutoff", 3000.0f}, {"level", 0.9f}, {"coarse", 11.0f}});
                    });
    SliderAttachment second(&rig.param("coarse"), after, nullptr, false, true);

    setOnHostThread({{"level", 0.2f}, {"cutoff", 100.0f}, {"coarse", -3.0f}});
    deliver();
    ASSERT_TRUE(hostSetAgain);
    test::pumpUntil([&] { return cutoff.received.size() >= 2; });

    ASSERT_EQ(cutoff.received.size(), 2u);
    EXPECT_NEAR(cutoff.received[0], 100.0f, 0.01f);
    EXPECT_NEAR(cutoff.received[1], 3000.0f, 0.01f);
    EXPECT_NEAR(before.getValue(), 0.9, 1e-6);
    EXPECT_DOUBLE_EQ(after.getValue(), 11.0);
}

TEST_F(ParameterUpdateBatchTest, ControlsDestroyedWhileTheirValuesWaitHearNothing)
{
    // Destroyed before the batch comes (an editor closed after the host's block) ...
    auto slider = std::make_unique<juce::Slider>();
    auto attachment = std::make_unique<SliderAttachment>(&rig.param("level"), *slider, nullptr, false, true);
    auto gone = std::make_unique<Follower>(rig.param("semis"));
    setOnHostThread({{"level", 0.5f}, {"semis", 4.0f}});
    attachment.reset();
    slider.reset();
    gone.reset();
    Follower stays(rig.param("level"));
    setOnHostThread({{"level", 0.55f}});
    deliver();
    ASSERT_EQ(stays.received.size(), 1u);
    EXPECT_NEAR(stays.received[0], 0.55f, 1e-6f);

    // ... and while it is delivered, by another control's delivery: whatever was queued for them is dropped.
    std::vector<std::unique_ptr<Follower>> followers;
    std::vector<bool> destroyed;
    int heardAfterDestruction = 0;
    for (const auto* id : {"level", "coarse", "semis", "state"})
    {
        const auto index = followers.size();
        destroyed.push_back(false);
        followers.push_back(
            std::make_unique<Follower>(rig.param(id),
                                       [&, index](float)
                                       {
                                           if (destroyed[index])
                                               ++heardAfterDestruction;
                                           // The first one delivered takes the others with it.
                                           for (size_t other = 0; other < followers.size(); ++other)
                                               if (other != index && followers[other] != nullptr)
                                               {
                                                   destroyed[other] = true;
                                                   followers[other].reset();
                                               }
                                       }));
    }
    setOnHostThread({{"level", 0.1f}, {"coarse", 1.0f}, {"semis", 2.0f}, {"state", 1.0f}});
    deliver();
    EXPECT_EQ(heardAfterDestruction, 0);
    EXPECT_EQ(std::count(destroyed.begin(), destroyed.end(), true), 3);
}

TEST_F(ParameterUpdateBatchTest, ManyControlsComeInOneMessageAndAMessageThreadValueAtOnce)
{
    // More followers than one word of marks holds, on every parameter of the rig.
    const juce::StringArray ids{"level", "cutoff", "coarse", "semis", "state"};
    std::vector<std::unique_ptr<Follower>> followers;
    for (int i = 0; i < 150; ++i)
        followers.push_back(std::make_unique<Follower>(rig.param(ids[i % ids.size()])));

    const auto before = ParameterUpdateBatch::deliveries();
    setOnHostThread(
        {{"level", 0.3f}, {"cutoff", 900.0f}, {"coarse", 7.0f}, {"semis", -2.0f}, {"state", 1.0f}});
    deliver();
    EXPECT_EQ(ParameterUpdateBatch::deliveries() - before, 1);
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_EQ(followers[static_cast<size_t>(i)]->received.size(), 1u) << i;
        EXPECT_NEAR(followers[static_cast<size_t>(i)]->received[0], plain(ids[i % ids.size()]), 0.01f) << i;
    }

    // A value set on the message thread is there before the call returns, and what a host thread queued
    // earlier for the same control does not come after it.
    juce::Slider slider;
    SliderAttachment attachment(&rig.param("level"), slider, nullptr, false, true);
    setOnHostThread({{"level", 0.6f}});
    rig.param("level").setValueNotifyingHost(0.4f);
    EXPECT_NEAR(followers[0]->received.back(), 0.4f, 1e-6f);
    EXPECT_NEAR(slider.getValue(), 0.4, 1e-6);
    test::pumpMessages(20);
    EXPECT_NEAR(followers[0]->received.back(), 0.4f, 1e-6f);
    EXPECT_NEAR(slider.getValue(), 0.4, 1e-6);
}

TEST_F(ParameterUpdateBatchTest, TheLastControlDestroyedByItsOwnDeliveryEndsTheBatchSafely)
{
    // An editor closed from within a delivery destroys the last follower there is, and the batch with it.
    std::unique_ptr<Follower> only;
    only = std::make_unique<Follower>(rig.param("level"), [&](float) { only.reset(); });
    setOnHostThread({{"level", 0.3f}});
    test::pumpUntil([&] { return only == nullptr; });
    ASSERT_EQ(only, nullptr);

    // The next follower has a batch of its own that delivers.
    Follower next(rig.param("level"));
    setOnHostThread({{"level", 0.7f}});
    deliver();
    ASSERT_EQ(next.received.size(), 1u);
    EXPECT_NEAR(next.received[0], 0.7f, 1e-6f);
}

// A host thread and the message thread set one parameter at the same moment, each to a value of its own drawn
// by a seeded generator, the message thread sometimes through the control as a user's drag does: whichever
// store stays, every control (slider, toggle, custom control, follower) ends showing the value its parameter
// holds once the messages are delivered. Each notification reports its own value, and the two may arrive in
// the other order than the stores were made.
TEST_F(ParameterUpdateBatchTest, EveryControlEndsShowingItsParametersValueWhenTwoThreadsSetItAtOnce)
{
    juce::Slider slider;
    SliderAttachment sliderAttachment(&rig.param("level"), slider, nullptr, false, true);
    juce::ToggleButton toggle;
    ButtonAttachment buttonAttachment(&rig.param("state"), toggle, nullptr, false);
    TK_CustomComponent custom;
    GUIAttachment customAttachment(&rig.param("semis"), custom, nullptr, false);
    Follower cutoff(rig.param("cutoff"));
    const juce::StringArray ids{"level", "state", "semis", "cutoff"};

    constexpr int tries = 1500;
    struct Try
    {
        float host[4], message[4];
        int hostSpin, messageSpin;
        bool messageThroughTheSlider;
    };
    std::vector<Try> plan(tries);
    juce::Random random(9201);
    for (auto& t : plan)
    {
        for (int i = 0; i < 4; ++i)
        {
            t.host[i] = random.nextFloat();
            t.message[i] = random.nextFloat();
        }
        // The toggle's parameter holds on or off.
        t.host[1] = std::round(t.host[1]);
        t.message[1] = std::round(t.message[1]);
        t.hostSpin = random.nextInt(200);
        t.messageSpin = random.nextInt(200);
        t.messageThroughTheSlider = random.nextBool();
    }
    const auto spin = [](int count)
    {
        for (volatile int i = 0; i < count; i = i + 1)
        {
        }
    };

    std::atomic<int> started{0}, finished{0};
    std::thread host(
        [&]
        {
            for (int n = 1; n <= tries; ++n)
            {
                while (started.load() < n)
                    std::this_thread::yield();
                const auto& t = plan[static_cast<size_t>(n - 1)];
                spin(t.hostSpin);
                for (int i = 0; i < 4; ++i)
                    rig.param(ids[i]).setValueNotifyingHost(t.host[i]);
                finished.store(n);
            }
        });

    juce::StringArray wrong;
    for (int n = 1; n <= tries; ++n)
    {
        const auto& t = plan[static_cast<size_t>(n - 1)];
        started.store(n);
        spin(t.messageSpin);
        for (int i = 0; i < 4; ++i)
        {
            if (i == 0 && t.messageThroughTheSlider)
                slider.setValue(t.message[0], juce::sendNotificationSync);
            else
                rig.param(ids[i]).setValueNotifyingHost(t.message[i]);
        }
        while (finished.load() < n)
            std::this_thread::yield();
        // Everything the host thread posted is in the queue before this: once this runs, it has run.
        ASSERT_TRUE(test::pumpPostedMessages(1));

        const auto shown =
            juce::Array<float>{static_cast<float>(slider.getValue()), toggle.getToggleState() ? 1.0f : 0.0f,
                               custom.value, cutoff.received.empty() ? -1.0f : cutoff.received.back()};
        for (int i = 0; i < 4; ++i)
            if (std::abs(shown[i] - plain(ids[i])) > 1e-3f * juce::jmax(1.0f, std::abs(plain(ids[i]))))
                wrong.add("try " + juce::String(n) + ": " + ids[i] + " shows " + juce::String(shown[i]) +
                          ", holds " + juce::String(plain(ids[i])));
    }
    host.join();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << tries * 4 << " wrong, the first:\n"
                                 << wrong.joinIntoString("\n").substring(0, 2000);
}
