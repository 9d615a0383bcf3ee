/*
 * Checks the stage that mixes two sources and holds a sample of the mix on a trigger. The rig owns
 * one block of signal buses; tests write the inputs into it, call process on a sub-block, then
 * read the mix bus or the returned output. The cases cover the mixing levels, the trigger, the lag
 * that smooths the output, and reset.
 */
#include "engine/SampleHoldStage.h"
#include "engine/dsp/Int16Bus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int busLength = 8192;

struct SampleHoldRig
{
    SampleHoldRig()
        : block(static_cast<std::size_t>(15 * busLength), 0.0f)
    {
        stage.setSampleRate(48000.0f);
        stage.setSignalBuses(block.data());
    }

    void fill16(int bus, int n, std::int16_t value)
    {
        // The 16-bit buses lie in the same float block, so they are written through a view that
        // starts at the bus's first float. 16384 stands for 1.0.
        dsp::Int16Bus view(block.data() + bus * busLength);
        for (int i = 0; i < n; ++i)
            view.set(i, value);
    }
    void fillNoise(int n, float value)
    {
        for (int i = 0; i < n; ++i)
            block[static_cast<std::size_t>(8 * busLength + i)] = value;
    }
    float mix(int i) const { return block[static_cast<std::size_t>(9 * busLength + i)]; }

    // The stage is given a pointer into this block, so the block must not be resized, and a copied
    // rig would still point at the first one's buses.
    std::vector<float> block;
    SampleHoldStage stage;
};

TEST(SampleHoldMix, InputsScaleByTheirLevelsAndOnlyOscillatorsAreLifted)
{
    struct Case
    {
        // Source 1 picks the VCO1 pulse (0) or saw (1), source 2 the VCO2 pulse (0) or noise (1).
        int source1, source2;
        float level1, level2;
        float expected;
    };
    // Bus 2 (VCO1 saw) holds -0.5, bus 3 (VCO1 pulse) +1, bus 5 (VCO2 pulse) -1, noise 0.8.
    const Case cases[] = {
        {0, 1, 0.5f, 0.0f, 0.5f * 1.0f + 0.25f},                // VCO1 pulse, lifted by half its level
        {1, 1, 0.5f, 0.0f, 0.5f * -0.5f + 0.25f},               // VCO1 saw
        {0, 1, 0.0f, 0.25f, 0.25f * 0.8f},                      // noise at its raw level, not lifted
        {0, 0, 0.0f, 0.25f, 0.25f * -1.0f + 0.125f},            // VCO2 pulse, lifted
        {1, 0, 1.0f, 1.0f, 1.0f * -0.5f + 1.0f * -1.0f + 1.0f}, // both oscillators
    };
    for (const auto& c : cases)
    {
        SampleHoldRig rig;
        rig.fill16(2, 64, -8192);
        rig.fill16(3, 64, 16384);
        rig.fill16(5, 64, -16384);
        rig.fillNoise(64, 0.8f);
        rig.stage.setSource1(c.source1);
        rig.stage.setSource2(c.source2);
        rig.stage.setLevel1(c.level1);
        rig.stage.setLevel2(c.level2);
        rig.stage.process(64, false);
        for (int i : {0, 63})
            EXPECT_FLOAT_EQ(rig.mix(i), c.expected)
                << c.source1 << c.source2 << " " << c.level1 << " " << c.level2;
        // The per-sample mix writes the same values one by one.
        rig.stage.resetWriteIndex();
        rig.block[static_cast<std::size_t>(9 * busLength)] = 0.0f;
        rig.stage.mixSample();
        EXPECT_FLOAT_EQ(rig.mix(0), c.expected);
    }
}

TEST(SampleHold, TriggerHoldsTheFirstSampleOfTheSubBlock)
{
    SampleHoldRig rig;
    rig.stage.setSource2(1);
    rig.stage.setLevel2(1.0f);
    // A ramp from 0.1 to 6.4, so the held value shows which sample was taken.
    for (int i = 0; i < 64; ++i)
        rig.block[static_cast<std::size_t>(8 * busLength + i)] = 0.1f * static_cast<float>(i + 1);
    rig.stage.setLag(0.0f);
    EXPECT_FLOAT_EQ(rig.stage.process(64, true), 0.1f); // the first sample, at once

    // Without a trigger the held value stays, whatever the input does.
    for (int i = 0; i < 64; ++i)
        rig.block[static_cast<std::size_t>(8 * busLength + i)] = -0.7f;
    EXPECT_FLOAT_EQ(rig.stage.process(64, false), 0.1f);
    EXPECT_FLOAT_EQ(rig.stage.process(64, true), -0.7f);
}

TEST(SampleHold, LagTimeConstantIsHalfTheLag)
{
    // The lag counts the doubled-rate samples against the base rate: its time constant is
    // lag / 2 seconds.
    for (float lag : {0.02f, 0.1f, 0.5f})
    {
        SampleHoldRig rig;
        rig.stage.setLag(lag);
        rig.stage.setSource2(1);
        rig.stage.setLevel2(1.0f);
        for (int i = 0; i < 64; ++i)
            rig.block[static_cast<std::size_t>(8 * busLength + i)] = 1.0f;
        const int subBlock = 32; // base-rate samples; 64 at the doubled rate
        double time = 0.0;
        // One trigger holds 1.0; the later calls pass false and only let the output climb towards
        // it.
        float out = rig.stage.process(2 * subBlock, true);
        while (out < 1.0f - std::exp(-1.0f) && time < 10.0)
        {
            time += subBlock / 48000.0;
            out = rig.stage.process(2 * subBlock, false);
        }
        // Adds the first call, which the loop did not count. For a lag of 0.02 the target is 10
        // ms, or 15 sub-blocks of 0.667 ms; time is known only to a whole sub-block, hence the
        // tolerance.
        time += subBlock / 48000.0;
        EXPECT_NEAR(time, lag / 2.0, subBlock / 48000.0 + 1e-6) << "lag " << lag;
    }
}

TEST(SampleHold, ResetClearsTheMixAndTheHeldValue)
{
    SampleHoldRig rig;
    rig.stage.setLevel2(1.0f);
    rig.fillNoise(64, 0.5f);
    rig.stage.process(64, true);
    rig.stage.reset();
    EXPECT_EQ(rig.stage.getOutput(), 0.0f);
    // The whole bus is checked, beyond the 64 samples written, and the assertion stops at the
    // first failure.
    for (int i = 0; i < busLength; ++i)
        ASSERT_EQ(rig.mix(i), 0.0f);
}

TEST(SampleHold, NoNumberLagFollowsAtOnce)
{
    SampleHoldRig rig;
    // Comparisons with NaN are false and arithmetic spreads it, so a NaN that got into the
    // smoothing would show in the output and fail the check.
    rig.stage.setLag(std::nanf(""));
    rig.stage.setLevel2(1.0f);
    rig.fillNoise(64, 0.5f);
    EXPECT_FLOAT_EQ(rig.stage.process(64, true), 0.5f);
}

} // namespace
