#include "parameters/ParameterRig.h"
#include "parameters/RampedParameter.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
TEST(AudioProcessorBase, BindingRegistersInOrderAndSampleRateReachesEveryHandle)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner(44100.0f);
    RampedParameter a;
    RampedQueueableParameter b;
    StaticParameter c;
    owner->initialiseParameter(
        a, [](float) {}, "level");
    owner->initialiseParameter(
        b, [](float) {}, "cutoff");
    owner->initialiseParameter(
        c, [](float) {}, "state");

    EXPECT_EQ(owner->getRegisteredParameters(), (std::vector<Parameter*>{&a, &b, &c}));
    EXPECT_EQ(a.getParameterID(), "level");
    EXPECT_EQ(b.getParameterID(), "cutoff");

    struct Case
    {
        float rate;
        int steps;
    };
    for (const auto& [rate, steps] : {Case{96000.0f, 9}, Case{192000.0f, 19}, Case{44100.0f, 4}})
    {
        owner->setSampleRate(rate);
        EXPECT_EQ(owner->getSampleRate(), rate);
        EXPECT_EQ(a.getRampLength(), steps) << rate;
        EXPECT_EQ(b.getRampLength(), steps) << rate;
    }
}

TEST(AudioProcessorBase, AHandleQueuedTwiceIsDeliveredTwice)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    StaticParameter handle;
    std::vector<float> received;
    owner->initialiseParameter(
        handle, [&](float v) { received.push_back(v); }, "coarse");
    owner->updateParameters(32);
    received.clear();

    // Two changes on the message thread before the audio thread looks: two entries, one value each time
    // there is something new to deliver.
    rig.set("coarse", 1.0f);
    rig.set("coarse", 0.5f);
    EXPECT_EQ(owner->getFirstQueue().getNumReady(), 2);
    owner->processQueuedParameters(32);
    EXPECT_EQ(received, std::vector<float>{0.0f});

    // Queueable handles deliver every time they are taken from a queue.
    RampedQueueableParameter queueable;
    int deliveries = 0;
    owner->initialiseParameter(
        queueable, [&](float) { ++deliveries; }, "level");
    owner->getFirstQueue().push(&queueable);
    owner->getFirstQueue().push(&queueable);
    owner->processQueuedParameters(32);
    EXPECT_EQ(deliveries, 2);
}

TEST(AudioProcessorBase, StaticChangeWhosePushWasDroppedArrivesWithTheNextUpdate)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    StaticParameter handle;
    std::vector<float> received;
    owner->initialiseParameter(
        handle, [&](float v) { received.push_back(v); }, "cutoff");
    owner->updateParameters(32);
    received.clear();

    StaticParameter filler;
    while (owner->getFirstQueue().push(&filler))
    {
    }
    rig.set("cutoff", 1.0f); // its push is dropped: the ring is full
    owner->updateParameters(32);
    EXPECT_EQ(received, std::vector<float>{16000.0f});
}

// An owner whose queues count their pushes skips the passes that have nothing to deliver. It delivers the
// same values, pass by pass, as one that looks every time: what was queued before the counting began, changes
// from the message thread, a ramp stepping on through its own re-queued entries, and changes while another
// owner on the same counter takes its own.
TEST(AudioProcessorBase, CountingPushesDeliversWhatLookingEveryTimeDelivers)
{
    test::ParameterRig rig;
    std::atomic<std::uint32_t> pushes{0};
    struct Bound
    {
        std::unique_ptr<test::TestOwner> owner;
        RampedQueueableParameter level;
        StaticParameter state;
        std::vector<float> received;
    };
    Bound counting, looking, neighbour;
    for (auto* b : {&counting, &looking, &neighbour})
    {
        b->owner = rig.makeOwner();
        b->owner->initialiseParameter(
            b->level, [b](float v) { b->received.push_back(v); }, "level");
        b->owner->initialiseParameter(
            b->state, [b](float v) { b->received.push_back(-v); }, "state");
    }
    counting.owner->countPushesIn(pushes);
    neighbour.owner->countPushesIn(pushes);

    const auto passes = [&](int n)
    {
        for (int i = 0; i < n; ++i)
            for (auto* b : {&counting, &looking, &neighbour})
                b->owner->processQueuedParameters(32);
    };
    passes(3);
    rig.set("level", 1.0f);
    passes(2);
    rig.set("state", 1.0f);
    rig.set("level", 0.25f);
    passes(6);
    neighbour.owner->getFirstQueue().push(&neighbour.level);
    passes(1);
    rig.set("level", 0.0f);
    passes(8);

    EXPECT_GT(looking.received.size(), 8u);
    EXPECT_EQ(counting.received, looking.received);
    EXPECT_EQ(neighbour.received.size(), looking.received.size() + 1);
}

TEST(AudioProcessorBase, KeepsPlainState)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    EXPECT_EQ(owner->getPatchManager(), nullptr);
    owner->setModulationInput(0.25f);
    EXPECT_EQ(owner->getModulationInput(), 0.25f);
    auto buses = std::make_unique<AudioProcessorBase::SignalBuses>();
    owner->setSignalBuses(buses.get());
    EXPECT_EQ(owner->getSignalBuses(), buses.get());
}
} // namespace
