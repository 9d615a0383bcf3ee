#include "AllocationGuard.h"
#include "engine/VoiceStageRig.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using test::SampleHoldStageRig;
namespace ids = ParamIDs;

// Input buses: VCO1's sawtooth (2) and pulse (3), VCO2's pulse (5), the noise (8).
constexpr double sawA = 0.5, pulseA = -1.0, pulseB = 0.25;
constexpr float noiseLevel = -0.625f;

void fillInputs(SampleHoldStageRig& rig)
{
    rig.fillInt16(2, sawA);
    rig.fillInt16(3, pulseA);
    rig.fillInt16(5, pulseB);
    rig.fillNoise(noiseLevel);
}

float settle(SampleHoldStageRig& rig, bool trigger = true, int subBlocks = 40)
{
    float out = 0.0f;
    for (int i = 0; i < subBlocks; ++i)
        out = rig.subBlock(32, trigger);
    return out;
}

struct InputCase
{
    float source1, level1, source2, level2;
};

class SampleHoldStageInputs : public ::testing::TestWithParam<InputCase>
{
};

// Each oscillator input is scaled by its level and lifted by half of it, so that its swing stays positive;
// the noise enters at its raw level.
TEST_P(SampleHoldStageInputs, SourcesAndLevelsFormTheHeldValue)
{
    const auto c = GetParam();
    SampleHoldStageRig rig(48000.0f);
    fillInputs(rig);
    rig.set(ids::SHSource1, c.source1);
    rig.set(ids::SHLevel1, c.level1);
    rig.set(ids::SHSource2, c.source2);
    rig.set(ids::SHLevel2, c.level2);

    const double l1 = rig.valueOf(ids::SHLevel1), l2 = rig.valueOf(ids::SHLevel2);
    const double in1 = c.source1 != 0.0f ? sawA : pulseA;
    const double second = c.source2 != 0.0f ? noiseLevel * l2 : pulseB * l2 + 0.5 * l2;
    const double expected = in1 * l1 + 0.5 * l1 + second;
    EXPECT_NEAR(settle(rig), expected, 1e-5);

    // A host that prepares again binds the buses again: the chosen inputs stay.
    rig.stage.setSignalBuses(rig.buses.get());
    EXPECT_NEAR(settle(rig), expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, SampleHoldStageInputs,
                         ::testing::Values(InputCase{0.0f, 1.0f, 1.0f, 0.5f},
                                           InputCase{1.0f, 0.5f, 0.0f, 1.0f},
                                           InputCase{1.0f, 0.25f, 1.0f, 0.0f},
                                           InputCase{0.0f, 0.0f, 0.0f, 0.5f}));

TEST(SampleHoldStage, TriggerSourceIsReadFromItsParameter)
{
    SampleHoldStageRig rig(48000.0f);
    EXPECT_EQ(rig.stage.getTriggerSource(), 0);
    rig.set(ids::SHTriggerSource, 1.0f);
    EXPECT_EQ(rig.stage.getTriggerSource(), 1);
}

class SampleHoldStageLag : public ::testing::TestWithParam<float>
{
};

// Only a trigger takes a new value; the output then follows it with a time constant of half the lag
// parameter's seconds.
TEST_P(SampleHoldStageLag, TriggerTakesTheMixAndTheOutputFollowsWithTheLag)
{
    const float rate = GetParam();
    SampleHoldStageRig rig(rate);
    rig.set(ids::SHLevel1, 1.0f);
    rig.set(ids::SHLevel2, 0.0f);
    rig.fillInt16(3, 0.0); // mix 0.5
    ASSERT_NEAR(settle(rig), 0.5f, 1e-6f);

    rig.set(ids::SHOutputLag, 0.4f);
    settle(rig, false);
    rig.fillInt16(3, 1.0); // mix 1.5
    EXPECT_NEAR(settle(rig, false), 0.5f, 1e-6f);

    // One trigger, then the output approaches 1.5; time to 1 - 1/e of the step.
    const double target = 0.5 + (1.0 - std::exp(-1.0));
    double previous = rig.subBlock(32, true), seconds = -1.0;
    for (int block = 1; block < 100000 && seconds < 0.0; ++block)
    {
        const double out = rig.subBlock(32, false);
        if (out >= target)
            seconds = (block - 1 + (target - previous) / (out - previous)) * 32.0 / rate;
        previous = out;
    }
    EXPECT_NEAR(seconds, 0.2, 0.002);
    EXPECT_NEAR(settle(rig, false, 20000), 1.5f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(VoiceRates, SampleHoldStageLag, ::testing::Values(48000.0f, 96000.0f));

class SampleHoldStageXMod : public ::testing::TestWithParam<float>
{
};

// A one-beat LFO at 120 bpm on input 1's level swings the held value twice a second at every rate the host
// prepares (the stage was built at 48 kHz).
TEST_P(SampleHoldStageXMod, LfoOnALevelModulatesAtItsRate)
{
    const float rate = GetParam();
    SampleHoldStageRig rig(rate);
    rig.fillInt16(3, 1.0); // the held value is 1.5 x level 1
    rig.set(ids::SHLevel1, 0.5f);
    rig.set(ids::SHLevel2, 0.0f);
    rig.set(ids::SHLevel1 + XModSuffixes::LfoRate, 1.0f);
    rig.set(ids::SHLevel1 + XModSuffixes::LfoDepth, 0.25f);
    settle(rig);
    rig.stage.noteOnAllModulators(60, 1.0f);

    std::vector<double> time, level;
    for (int block = 0; block * 32.0 < 3.0 * rate; ++block)
    {
        time.push_back(block * 32.0 / rate);
        level.push_back(rig.subBlock(32, true) / 1.5);
    }
    EXPECT_NEAR(test::modulationPeriod(time, level, 0.05), 0.5, 0.005);
    // Exponential with depth ratio 4: a quarter of modulation doubles or halves the level.
    const auto [lowest, highest] = std::minmax_element(level.begin(), level.end());
    const double half = rig.valueOf(ids::SHLevel1);
    EXPECT_NEAR(*highest, 2.0 * half, 0.02);
    EXPECT_NEAR(*lowest, 0.5 * half, 0.02);
}

INSTANTIATE_TEST_SUITE_P(VoiceRates, SampleHoldStageXMod, ::testing::Values(48000.0f, 96000.0f));

} // namespace

TEST(SampleHoldStage, SubBlocksNeitherAllocateNorFree)
{
    SampleHoldStageRig rig(48000.0f);
    fillInputs(rig);
    rig.set(ids::SHLevel1, 0.5f);
    rig.set(ids::SHLevel2 + XModSuffixes::LfoDepth, 0.5f);
    rig.set(ids::SHOutputLag + XModSuffixes::EnvAmp, 0.5f);
    rig.set(ids::SHSource2, 0.0f);

    test::AllocationGuard guard;
    rig.stage.noteOnAllModulators(60, 1.0f);
    for (int block = 0; block < 200; ++block)
    {
        rig.subBlock(32, block % 7 == 0);
        rig.stage.resetWriteIndex();
        for (int i = 0; i < 64; ++i)
            rig.stage.mixSample();
        rig.stage.lagStep(64, block % 5 == 0);
    }
    rig.stage.noteOffAllModulators();
    rig.stage.reset();
    EXPECT_EQ(guard.getCount(), 0);
    EXPECT_EQ(guard.getFreeCount(), 0);
}
