#include "MixerStage.h"

#include "VoiceBusLayout.h"
#include "dsp/BlockOperations.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float rampTime = 0.005f;
constexpr float highPassStepTime = 0.0005f;
constexpr float silentLevelSum = 2.0e-5f;
constexpr float activeSum = 0.004f;
constexpr float int16Scale = 1.0f / 16384.0f;
// A product of two 16-bit samples at full scale (16384^2 = 2^28) is 1.0.
constexpr float ringScale = 3.725290298461914e-09f;

int rounded(float v)
{
    return static_cast<int>(std::floor(v + 0.5f));
}

dsp::Int16Bus int16Bus(float* block, int index)
{
    return dsp::Int16Bus(voicebus::bus(block, index));
}

// The sounding oscillator sources into out, in their order, in one pass: each level's ramp is its own chain
// of additions, and side by side the chains overlap where one loop per source would wait for each in turn.
// The sums are those of one loop per source: the first source replaces out unless onTop, the others add.
// The same sums where every level stands still: from the second sample on each gain is its start plus the
// zero step, as the ramp gives it, and with no chain of additions left the loop vectorises.
template <int count, bool onTop>
void mixerAddSteadySources(float* out, const dsp::Int16Bus* buses, const float* start, const float* step,
                           int m)
{
    dsp::Int16Bus bus[static_cast<std::size_t>(count)];
    float g[static_cast<std::size_t>(count)];
    for (int s = 0; s < count; ++s)
    {
        bus[s] = buses[s];
        g[s] = start[s];
    }
    const auto mixAt = [&out, &bus, &g](int i)
    {
        float acc = onTop ? out[i] : static_cast<float>(bus[0].get(i)) * g[0] * int16Scale;
        for (int s = onTop ? 0 : 1; s < count; ++s)
            acc = acc + static_cast<float>(bus[s].get(i)) * g[s] * int16Scale;
        return acc;
    };
    if (m <= 0)
        return;
    out[0] = mixAt(0);
    for (int s = 0; s < count; ++s)
        g[s] += step[s];
    for (int i = 1; i < m; ++i)
        out[i] = mixAt(i);
}

template <int count, bool onTop>
void mixerAddSources(float* out, const dsp::Int16Bus* buses, const float* start, const float* step, int m)
{
    bool steady = true;
    for (int s = 0; s < count; ++s)
        steady = steady && step[s] == 0.0f;
    if (steady)
    {
        mixerAddSteadySources<count, onTop>(out, buses, start, step, m);
        return;
    }
    float g[static_cast<std::size_t>(count)];
    for (int s = 0; s < count; ++s)
        g[s] = start[s];
    for (int i = 0; i < m; ++i)
    {
        float acc = onTop ? out[i] : static_cast<float>(buses[0].get(i)) * g[0] * int16Scale;
        for (int s = onTop ? 0 : 1; s < count; ++s)
            acc = acc + static_cast<float>(buses[s].get(i)) * g[s] * int16Scale;
        out[i] = acc;
        for (int s = 0; s < count; ++s)
            g[s] += step[s];
    }
}

template <bool onTop>
void mixerAddSources(int count, float* out, const dsp::Int16Bus* buses, const float* start, const float* step,
                     int m)
{
    if (count == 1)
        mixerAddSources<1, onTop>(out, buses, start, step, m);
    else if (count == 2)
        mixerAddSources<2, onTop>(out, buses, start, step, m);
    else if (count == 3)
        mixerAddSources<3, onTop>(out, buses, start, step, m);
}
} // namespace

MixerStage::MixerStage()
{
    // The prototype stays the constructor's unity one until the first corner arrives.
    highPass.shape = dsp::ShapedBiquad::highPass;
    highPass.p1 = 0.70710677f;
    highPass.p2 = 1.0f;
    highPass.setFrequency(1000.0f);

    for (auto& level : levels)
        level.rampTime = rampTime;
    vcaGain.rampTime = rampTime;
    vcaModDepth.rampTime = rampTime;
    velocityFactor.rampTime = rampTime;
    velocityFactor.target = 1.0f;
    velocityFactor.current = 1.0;
    setSampleRate(sampleRate);
}

void MixerStage::setSampleRate(float fs)
{
    sampleRate = fs;
    for (auto& level : levels)
        level.setSampleRate(2.0f * fs);
    filter.setSampleRate(fs);
    highPass.setSampleRate(fs);
    highPassLimit = 0.42f * fs;
    // A corner chosen at a higher rate may lie beyond this rate's Nyquist frequency.
    highPassTarget = std::min(highPassTarget, highPassLimit);
    if (highPass.getFrequency() > highPassLimit)
        highPass.setFrequency(highPassLimit);
    highPass.updateCoefficients();
    vcaGain.setSampleRate(fs);
    vcaModDepth.setSampleRate(fs);
    velocityFactor.setSampleRate(fs);
}

void MixerStage::setSignalBuses(float* newBlock)
{
    block = newBlock;
    mixOut = voicebus::bus(block, voicebus::mixer);
    voiceOut = voicebus::bus(block, voicebus::voiceOutput);
    noiseBus = voicebus::bus(block, voicebus::noise);
    ringA = int16Bus(block, voicebus::vco1Pulse);
    ringB = int16Bus(block, voicebus::vco2Pulse);
    filter.setSignalBuses(block);

    vco1Shape = 0;
    vco2Shape = 1;
    subShape = 1;
    vcaModSource = 0;
    vco1Source = int16Bus(block, voicebus::vco1Pulse);
    vco2Source = int16Bus(block, voicebus::vco2Saw);
    subSource = int16Bus(block, voicebus::subA);
    ringModulator = false;
    vcaModBus = voicebus::bus(block, voicebus::ar);
    vcaModDepth.setTarget(vcaModAmount);
}

void MixerStage::reset()
{
    if (block != nullptr)
    {
        dsp::clearBlock(voiceOut, 4096);
        dsp::clearBlock(mixOut, voicebus::length);
    }
    highPass.reset();
    settleHighPass();
    filter.reset();
    settleLevels();
}

void MixerStage::clearSignalMemory()
{
    highPass.reset();
    filter.clearMemory();
}

void MixerStage::startAfresh()
{
    filter.startAfresh();
    reset();
    velocity = 1.0f;
    velocityFactor.current = 1.0;
    velocityFactor.setTarget(vcaVelocityFactor(velocity, vcaVelocityAmount));
    velocityFactor.jumpToTarget();
    for (auto& level : levels)
    {
        level.current = 0.0;
        level.setTarget(level.target);
    }
    for (auto* ramp : {&vcaGain, &vcaModDepth})
    {
        ramp->current = 0.0;
        ramp->setTarget(ramp->target);
    }
    setHighPassCorner(1000.0f);
    highPass.reset();
    highPassMoveWait = 0;
    lastVcaLevel = 0.0f;
}

void MixerStage::settleLevels()
{
    for (auto& level : levels)
        level.jumpToTarget();
    vcaGain.jumpToTarget();
    vcaModDepth.jumpToTarget();
    velocityFactor.jumpToTarget();
    velocityFactorCatchesUp = false;
}

void MixerStage::closeAmplifier(bool envelopeOpen)
{
    vcaGain.current = 0.0;
    vcaGain.setTarget(vcaGain.target);
    if (envelopeOpen)
    {
        vcaModDepth.current = 0.0;
        vcaModDepth.setTarget(vcaModDepth.target);
    }
    velocityFactorCatchesUp = true;
}

void MixerStage::setFilterType(float v)
{
    filter.setType(std::max(rounded(v), 0));
}

void MixerStage::setNoiseRingMod(float v)
{
    ringModulator = rounded(v) != 1;
}

void MixerStage::setVco1Shape(float v)
{
    vco1Shape = rounded(v);
    if (block != nullptr)
        vco1Source = int16Bus(block, vco1Shape != 0 ? voicebus::vco1Saw : voicebus::vco1Pulse);
}

void MixerStage::setVco2Shape(float v)
{
    vco2Shape = rounded(v);
    if (block != nullptr)
        vco2Source = int16Bus(block, vco2Shape != 0 ? voicebus::vco2Saw : voicebus::vco2Pulse);
}

void MixerStage::setSubShape(float v)
{
    subShape = rounded(v);
    if (block != nullptr)
        subSource = int16Bus(block, subShape != 0 ? voicebus::subA : voicebus::subB);
}

void MixerStage::setVcaModSource(float v)
{
    vcaModSource = v != 0.0f ? 1 : 0;
    if (block != nullptr)
        vcaModBus = voicebus::bus(block, vcaModSource != 0 ? voicebus::adsr : voicebus::ar);
    vcaModDepth.setTarget(vcaModAmount);
}

void MixerStage::setVcaModAmount(float v)
{
    vcaModAmount = v;
    vcaModDepth.setTarget(v);
}

void MixerStage::setHighPassCutoff(float hz)
{
    highPassTarget = std::min(hz, highPassLimit);
    // A move within 2:1 is taken at once: the state built at the old corner carries on without a step. A
    // move further than that is taken in steps of 2:1, half a millisecond apart (process); so is any move
    // that comes while those steps go on.
    const float corner = highPass.getFrequency();
    if (highPassMoveWait <= 0 && highPassTarget >= 0.5f * corner && highPassTarget <= 2.0f * corner)
        setHighPassCorner(highPassTarget);
}

void MixerStage::setHighPassCorner(float hz)
{
    highPass.setFrequency(hz);
    highPass.updateShape();
}

void MixerStage::moveHighPassCorner(int n)
{
    const float corner = highPass.getFrequency();
    if (corner != highPassTarget && highPassMoveWait <= 0)
    {
        setHighPassCorner(std::clamp(highPassTarget, 0.5f * corner, 2.0f * corner));
        // Steps taken faster than this add up to the far step they replace.
        highPassMoveWait = std::max(1, static_cast<int>(highPassStepTime * sampleRate));
    }
    highPassMoveWait = std::max(highPassMoveWait - n, 0);
}

void MixerStage::settleHighPass()
{
    // Until the first corner arrives the prototype is the constructor's, and the corner is its target.
    if (highPass.getFrequency() != highPassTarget)
        setHighPassCorner(highPassTarget);
    highPassMoveWait = 0;
}

float MixerStage::vcaVelocityFactor(float v, float amount)
{
    v = std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 1.0f;
    return std::max((v * v - 1.0f) * amount + 1.0f, 0.0f);
}

void MixerStage::setVcaVelocityAmount(float amount)
{
    vcaVelocityAmount = amount;
    velocityFactor.setTarget(vcaVelocityFactor(velocity, amount));
}

void MixerStage::noteOn(float v)
{
    velocity = std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 1.0f;
    velocityFactor.setTarget(vcaVelocityFactor(velocity, vcaVelocityAmount));
    filter.noteOn(velocity);
}

bool MixerStage::isVcaGainActive() const
{
    return static_cast<float>(vcaGain.current) + vcaGain.target > activeSum;
}

bool MixerStage::isVcaModActive() const
{
    return static_cast<float>(vcaModDepth.current) + vcaModDepth.target > activeSum;
}

void MixerStage::process(int start, int n)
{
    const int m = 2 * n;
    mixSources(m);
    float* y = voiceOut + start;
    moveHighPassCorner(n);
    filter.process(y, n, &highPass);
    applyVca(y, n);
    applyVelocity(y, n);
}

unsigned MixerStage::getOscillatorBusesRead() const noexcept
{
    // mixSources skips a source whose level sums to no more than silentLevelSum over the block; one that
    // starts and ends at 0 certainly does.
    const auto mayMix = [this](int slot)
    {
        const auto& level = levels[slot];
        return level.getCurrent() != 0.0f || level.target != 0.0f;
    };
    unsigned read = 0;
    if (mayMix(noiseSlot))
        read |=
            ringModulator ? (1u << voicebus::vco1Pulse) | (1u << voicebus::vco2Pulse) : 1u << voicebus::noise;
    if (mayMix(vco1Slot))
        read |= 1u << (vco1Shape != 0 ? voicebus::vco1Saw : voicebus::vco1Pulse);
    if (mayMix(vco2Slot))
        read |= 1u << (vco2Shape != 0 ? voicebus::vco2Saw : voicebus::vco2Pulse);
    if (mayMix(subSlot))
        read |= 1u << (subShape != 0 ? voicebus::subA : voicebus::subB);
    return read;
}

void MixerStage::mixSources(int m)
{
    float oldLevel[numLevels];
    float newLevel[numLevels];
    for (int s = 0; s < numLevels; ++s)
    {
        oldLevel[s] = levels[s].getCurrent();
        levels[s].advance(m);
        newLevel[s] = levels[s].getCurrent();
    }
    const float perSample = 1.0f / static_cast<float>(m);
    bool written = false;

    {
        const float g0 = oldLevel[noiseSlot];
        const float g1 = newLevel[noiseSlot];
        if (g0 + g1 > silentLevelSum)
        {
            const float step = (g1 - g0) * perSample;
            float g = g0;
            if (!ringModulator)
            {
                dsp::copyBlockWithRamp(mixOut, noiseBus, m, g0, g1);
            }
            else
            {
                for (int i = 0; i < m; ++i)
                {
                    const int product = static_cast<int>(ringA.get(i)) * static_cast<int>(ringB.get(i));
                    mixOut[i] = static_cast<float>(product) * g * ringScale;
                    g += step;
                }
            }
            written = true;
        }
    }

    const dsp::Int16Bus sources[3] = {vco1Source, vco2Source, subSource};
    dsp::Int16Bus sounding[3];
    float start[3];
    float step[3];
    int count = 0;
    for (int s = 0; s < 3; ++s)
    {
        const float g0 = oldLevel[vco1Slot + s];
        const float g1 = newLevel[vco1Slot + s];
        if (g0 + g1 <= silentLevelSum)
            continue;
        sounding[count] = sources[s];
        start[count] = g0;
        step[count] = (g1 - g0) * perSample;
        ++count;
    }
    if (written)
        mixerAddSources<true>(count, mixOut, sounding, start, step, m);
    else
        mixerAddSources<false>(count, mixOut, sounding, start, step, m);
    written = written || count > 0;

    if (!written)
        dsp::clearBlock(mixOut, m);
    // Keeps the filters' recursions out of denormal range in silence.
    mixOut[0] += 5.0e-20f;
    mixOut[m / 2] -= 1.0e-20f;
}

void MixerStage::applyVca(float* y, int n)
{
    const float gain0 = vcaGain.getCurrent();
    const float depth0 = vcaModDepth.getCurrent();
    vcaGain.advance(n);
    vcaModDepth.advance(n);
    const float gain1 = vcaGain.getCurrent();
    const float depth1 = vcaModDepth.getCurrent();
    const float perSample = 1.0f / static_cast<float>(n);

    if (depth0 > 1.0e-5f && depth1 > 1.0e-5f)
    {
        const float gainStep = (gain1 - gain0) * perSample;
        const float depthStep = (depth1 - depth0) * perSample;
        const float* const modulation = vcaModBus;
        float g = gain0;
        float d = depth0;
        if (gainStep == 0.0f && depthStep == 0.0f && n > 0)
        {
            // Both stand still: from the second sample on they are their starts plus the zero steps, and
            // without the chains of additions the loop vectorises. The same products as below.
            y[0] *= g + d * modulation[0];
            g += gainStep;
            d += depthStep;
            for (int i = 1; i < n; ++i)
                y[i] *= g + d * modulation[i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                y[i] *= g + d * modulation[i];
                g += gainStep;
                d += depthStep;
            }
        }
        lastVcaLevel = depth1 * vcaModBus[n - 1] + gain1;
    }
    else
    {
        dsp::scaleBlockWithRamp(y, n, gain0, gain1);
        lastVcaLevel = gain1;
    }
}

void MixerStage::applyVelocity(float* y, int n)
{
    const float from = velocityFactor.getCurrent();
    // A sounding voice's factor moves along the ramp whatever n is: in one block it would step at n = 1.
    if (velocityFactorCatchesUp)
        velocityFactor.jumpToTarget();
    else
        velocityFactor.advance(n);
    velocityFactorCatchesUp = false;
    const float to = velocityFactor.getCurrent();
    if (from == 1.0f && to == 1.0f)
        return;
    dsp::scaleBlockWithRamp(y, n, from, to);
}
