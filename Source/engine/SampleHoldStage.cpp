/*
 * Mixes two scaled sources into one bus, samples that mix on a trigger and smooths the held value
 * exponentially. The setters fold levels, source choices and lag into ready gains, a shared offset
 * and a coefficient, so the sample loops only multiply and add. A mix is written in one go by
 * process, or sample by sample by mixSample; index 0 must be written before a triggered lagStep
 * reads it.
 */
#include "SampleHoldStage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sampleScale = 1.0f / 16384.0f;
}

void SampleHoldStage::setSampleRate(float rate)
{
    sampleRate = rate;
    recomputeLagCoefficient();
}

void SampleHoldStage::setSignalBuses(float* block)
{
    blockBase = block;
    if (block == nullptr)
        return;
    sawA = dsp::Int16Bus(block + 2 * busLength);
    pulseA = dsp::Int16Bus(block + 3 * busLength);
    pulseB = dsp::Int16Bus(block + 5 * busLength);
    noiseBus = block + 8 * busLength;
    mixBus = block + 9 * busLength;

    input1 = pulseA;
    source1 = 0;
    source2 = 1;
    // The levels survive a rebind; gain2 and offset are derived again for noise, which takes
    // neither the 16-bit scale nor a lift.
    level2Offset = 0.0f;
    gain2 = level2;
    offset = level1 * 0.5f;
}

void SampleHoldStage::setLevel1(float level)
{
    level1 = level;
    gain1 = level * sampleScale;
    offset = (level1 + level2Offset) * 0.5f;
}

void SampleHoldStage::setSource1(int source)
{
    source1 = source;
    input1 = source != 0 ? sawA : pulseA;
}

void SampleHoldStage::setLevel2(float level)
{
    level2 = level;
    recomputeInput2();
}

void SampleHoldStage::setSource2(int source)
{
    source2 = source;
    recomputeInput2();
}

void SampleHoldStage::recomputeInput2()
{
    // With level1 0.6 and level2 0.4, the offset is 0.5 for the pulse but 0.3 for the noise.
    level2Offset = source2 != 0 ? 0.0f : level2;
    gain2 = source2 != 0 ? level2 : level2 * sampleScale;
    offset = (level1 + level2Offset) * 0.5f;
}

void SampleHoldStage::setLag(float seconds)
{
    // A value that is no number would poison the output for good: it counts as no lag.
    lag = std::isfinite(seconds) ? seconds : 0.0f;
    recomputeLagCoefficient();
}

void SampleHoldStage::recomputeLagCoefficient()
{
    // The floor avoids dividing by zero: no lag gives -100, so a single sample already covers
    // practically the whole distance.
    lagCoefficient = -1.0f / std::max(lag * sampleRate, 0.01f);
}

float SampleHoldStage::process(int m, bool trigger)
{
    if (mixBus == nullptr)
        return output;
    m = std::clamp(m, 0, busLength);
    // mixAt's sums with the gains and the source choice in locals: through the bus pointer the compiler
    // would otherwise reload them every sample, and the loops vectorise.
    const dsp::Int16Bus in1 = input1;
    const float g1 = gain1, g2 = gain2, lift = offset;
    float* const out = mixBus;
    if (source2 != 0)
    {
        const float* const noise = noiseBus;
        for (int i = 0; i < m; ++i)
            out[i] = static_cast<float>(in1.get(i)) * g1 + noise[i] * g2 + lift;
    }
    else
    {
        const dsp::Int16Bus in2 = pulseB;
        for (int i = 0; i < m; ++i)
            out[i] = static_cast<float>(in1.get(i)) * g1 + static_cast<float>(in2.get(i)) * g2 + lift;
    }
    return lagStep(m, trigger);
}

float SampleHoldStage::lagStep(int m, bool trigger)
{
    if (mixBus == nullptr)
        return output;
    if (trigger)
        held = mixBus[0];
    // The exponential takes m samples in one step, so two steps of 32 land where one of 64 would,
    // apart from rounding.
    const float difference = held - output;
    // Close enough is exact: the approach never drifts into denormals.
    if (std::abs(difference) < 1.0e-12f)
        output = held;
    else
        output += (1.0f - std::exp(static_cast<float>(m) * lagCoefficient)) * difference;
    return output;
}

void SampleHoldStage::mixSample()
{
    // A full bus ignores further samples until resetWriteIndex.
    if (mixBus == nullptr || writeIndex >= busLength)
        return;
    mixBus[writeIndex] = mixAt(writeIndex);
    ++writeIndex;
}

void SampleHoldStage::reset()
{
    if (mixBus != nullptr)
        std::fill(mixBus, mixBus + busLength, 0.0f);
    // Levels, sources, lag and the write index keep their values.
    held = 0.0f;
    output = 0.0f;
}
