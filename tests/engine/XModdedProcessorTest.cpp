#include "AllocationGuard.h"
#include "XModRig.h"
#include "TestHelpers.h"
#include "engine/SelectorAmount.h"
#include "parameters/AudioThread.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace XModSuffixes;
using test::XModRig;

const juce::String resonanceId = "VCFResonance";

TEST(XModdedProcessor, BindingRegistersTheHandleAndItsFourteenSettings)
{
    XModRig rig(44100.0f);
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, resonanceId);

    const auto& registered = rig.owner.getRegisteredParameters();
    ASSERT_EQ(registered.size(), 15u);
    EXPECT_EQ(registered[0], &handle);
    const auto suffixes = XModSuffixes::getAll();
    for (int i = 0; i < suffixes.size(); ++i)
    {
        const auto id = resonanceId + suffixes[i];
        EXPECT_EQ(registered[static_cast<size_t>(i + 1)]->getParameterID(), id);
        const auto* filed = rig.macros.getRegisteredHandles(id);
        ASSERT_NE(filed, nullptr) << id;
        EXPECT_EQ(filed->front(), registered[static_cast<size_t>(i + 1)]);
    }
    ASSERT_NE(rig.macros.getRegisteredHandles(resonanceId), nullptr);
    EXPECT_EQ(rig.macros.getRegisteredHandles(resonanceId)->front(), &handle);
    EXPECT_EQ(rig.owner.getXModParameters(), std::vector<XModParameter*>{&handle});

    rig.owner.setSampleRate(96000.0f);
    for (auto* bound : registered)
    {
        if (dynamic_cast<RampedParameter*>(bound) != nullptr) // all but the shape switch
        {
            EXPECT_EQ(bound->getRampLength(), 9) << bound->getParameterID();
        }
    }
}

TEST(XModdedProcessor, SettingsAndValueArriveOnTheFirstPassEvenAShapeThatNeverChanged)
{
    XModRig rig;
    rig.set(resonanceId, 0.5f);
    rig.set(resonanceId + LfoShape, 2.0f); // square
    rig.set(resonanceId + LfoDepth, 0.25f);
    rig.set(resonanceId + LfoRate, 256.0f);
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, resonanceId);
    EXPECT_EQ(rig.deliveries, 0);

    rig.pass(32);
    EXPECT_EQ(rig.deliveries, 1);
    rig.owner.noteOnAllModulators(60, 1.0f);
    rig.pass(32);
    EXPECT_FLOAT_EQ(rig.lastValue, 0.75f); // 0.5 + square at its top x 0.25
}

TEST(XModdedProcessor, UnmodulatedChangeRampsOverFourPassesThenLeavesTheQueues)
{
    XModRig rig;
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, resonanceId);
    rig.run(64);
    ASSERT_TRUE(rig.queuesEmpty());

    rig.set(resonanceId, 1.0f);
    std::vector<float> values;
    for (int i = 0; i < 6; ++i)
    {
        rig.pass(32);
        values.push_back(rig.lastValue);
    }
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(rig.deliveries, 5); // the first pass of the binding, then four ramp steps
    EXPECT_TRUE(rig.queuesEmpty());
}

TEST(XModdedProcessor, NothingAllocatesWhileModulationIsDelivered)
{
    XModRig rig;
    for (const auto& id : {resonanceId, juce::String("VCFFreq")})
    {
        rig.set(id + LfoDepth, 0.5f);
        rig.set(id + LfoFadeIn, 1.0f);
        rig.set(id + LfoSmooth, 0.2f);
        rig.set(id + LfoSnH, 0.1f);
        rig.set(id + EnvAmp, -0.5f);
        rig.set(id + EnvAttack, 0.25f);
        rig.set(id + EnvSusTime, 4.0f);
    }
    XModParameter a(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    XModParameter b(rig.host.timeUnit, 100, 12, XModParameterType::Exponential);
    rig.bind(a, resonanceId);
    rig.bind(b, "VCFFreq", 2);
    rig.run(64);
    rig.set(resonanceId, 0.7f); // waiting in the first queue
    rig.set(resonanceId + LfoRate, 0.5f);

    test::AllocationGuard guard;
    rig.owner.noteOnAllModulators(64, 1.5f);
    rig.run(4800);
    rig.host.timeUnit.setBpm(140.0);
    rig.owner.markXModParametersForUpdate();
    rig.run(4800);
    rig.owner.noteOffAllModulators();
    rig.run(4800);
    rig.owner.stopAllModulators();
    rig.run(320);
    EXPECT_EQ(guard.getCount(), 0);
    EXPECT_GT(rig.deliveries, 400);
}

//==============================================================================
/** Two identical owners; the second one's knob moves. The modulation (value minus the un-modulated value)
    must stay in step, sub-block by sub-block. */
struct KnobRig
{
    KnobRig()
    {
        rig.set(resonanceId, 0.5f);
        rig.set(resonanceId + LfoRate, 1.0f);
        rig.set(resonanceId + LfoDepth, 0.2f);
        rig.bind(handle, resonanceId);
        rig.run(64);
    }

    double phase() const { return handle.getLfo().getOscillator().getPhase(); }

    XModRig rig;
    XModParameter handle{rig.host.timeUnit, 1, 1, XModParameterType::Additive};
};

TEST(XModdedProcessor, KnobMovesNeverMoveTheModulationPhase)
{
    KnobRig steady;
    KnobRig moved;

    // The knob turned in the same block as the note: the handle then sits in the first queue when the note
    // starts its modulators, and is met a second time in the same pass after re-queuing itself.
    moved.rig.set(resonanceId, 0.4f);
    steady.rig.owner.noteOnAllModulators(60, 1.0f);
    moved.rig.owner.noteOnAllModulators(60, 1.0f);

    for (int block = 1; block <= 600; ++block)
    {
        if (block % 100 == 0)
            moved.rig.set(resonanceId, block % 200 == 0 ? 0.4f : 0.3f); // and again while the note sounds
        steady.rig.pass(32);
        moved.rig.pass(32);
        ASSERT_EQ(moved.phase(), steady.phase()) << "sub-block " << block;
        if (block % 100 > 5) // the value's own ramp has ended
        {
            ASSERT_NEAR(moved.rig.lastValue - moved.rig.valueOf(resonanceId),
                        steady.rig.lastValue - steady.rig.valueOf(resonanceId), 1e-6)
                << "sub-block " << block;
        }
    }
    EXPECT_NEAR(steady.phase(), std::fmod(600.0 * 32.0 / 24000.0, 1.0), 1e-9);
}

// The audio thread runs sub-blocks while the knob turns on the message thread and on a host automation
// thread: the modulation keeps exactly the pace of an untouched twin, and the last value set arrives.
TEST(XModdedProcessor, KnobTurnedFromOtherThreadsWhileTheAudioThreadRuns)
{
    KnobRig steady;
    KnobRig moved;
    steady.rig.owner.noteOnAllModulators(60, 1.0f);
    moved.rig.owner.noteOnAllModulators(60, 1.0f);
    auto& knob = moved.rig.host.parameter(resonanceId);

    constexpr int subBlocks = 20000;
    std::atomic<bool> running{true};
    // The host parameter stores a value and then tells its listeners, two steps that two writers could
    // interleave (one's store last, the other's notification last), leaving no "last value set" to check. The
    // two writers take turns; each still races the audio thread.
    std::mutex turns;
    const auto turnKnob = [&knob, &turns](juce::Random& random)
    {
        const std::lock_guard<std::mutex> turn(turns);
        knob.setValueNotifyingHost(0.3f + 0.4f * random.nextFloat());
    };
    std::thread audio(
        [&]
        {
            const AudioThread::Scope scope;
            for (int i = 0; i < subBlocks; ++i)
                moved.rig.pass(32);
            running.store(false);
        });
    std::thread automation(
        [&]
        {
            juce::Random random(3);
            while (running.load())
                turnKnob(random);
        });
    juce::Random random(5);
    while (running.load())
        turnKnob(random);
    audio.join();
    automation.join();

    // A writer preempted between claiming and filling its queue slot holds the reader back until the
    // next pass: one more sub-block, with every producer stopped, delivers whatever was still pending.
    moved.rig.pass(32);
    steady.rig.run(subBlocks * 32 + 32);
    // A queue entry that came a sub-block late is caught up in one longer step: the same time, rounded
    // differently.
    EXPECT_NEAR(moved.phase(), steady.phase(), 1e-9);
    // The last value a writer set has arrived, even one that came while the handle was being evaluated.
    moved.rig.run(320);
    steady.rig.run(320);
    EXPECT_NEAR(moved.rig.lastValue - moved.rig.valueOf(resonanceId), steady.rig.lastValue - 0.5f, 1e-6);

    moved.rig.set(resonanceId, 0.6f);
    moved.rig.run(320);
    steady.rig.run(320);
    EXPECT_NEAR(moved.rig.lastValue - 0.6f, steady.rig.lastValue - 0.5f, 1e-6);
}

// A writer that turns the knob again as soon as its last turn arrived keeps meeting the evaluation after
// the ramp, the one in which the handle leaves the queue: no turn may be left behind.
TEST(XModdedProcessor, EveryTurnFromAnotherThreadArrivesEvenAsTheHandleLeavesTheQueue)
{
    XModRig rig;
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    std::atomic<float> delivered{-1.0f};
    rig.owner.initialiseXModParameter(
        handle, [&delivered](float v) { delivered.store(v); }, resonanceId, 1);
    rig.run(64);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            const AudioThread::Scope scope;
            juce::Random random(7);
            while (running.load())
            {
                rig.pass(32);
                // A varying pause moves the next evaluation across the writer's turns.
                for (volatile int spin = random.nextInt(2000); spin > 0; spin = spin - 1)
                {
                }
            }
        });
    auto& knob = rig.host.parameter(resonanceId);
    const float values[] = {0.25f, 0.75f};
    const float normalised[] = {rig.normalisedFor(resonanceId, values[0]),
                                rig.normalisedFor(resonanceId, values[1])};
    int lost = 0;
    // A sanitized build runs every turn many times slower, meeting the evaluation at the same places: a
    // tenth of the turns still crosses it thousands of times.
    const int turns = test::sanitizedBuild ? 2000 : 20000;
    for (int turn = 0; turn < turns && lost == 0; ++turn)
    {
        knob.setValueNotifyingHost(normalised[turn % 2]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (delivered.load() != values[turn % 2])
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ++lost;
                break;
            }
            std::this_thread::yield();
        }
    }
    running.store(false);
    audio.join();
    EXPECT_EQ(lost, 0);
}

//==============================================================================
struct RunningRig
{
    RunningRig()
    {
        rig.set(resonanceId, 0.5f);
        rig.set(resonanceId + LfoRate, 0.5f);
        rig.set(resonanceId + LfoDepth, 0.2f);
        rig.set(resonanceId + LfoFadeIn, 0.25f);
        rig.set(resonanceId + EnvAmp, 0.3f);
        rig.set(resonanceId + EnvAttack, 0.125f);
        rig.set(resonanceId + EnvDecay, 0.125f);
        rig.set(resonanceId + EnvSusLvl, 0.6f);
        rig.set(resonanceId + EnvSusTime, 8.0f);
        rig.set(resonanceId + EnvRelease, 1.0f);
        rig.bind(handle, resonanceId);
        rig.run(64);
    }

    /** The delivered values of the first sub-blocks of a note. */
    std::vector<float> playNote(int subBlocks)
    {
        rig.owner.noteOnAllModulators(60, 1.0f);
        std::vector<float> values;
        for (int i = 0; i < subBlocks; ++i)
        {
            rig.pass(32);
            values.push_back(rig.lastValue);
        }
        return values;
    }

    XModRig rig;
    XModParameter handle{rig.host.timeUnit, 1, 1, XModParameterType::Additive};
};

TEST(XModdedProcessor, StoppedModulatorsCostNothingStandStillAndTheNextNoteRetriggersFromThere)
{
    RunningRig r;
    const auto firstNote = r.playNote(400);

    // Released half way, then the owner falls silent and stops its modulators.
    r.rig.owner.noteOffAllModulators();
    r.rig.run(6000);
    ASSERT_GT(r.handle.getAdsr().getLevel(), 0.05);
    r.rig.owner.stopAllModulators();
    r.rig.run(64);
    EXPECT_TRUE(r.rig.queuesEmpty());
    const int deliveries = r.rig.deliveries;
    const double phase = r.handle.getLfo().getOscillator().getPhase();
    const double level = r.handle.getAdsr().getLevel();
    r.rig.run(48000);
    EXPECT_EQ(r.rig.deliveries, deliveries);
    EXPECT_EQ(r.handle.getLfo().getOscillator().getPhase(), phase);
    EXPECT_EQ(r.handle.getAdsr().getLevel(), level);
    EXPECT_EQ(r.handle.getAdsr().getSegment(), XAdsr::release);

    // The next note's attack rises from where the release stood, so it starts above the first note; the LFO
    // resyncs and fades in again, and once the attack has reached the top the two notes run alike.
    const auto secondNote = r.playNote(400);
    EXPECT_GT(secondNote.front(), firstNote.front());
    EXPECT_FLOAT_EQ(secondNote.back(), firstNote.back());
}

TEST(XModdedProcessor, AnUpdateRequestRestartsStoppedModulatorsWithoutANote)
{
    RunningRig r;
    r.playNote(100);
    r.rig.owner.stopAllModulators();
    r.rig.run(64);
    ASSERT_TRUE(r.rig.queuesEmpty());
    const double phase = r.handle.getLfo().getOscillator().getPhase();

    r.rig.owner.markXModParametersForUpdate();
    r.rig.run(3200);
    EXPECT_NEAR(r.handle.getLfo().getOscillator().getPhase(), phase + 3200.0 / 12000.0, 1e-6);
    EXPECT_FALSE(r.rig.queuesEmpty()); // the LFO keeps its handle evaluated
}

TEST(XModdedProcessor, DepthSwitchedOffReturnsTheValueToItsTarget)
{
    XModRig rig;
    rig.set(resonanceId, 0.5f);
    rig.set(resonanceId + LfoShape, 2.0f);
    rig.set(resonanceId + LfoRate, 256.0f);
    rig.set(resonanceId + LfoDepth, 0.3f);
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, resonanceId);
    rig.run(64);
    rig.owner.noteOnAllModulators(60, 1.0f);
    rig.run(64);
    ASSERT_FLOAT_EQ(rig.lastValue, 0.8f);

    rig.set(resonanceId + LfoDepth, 0.0f);
    rig.run(192); // the depth ramps down over four passes; reaching 0 switches the LFO off
    EXPECT_EQ(rig.lastValue, 0.5f);
    rig.run(320);
    EXPECT_TRUE(rig.queuesEmpty());
}

TEST(XModdedProcessor, AChangeDroppedByAFullQueueDoesNotStrandTheHandle)
{
    XModRig rig;
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, resonanceId);
    rig.run(64);

    StaticParameter filler;
    while (rig.owner.getFirstQueue().push(&filler))
    {
    }
    rig.set(resonanceId, 1.0f); // dropped
    rig.pass(32);
    EXPECT_NE(rig.lastValue, 1.0f);

    rig.set(resonanceId, 0.9f);
    rig.run(320);
    EXPECT_FLOAT_EQ(rig.lastValue, 0.9f);
}

TEST(XModdedProcessor, SelectorAmountsScaleTheirLevelByUpToSixteen)
{
    XModRig rig;
    const juce::String amountId = "VCO1Amp";
    rig.set(amountId, 0.25f);
    rig.set(amountId + LfoShape, 2.0f);
    rig.set(amountId + LfoRate, 256.0f);
    rig.set(amountId + LfoDepth, 0.25f);
    SelectorAmount record(rig.host.timeUnit);
    float selected = -1.0f;
    rig.owner.initialiseParameter(
        record.selector, [&](float v) { selected = v; }, "VCO1Shape");
    rig.bind(record.amount, amountId);
    rig.run(64);
    rig.owner.noteOnAllModulators(60, 1.0f);
    rig.pass(32);
    EXPECT_FLOAT_EQ(rig.lastValue, rig.valueOf(amountId) * 2.0f); // a quarter of full modulation: one octave

    rig.set("VCO1Shape", 1.0f);
    rig.pass(32);
    EXPECT_EQ(selected, 1.0f);
}

} // namespace
