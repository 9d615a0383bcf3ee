/*
 * Runs the four effect stages over 400 blocks of noise and counts heap allocations and frees
 * during the audio work alone. Each block first makes its parameter changes and fills the buffer,
 * then opens an AllocationGuard, triggers modulators, tempo changes and resets, and processes. The
 * three sub-block stages and the output stage work in place on one buffer, whose result is then
 * checked for finite values and level.
 */
#include "AllocationGuard.h"
#include "engine/EffectsRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/TK_DelayStage.h"
#include "engine/TK_DistortionStage.h"
#include "engine/TK_OutputAmpStage.h"
#include "engine/TK_ReverbStage.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace
{
using namespace ParamIDs;

// Everything the effects chain does on the audio thread, in the processor's order: sub-blocks of
// distortion, delay and reverb, then the output stage per block, with running XMod modulators, knob
// moves of every kind arriving through the queues, switches, tempo changes and reset requests.
TEST(EffectsChain, ProcessingAllocatesNothingAndStaysFinite)
{
    test::fx::EffectsHost host;
    const float rate = 48000.0f;
    TK_DistortionStage distortion(host.tree(), rate, host.timeUnit(), host.macros());
    TK_DelayStage delay(host.tree(), rate, host.timeUnit(), host.macros());
    TK_ReverbStage reverb(host.tree(), rate, host.timeUnit(), host.macros());
    TK_OutputAmpStage output(host.tree(), rate, host.timeUnit(), host.macros(), nullptr);
    distortion.prepareDistortion(rate);
    // The delay also needs the host's signal buses, which have to be in place before its first
    // block.
    delay.setSignalBuses(host.buses.get());
    delay.setSampleRate(rate);
    reverb.setSampleRate(rate);
    output.setSampleRate(rate);

    host.set(DistState, 1.0f);
    host.set(DistGain, 0.7f);
    host.set(DistGain + XModSuffixes::LfoDepth, 0.5f);
    host.set(DistTone + XModSuffixes::LfoDepth, 0.5f);
    host.set(DelayFeedback, 0.7f);
    host.set(DelayTimeL + XModSuffixes::LfoDepth, 0.3f);
    host.set(ReverbMix, 0.4f);
    host.set(ReverbDecay + XModSuffixes::LfoDepth, 0.4f);
    host.set(OutputAmp + XModSuffixes::LfoDepth, 0.2f);

    const int blockSize = 256;
    const int subBlock = 32;
    juce::AudioBuffer<float> buffer(2, blockSize);
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);

    std::int64_t allocations = 0, frees = 0;
    double level = 0.0;
    bool finite = true;
    for (int block = 0; block < 400; ++block)
    {
        // Host and editor changes (message thread), outside the measurement.
        switch (block % 50)
        {
        case 5:
            host.set(DistTone, 0.1f * static_cast<float>(block % 10));
            break;
        // Here and in the cases below, block % 100 < 50 alternates between two values: block 10
        // writes 0.5, block 60 writes 0.25, block 110 writes 0.5 again.
        case 10:
            host.set(DelayTimeL, block % 100 < 50 ? 0.5f : 0.25f);
            break;
        case 15:
            host.set(DelayPPMode, block % 100 < 50 ? 1.0f : 0.0f);
            break;
        case 20:
            host.set(ReverbSize, block % 100 < 50 ? 1.5f : 0.3f);
            break;
        case 25:
            host.set(DistState, block % 100 < 50 ? 0.0f : 1.0f);
            break;
        // The delay is off from block 30 to 79 and the distortion from 25 to 74 of every hundred,
        // so the chain runs with both, either one and neither.
        case 30:
            host.set(DelayState, block % 100 < 50 ? 0.0f : 1.0f);
            break;
        case 35:
            host.set(OutputAmp, block % 100 < 50 ? 0.5f : 1.0f);
            break;
        // Block 40 loads preset 0, block 90 preset 1, and so on, returning to 0 at block 290.
        case 40:
            reverb.loadReverbPreset((block / 50) % 5);
            break;
        default:
            break;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, noise(generator));

        // Work that may allocate has to stay above this line, since the counts start here.
        const test::AllocationGuard guard;
        if (block % 40 == 0)
            for (auto* stage :
                 std::initializer_list<XModdedProcessor*>{&distortion, &delay, &reverb, &output})
                stage->noteOnAllModulators(60, 1.0f);
        if (block % 60 == 30)
            host.timeUnit().setBpm(100.0 + block % 7);
        // True at blocks 90, 210 and 330, which are also tempo-change blocks, so the reset and the
        // new tempo reach the stages together.
        if (block % 120 == 90)
        {
            delay.resetRequested = true;
            reverb.resetRequested = true;
        }
        for (int s = 0; s < blockSize; s += subBlock)
        {
            distortion.processDistortionBlock(s, subBlock, buffer);
            delay.processDelayBlock(s, subBlock, buffer);
            reverb.processReverbBlock(s, subBlock, buffer);
        }
        output.processOutputBlock(buffer, blockSize);
        // The counts are read before the checks below, because test::fx::channel builds a vector
        // and would otherwise be counted.
        allocations += guard.getCount();
        frees += guard.getFreeCount();

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = test::fx::channel(buffer, ch);
            finite = finite && measure::allFinite(x);
            // Adds up 800 channel levels, so the final bound of 1.0 asks for an average RMS above
            // 0.00125. It keeps a silent chain from passing.
            level += measure::rms(x, 0, x.size());
        }
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_TRUE(finite);
    EXPECT_GT(level, 1.0);
}
} // namespace
