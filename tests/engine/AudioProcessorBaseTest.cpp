#include "parameters/ParameterRig.h"
#include "parameters/RampedParameter.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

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
