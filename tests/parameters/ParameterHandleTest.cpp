/*
 * Checks how a parameter change reaches the callback of a bound handle: on which call, in how many
 * steps and with what value. A test binds a handle to its owner, usually drains the first
 * delivery, changes the parameter through the rig, then drives processQueuedParameters() for
 * queued changes or updateParameters() for per-block ones and looks at what was collected. For a
 * static handle the thread making the change decides between delivery at once and a queue, so some
 * tests enter an audio scope or start a second thread.
 */
#include "ParameterRig.h"
#include "parameters/AudioThread.h"
#include "parameters/RampedParameter.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
/** Collects what a value callback receives. */
struct Received
{
    std::vector<float> values;

    // The callback keeps a pointer to this object, so the object must stay in place for as long as
    // a handle may still deliver.
    std::function<void(float)> callback()
    {
        return [this](float v) { values.push_back(v); };
    }

    // Hands over the values and empties the list, so a check sees only what arrived since the last
    // call.
    std::vector<float> take()
    {
        auto taken = values;
        values.clear();
        return taken;
    }
};

/** Delivers a ramped handle through its owner's per-block update until it stops delivering. */
std::vector<float> rampOut(test::TestOwner& owner, Received& received, int limit = 100)
{
    // An update without a delivery marks the end of the ramp. The limit keeps a handle that never
    // settles from hanging the test.
    std::vector<float> all;
    for (int i = 0; i < limit; ++i)
    {
        owner.updateParameters(32);
        auto got = received.take();
        if (got.empty())
            break;
        all.insert(all.end(), got.begin(), got.end());
    }
    return all;
}

struct RampCase
{
    float sampleRate;
    // Deliveries that a move over the full range takes, with one delivery for each update of 32
    // samples. 19 updates at 192000 Hz last about 3.2 ms; the count is whole, so 4 updates at
    // 48000 Hz come out shorter, at about 2.7 ms.
    int steps;
};

class RampLengths : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(RampLengths, FullRangeMoveTakesOneStepPerDeliveryAndLandsExactly)
{
    const auto [sampleRate, steps] = GetParam();
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "level");
    owner->setSampleRate(sampleRate);
    // Binding leaves a first delivery pending. It is drained here so that the count below starts
    // with the change.
    rampOut(*owner, received); // the value found at binding

    rig.set("level", 1.0f);
    const auto values = rampOut(*owner, received);

    ASSERT_EQ(static_cast<int>(values.size()), steps);
    for (int i = 0; i < steps; ++i)
        EXPECT_NEAR(values[static_cast<size_t>(i)], static_cast<float>(i + 1) / static_cast<float>(steps),
                    1.0e-5f);
    // Compared exactly, unlike the steps before it: adding up a rounded step such as 1/9 may miss
    // 1.0, so the last delivery has to be the target itself.
    EXPECT_EQ(values.back(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(ParameterHandles, RampLengths,
                         ::testing::Values(RampCase{44100.0f, 4}, RampCase{48000.0f, 4},
                                           RampCase{88200.0f, 8}, RampCase{96000.0f, 9},
                                           RampCase{192000.0f, 19}));

struct RetargetCase
{
    const char* name;
    float secondTarget;
    std::vector<float> expected; // deliveries after the second change
};

class Retargeting : public ::testing::TestWithParam<RetargetCase>
{
};

// At 48000 Hz a ramp has four steps, so two updates bring it to 0.5. Repeating the target must
// leave the two remaining steps of 0.25; a restart would give 0.625, 0.75, 0.875 and 1.0 instead.
// A new target of 0 does start a fresh ramp, four steps of 0.125 down from 0.5.
TEST_P(Retargeting, SecondChangeHalfwayThroughARamp)
{
    const auto& c = GetParam();
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "level");
    owner->setSampleRate(48000.0f);
    rampOut(*owner, received);

    rig.set("level", 1.0f);
    owner->updateParameters(32);
    owner->updateParameters(32);
    ASSERT_EQ(received.take().back(), 0.5f);

    rig.set("level", c.secondTarget);
    const auto values = rampOut(*owner, received);
    ASSERT_EQ(values.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], c.expected[i], 1.0e-6f) << c.name << " delivery " << i;
    EXPECT_EQ(values.back(), c.expected.back()) << c.name;
}

// googletest allows no spaces in test names, so the last argument makes names from the index
// instead of using the descriptions. A third case would need a name of its own there, since names
// must be unique.
INSTANTIATE_TEST_SUITE_P(
    ParameterHandles, Retargeting,
    ::testing::Values(RetargetCase{"same target keeps the running ramp", 1.0f, {0.75f, 1.0f}},
                      RetargetCase{
                          "new target restarts from the present value", 0.0f, {0.375f, 0.25f, 0.125f, 0.0f}}),
    [](const auto& testInfo)
    { return testInfo.index == 0 ? std::string("SameTarget") : std::string("NewTarget"); });

struct OffsetCase
{
    float normalised;
    float offset;
    float expected; // in the range's own units
};

class MacroOffsets : public ::testing::TestWithParam<OffsetCase>
{
};

// The offset is added to the normalised value, the sum is held to 0..1, and only then is it turned
// into the range's units. 0.9 + 0.3 stops at 1 and gives 16000; 0.25 + 0.25 gives 16 + 0.5 * 15984
// = 8008.
TEST_P(MacroOffsets, OffsetIsAddedNormalisedAndLimitedToTheRange)
{
    const auto c = GetParam();
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "cutoff");
    owner->setSampleRate(48000.0f);
    rampOut(*owner, received);

    // Set before the parameter changes, so the ramp that the change starts already aims at the
    // value with its offset.
    handle.setMacroOffset(0, c.offset);
    rig.set("cutoff", c.normalised);
    const auto values = rampOut(*owner, received);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), c.expected, 1.0e-2f);
}

INSTANTIATE_TEST_SUITE_P(ParameterHandles, MacroOffsets,
                         ::testing::Values(OffsetCase{0.9f, 0.3f, 16000.0f}, // past the end
                                           OffsetCase{0.2f, -0.5f, 16.0f},   // below the start
                                           OffsetCase{0.25f, 0.25f, 16.0f + 0.5f * 15984.0f})); // inside

enum class HandleKind
{
    Static,
    Ramped,
    Queueable
};

class LockedChanges : public ::testing::TestWithParam<HandleKind>
{
};

// Returns the handle through its base class, so that one test body serves all three kinds.
std::unique_ptr<Parameter> makeHandle(HandleKind kind)
{
    switch (kind)
    {
    case HandleKind::Static:
        return std::make_unique<StaticParameter>();
    case HandleKind::Ramped:
        return std::make_unique<RampedParameter>();
    case HandleKind::Queueable:
        return std::make_unique<RampedQueueableParameter>();
    }
    // Reached only by a value outside the enum.
    return nullptr;
}

TEST_P(LockedChanges, AreIgnoredAndNotReplayedAfterUnlocking)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    auto handle = makeHandle(GetParam());
    Received received;
    owner->initialiseParameter(*handle, received.callback(), "level");
    // Some kinds deliver from the queues and others from the per-block update, so both are run to
    // clear whatever binding left pending.
    owner->processQueuedParameters(32);
    owner->updateParameters(32);
    received.take();

    rig.lockable("level").locked = true;
    rig.set("level", 0.7f);
    {
        // A static handle delivers an audio thread change at once without a queue, so the lock has
        // to be tested on this path as well.
        const AudioThread::Scope audio;
        rig.set("level", 0.8f);
    }
    // Empty queues show that a locked change is dropped on arrival and not held back for later.
    EXPECT_EQ(owner->getFirstQueue().getNumReady(), 0);
    EXPECT_EQ(owner->getSecondQueue().getNumReady(), 0);

    rig.lockable("level").locked = false;
    owner->processQueuedParameters(32);
    owner->updateParameters(32);
    // A delivery is allowed here, but it may carry only the old value 0, not 0.7 or 0.8.
    for (float v : received.take())
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(handle->getNextValue(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ParameterHandles, LockedChanges,
                         ::testing::Values(HandleKind::Static, HandleKind::Ramped, HandleKind::Queueable));

TEST(ParameterHandles, StaticHandleDeliversItsValueOnceAfterBindingWithoutAChange)
{
    test::ParameterRig rig;
    rig.set("cutoff", 1.0f);
    auto owner = rig.makeOwner();
    StaticParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "cutoff");

    // Binding leaves the value it found pending, so the first update delivers it, in the range's
    // own units. The second update finds nothing new and stays silent.
    owner->updateParameters(32);
    EXPECT_EQ(received.take(), std::vector<float>{16000.0f});
    owner->updateParameters(32);
    EXPECT_TRUE(received.take().empty());
}

// Takes one change along each of the three routes. The parameter runs from -24 to 24, so the
// positions 1, 0 and 0.5 arrive as 24, -24 and 0.
TEST(ParameterHandles, StaticHandleDeliversWhereTheChangeWasMade)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    StaticParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "coarse");
    owner->updateParameters(32);
    received.take();

    // Message thread: waits for the owner's next queue pass.
    rig.set("coarse", 1.0f);
    EXPECT_TRUE(received.take().empty());
    owner->processQueuedParameters(32);
    EXPECT_EQ(received.take(), std::vector<float>{24.0f});

    // Inside the audio callback: at once.
    {
        const AudioThread::Scope audio;
        rig.set("coarse", 0.0f);
    }
    // No queue pass runs between the change and this check, so the value can only have come
    // straight from the change.
    EXPECT_EQ(received.take(), std::vector<float>{-24.0f});

    // Any other thread (host automation): handed to the audio thread through the second queue.
    std::thread host([&] { rig.set("coarse", 0.5f); });
    // Joined first, so that the change has been handed over before the queue is counted.
    host.join();
    EXPECT_TRUE(received.take().empty());
    EXPECT_EQ(owner->getSecondQueue().getNumReady(), 1);
    owner->processQueuedParameters(32);
    EXPECT_EQ(received.take(), std::vector<float>{0.0f});
}

// Unlike a static handle, a ramped one neither delivers nor queues, whichever thread makes the
// change. It waits for updateParameters(), which delivers a single step however many changes came
// before.
TEST(ParameterHandles, RampedHandleOnlyRecordsTheTargetUntilTheOwnersUpdate)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "level");
    rampOut(*owner, received);

    {
        const AudioThread::Scope audio;
        rig.set("level", 1.0f);
    }
    std::thread host([&] { rig.set("level", 1.0f); });
    host.join();
    EXPECT_TRUE(received.take().empty());
    EXPECT_EQ(owner->getFirstQueue().getNumReady() + owner->getSecondQueue().getNumReady(), 0);
    owner->updateParameters(32);
    EXPECT_EQ(received.take().size(), 1u);
}

TEST(ParameterHandles, QueueableHandleRequeuesItselfUntilItsRampEnds)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedQueueableParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "level");
    owner->setSampleRate(48000.0f);
    owner->updateParameters(32);
    received.take();

    rig.set("level", 1.0f);

    // The first queue's entry delivers 0.25 and puts the handle into the second queue, which the
    // same pass empties next, delivering 0.5. An entry added while the second queue is being
    // worked on waits for the next pass, so the four steps take three passes.
    owner->processQueuedParameters(32); // from the first queue, then again from the second
    const auto first = received.take();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NEAR(first[0], 0.25f, 1.0e-6f);
    EXPECT_NEAR(first[1], 0.5f, 1.0e-6f);

    owner->processQueuedParameters(32);
    EXPECT_EQ(received.take().size(), 1u);
    owner->processQueuedParameters(32);
    EXPECT_EQ(received.take(), std::vector<float>{1.0f});

    // On reaching its target the handle does not queue itself again, so this pass has nothing to
    // do.
    owner->processQueuedParameters(32);
    EXPECT_TRUE(received.take().empty());
}

TEST(ParameterHandles, NotANumberFromTheHostIsIgnored)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter ramped;
    StaticParameter fixed;
    Received rampedValues, fixedValues;
    owner->initialiseParameter(ramped, rampedValues.callback(), "level");
    owner->initialiseParameter(fixed, fixedValues.callback(), "cutoff");
    owner->updateParameters(32);

    // Called on the handles directly, so the value reaches them just as a notification would bring
    // it. One NaN taken into a ramp would make every later sum NaN too, so both the present value
    // and the deliveries are checked.
    ramped.parameterValueChanged(0, std::nanf(""));
    fixed.parameterValueChanged(0, std::nanf(""));
    owner->processQueuedParameters(32);
    owner->updateParameters(32);

    EXPECT_FALSE(std::isnan(ramped.getNextValue()));
    EXPECT_FALSE(std::isnan(fixed.getNextValue()));
    for (float v : rampedValues.values)
        EXPECT_FALSE(std::isnan(v));
    for (float v : fixedValues.values)
        EXPECT_FALSE(std::isnan(v));
}

TEST(ParameterHandles, ResetToTargetJumpsWithoutARamp)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    RampedParameter handle;
    Received received;
    owner->initialiseParameter(handle, received.callback(), "level");
    rampOut(*owner, received);

    rig.set("level", 1.0f);
    owner->updateParameters(32); // starts the ramp: 0.25
    // The ramp stands at 0.25 with three steps to go; the next value read must be the target and
    // not 0.5.
    handle.resetToTarget();
    EXPECT_EQ(handle.getNextValue(), 1.0f);
}
} // namespace

// A handle told to skip repeated values leaves a notification of the value it holds out of the queues, but
// only once its last change was delivered and its ramp ended; a repeat before that moves a ramp on as it
// always did. Without the flag every notification is queued.
TEST(ParameterHandles, RepeatedValuesAreLeftOutOnlyOnceTheHandleHasSettled)
{
    for (const bool skips : {true, false})
    {
        SCOPED_TRACE(skips ? "skipping" : "not skipping");
        test::ParameterRig rig;
        rig.set("level", 0.5f);
        rig.set("coarse", 0.75f);
        auto owner = rig.makeOwner();
        RampedQueueableParameter ramped;
        StaticParameter stepped;
        // Set before binding, so the flag already holds for the first notification.
        ramped.setSkipsRepeatedValues(skips);
        stepped.setSkipsRepeatedValues(skips);
        Received received;
        // Both handles report to the same list, so a check sees their deliveries mixed in the
        // order in which they came.
        owner->initialiseParameter(ramped, received.callback(), "level");
        owner->initialiseParameter(stepped, received.callback(), "coarse");
        owner->setSampleRate(48000.0f);
        owner->updateParameters(32);
        owner->processQueuedParameters(32);
        received.take();
        // Counts both queues, because a new change waits in the first and a ramp still running
        // waits in the second.
        const auto queued = [&owner]
        { return owner->getFirstQueue().getNumReady() + owner->getSecondQueue().getNumReady(); };

        // A whole-number parameter's handle leaves out a repeat of its step whether asked to or not.
        rig.set("level", 0.5f);
        rig.set("coarse", 0.75f);
        // Without the flag the one entry is the ramped handle's; the whole-number handle adds none
        // in either case.
        EXPECT_EQ(queued(), skips ? 0 : 1);
        owner->processQueuedParameters(32);
        received.take();

        // Half way through a ramp, a repeat is queued and moves the ramp on, as it always did.
        rig.set("level", 1.0f);
        owner->processQueuedParameters(32);
        // From 0.5 to 1.0 the four steps are 0.125 each, and one pass delivers two of them.
        EXPECT_EQ(received.take(), (std::vector<float>{0.625f, 0.75f}));
        rig.set("level", 1.0f);
        // One entry is the running ramp in the second queue, the other is the repeat in the first.
        EXPECT_EQ(queued(), 2);
        owner->processQueuedParameters(32);
        // The repeat delivers 0.875 from the first queue and queues the handle again behind the
        // entry already waiting in the second. That one delivers 1.0 and ends the ramp, and the
        // last entry delivers the same 1.0 once more.
        EXPECT_EQ(received.take(), (std::vector<float>{0.875f, 1.0f, 1.0f}));

        rig.set("level", 1.0f);
        EXPECT_EQ(queued(), skips ? 0 : 1);
        owner->processQueuedParameters(32);
        received.take();

        // A change and its repeat before the delivery are both queued.
        rig.set("level", 0.0f);
        rig.set("level", 0.0f);
        EXPECT_EQ(queued(), 2);
        // The way down has four steps and a queued ramp moves on at least once a pass, so four
        // passes finish it and leave the queues empty.
        for (int i = 0; i < 4; ++i)
            owner->processQueuedParameters(32);
        received.take();

        // The switch: a repeat waits until the change before it was delivered.
        rig.set("coarse", 0.0f);
        rig.set("coarse", 0.0f);
        EXPECT_EQ(queued(), 2);
        owner->processQueuedParameters(32);
        // Two entries were queued but there is one delivery: the first takes the pending value and
        // the second finds nothing left to deliver.
        EXPECT_EQ(received.take(), std::vector<float>{-24.0f});
        rig.set("coarse", 0.0f);
        EXPECT_EQ(queued(), 0);
        // So does a position between two steps that stands for the step it holds.
        rig.set("coarse", 0.0f + 0.3f / 48.0f);
        // 0.3 / 48 is three tenths of a step above the start and rounds to the same step, -24,
        // which the handle already holds.
        EXPECT_EQ(queued(), 0);
    }
}
