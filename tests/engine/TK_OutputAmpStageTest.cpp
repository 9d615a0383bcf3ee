#include "engine/EffectsRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/TK_OutputAmpStage.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace ParamIDs;

struct OutputRig : test::fx::EffectsHost
{
    OutputRig()
        : stage(tree(), 48000.0f, timeUnit(), macros(), nullptr)
    {
        stage.setSampleRate(48000.0f);
    }

    /** One host block of a constant 1.0 through the stage; returns it. */
    juce::AudioBuffer<float> block(int n = 256)
    {
        juce::AudioBuffer<float> buffer(2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, n);
        stage.processOutputBlock(buffer, n);
        return buffer;
    }

    TK_OutputAmpStage stage;
};
} // namespace

TEST(TK_OutputAmpStage, SettlesAtTheGainLess4dBAfterRampingUpFromSilence)
{
    for (float amp : {1.0f, 0.5f, 0.1f})
    {
        SCOPED_TRACE(amp);
        OutputRig rig;
        rig.set(OutputAmp, amp);

        // The first block rises from silence, linearly.
        const auto first = rig.block();
        EXPECT_EQ(first.getSample(0, 0), 0.0f);
        for (int i = 1; i < 256; ++i)
            ASSERT_GT(first.getSample(0, i), first.getSample(0, i - 1)) << i;

        for (int k = 0; k < 8; ++k)
            rig.block();
        const auto settled = test::fx::channel(rig.block(), 1);
        const double expectedDb = measure::gainToDb(rig.valueOf(OutputAmp)) - 4.0;
        EXPECT_NEAR(measure::gainToDb(measure::rms(settled, 0, settled.size())), expectedDb, 0.01);
        EXPECT_NEAR(measure::peak(settled, 0, settled.size()), measure::rms(settled, 0, settled.size()),
                    1.0e-6);
    }
}

// Also when the change arrives in a block of no samples, which hosts send to pass parameter changes on: the
// ramp it would have carried is left to the next block, not dropped.
TEST(TK_OutputAmpStage, AGainChangeRampsAcrossOneBlock)
{
    for (const bool emptyBlockFirst : {false, true})
    {
        SCOPED_TRACE(emptyBlockFirst ? "after an empty block" : "");
        OutputRig rig;
        rig.set(OutputAmp, 1.0f);
        for (int k = 0; k < 8; ++k)
            rig.block();
        const float before = rig.block().getSample(0, 255);

        rig.set(OutputAmp, 0.25f);
        if (emptyBlockFirst)
            rig.block(0);
        float previous = before;
        for (int k = 0; k < 8; ++k)
        {
            const auto b = rig.block();
            for (int i = 0; i < 256; ++i)
            {
                // Never a step larger than one block's linear share of the whole change.
                ASSERT_LE(b.getSample(0, i), previous + 1.0e-6f);
                ASSERT_LT(previous - b.getSample(0, i), (before - 0.25f * before) / 256.0f + 1.0e-5f);
                previous = b.getSample(0, i);
            }
        }
        EXPECT_NEAR(measure::gainToDb(previous / before), measure::gainToDb(0.25), 0.01);
    }
}
