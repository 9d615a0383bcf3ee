#include "Filter.h"

#include "VoiceBusLayout.h"
#include "dsp/BlockOperations.h"
#include "dsp/HalfBandDesign.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace
{
constexpr float quarterPi = 0.78539816f;

// A cubic close to 2^m for small m, cheap enough to run per sample.
inline float pow2Cubic(float m)
{
    return ((0.05550411f * m + 0.27025482f) * m + 0.6931472f) * m + 1.0f;
}

// Also maps NaN to the floor, so a broken modulation source cannot poison the filter.
inline float atLeast(float x, float floor)
{
    return x > floor ? x : floor;
}
} // namespace

Filter::Filter()
{
    svf = dsp::createFilter2PoleType1(0);
    if (svf == nullptr)
        throw std::runtime_error("Filter::ctor: cannot instantiate the internal filter object.");
    applyTuning();

    const auto steep = dsp::designHalfBandCoefficients(69.0, 0.01);
    const auto short3 = dsp::designHalfBandCoefficients(69.0, 0.2);
    decimator0.setCoefficients(steep);
    decimator1a.setCoefficients(steep);
    decimator2a.setCoefficients(steep);
    decimator1b.setCoefficients(short3);
    decimator2b.setCoefficients(short3);
    upsampler1.setCoefficients(short3);
    upsampler2.setCoefficients(short3);

    preEmphasis.setPrototype(1.0f, 1.1764705f, 1.0f, 0.3529412f);
    preEmphasis.setFrequency(10000.0f);
    deEmphasis.setPrototype(1.0f, 0.0f, 1.0f, 1.1111112f);
    deEmphasis.setFrequency(10000.0f);

    cutoffGlide.setTime(0.05f);
    cutoffGlide.setEpsilon(0.01f);
    cutoffGlide.setImmediate(16000.0f);
    velocityOffsetGlide.setTime(0.05f);
    velocityOffsetGlide.setEpsilon(0.01f);
    velocityOffsetGlide.setImmediate(0.0f);
    outputGainGlide.setTime(0.05f);
    outputGainGlide.setEpsilon(0.01f);
    outputGainGlide.setImmediate(1.0f);
    dampingGlide.setTime(0.05f);
    dampingGlide.setEpsilon(0.01f);
    typeSwitch.setFadeTime(0.02);

    // The damping and output gain of the two-pole type come from the resonance: give them
    // their resonance-0 values until the first resonance arrives.
    setResonance(0.0f);
    outputGainGlide.jumpToTarget();
    dampingGlide.jumpToTarget();
    setSampleRate(sampleRate);
}

Filter::~Filter()
{
    svf->release();
}

void Filter::setSignalBuses(float* block)
{
    modulationSource = voicebus::bus(block, voicebus::sampleHoldMix);
    input = voicebus::bus(block, voicebus::mixer);
    preEmphasisBuffer = voicebus::bus(block, 4);
    work = voicebus::bus(block, 2);
    fadeBuffer1 = voicebus::bus(block, 8);
    fadeBuffer2 = voicebus::bus(block, 2);
    svfCoefficients = voicebus::bus(block, 4);
    svfDampings = voicebus::bus(block, 6);
}

void Filter::setSampleRate(float fs)
{
    sampleRate = fs;
    biquadLadder.setSampleRate(2.0f * fs);
    ladder.setSampleRate(4.0f * fs);
    preEmphasis.setSampleRate(2.0f * fs);
    deEmphasis.setSampleRate(2.0f * fs);
    cutoffGlide.setSampleRate(fs);
    velocityOffsetGlide.setSampleRate(fs);
    outputGainGlide.setSampleRate(fs);
    dampingGlide.setSampleRate(fs);
    typeSwitch.setSampleRate(fs);
    maxCutoff = std::min(0.48f * fs, 21000.0f);
    // Every coefficient depends on the rate.
    markForUpdate();
}

void Filter::clearMemory()
{
    if (work != nullptr)
        dsp::clearBlock(work, 4096);
    decimator0.clearBuffers();
    decimator1a.clearBuffers();
    decimator1b.clearBuffers();
    decimator2a.clearBuffers();
    decimator2b.clearBuffers();
    upsampler1.clearBuffers();
    upsampler2.clearBuffers();
    biquadLadder.reset();
    ladder.reset();
    preEmphasis.reset();
    deEmphasis.reset();
    svf->reset();
}

void Filter::reset()
{
    clearMemory();
    applyTuning();
    cutoffGlide.jumpToTarget();
    velocityOffsetGlide.jumpToTarget();
    outputGainGlide.jumpToTarget();
    dampingGlide.jumpToTarget();
    typeSwitch.endFade();
    markForUpdate();
}

void Filter::setType(int t)
{
    typeSwitch.endFade();
    typeSwitch.requestChoice(t);
}

void Filter::setTuning(const Tuning& newTuning)
{
    tuning.glideEpsilonExponent = newTuning.glideEpsilonExponent;
    tuning.svfOutputGainDb = newTuning.svfOutputGainDb;
    tuning.svfInputGainDb = newTuning.svfInputGainDb;
    tuning.svfLowPassMix = newTuning.svfLowPassMix;
    tuning.svfBandPassMix = newTuning.svfBandPassMix;
    tuning.svfHighPassMix = newTuning.svfHighPassMix;
    applyTuning();
}

void Filter::applyTuning()
{
    svf->setInputGainDb(static_cast<float>(tuning.svfInputGainDb));
    svf->setOutputGainDb(static_cast<float>(tuning.svfOutputGainDb));
    svf->setOutputMixRaw(static_cast<float>(tuning.svfLowPassMix), static_cast<float>(tuning.svfBandPassMix),
                         static_cast<float>(tuning.svfHighPassMix));
}

void Filter::markForUpdate()
{
    needsUpdate[0] = needsUpdate[1] = needsUpdate[2] = true;
}

void Filter::updateVelocityOffset()
{
    velocityOffset = (velocity - 1.0f) * velocityAmount * 3.0f;
    // The cutoff and resonance setters recompute the same offset: that must not restart a glide under way.
    if (velocityOffset != velocityOffsetGlide.getTarget())
        velocityOffsetGlide.setTarget(velocityOffset);
}

void Filter::setCutoff(float hz)
{
    cutoffGlide.setTarget(std::min(hz, 0.5f * sampleRate));
    markForUpdate();
    updateVelocityOffset();
}

void Filter::setResonance(float r)
{
    // The square roots of the four-pole factorisation need r >= 0.
    r = std::clamp(r, 0.0f, 1.0f);
    resonance = r;
    biquadLadder.setResonance(r);
    ladder.setResonance(r);
    const float x = 1.0f - r;
    const float x2 = x * x;
    svfDamping = 0.79999995f * x2 * x2 + 1.7f * x2 + 0.1f * x;
    if (svfDamping != dampingGlide.getTarget())
        dampingGlide.setTarget(svfDamping);
    const float gain = 1.0f - 0.5f * r + x2 * x2;
    if (gain != outputGainGlide.getTarget())
        outputGainGlide.setTarget(gain);
    markForUpdate();
    updateVelocityOffset();
}

void Filter::setVelocity(float v)
{
    velocity = std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 1.0f;
    updateVelocityOffset();
    markForUpdate();
}

void Filter::setVelocityAmount(float amount)
{
    velocityAmount = amount;
    updateVelocityOffset();
    markForUpdate();
}

void Filter::setModulationOffset(float octaves)
{
    modulationOffset = octaves;
    markForUpdate();
}

void Filter::setModulationDepth(float depth)
{
    modulationDepth = depth;
    const bool perSample = depth != 0.0f;
    if (perSample != perSampleModulation)
    {
        perSampleModulation = perSample;
        markForUpdate();
    }
}

void Filter::noteOn(float v)
{
    setVelocity(v);
}

void Filter::settle()
{
    cutoffGlide.jumpToTarget();
    outputGainGlide.jumpToTarget();
    dampingGlide.jumpToTarget();
    typeSwitch.endFade();
    markForUpdate();
}

void Filter::settleVelocityOffset()
{
    velocityOffsetGlide.jumpToTarget();
    markForUpdate();
}

void Filter::startAfresh()
{
    modulationOffset = 0.0f;
    setModulationDepth(0.0f);
    velocity = 1.0f;
    updateVelocityOffset();
    velocityOffsetGlide.setImmediate(velocityOffset);
    lastVelocityOffset = velocityOffset;
    lastBaseCutoff = -1.0f;
    reset();
}

float Filter::blockCutoff(double base) const
{
    return atLeast(std::min(static_cast<float>(base), maxCutoff), minCutoff);
}

float Filter::perSampleCutoff(double base, float modulation) const
{
    // The cubic stands in for 2^m and turns negative below m = -2.7; the floor keeps the
    // corner where the block law keeps it.
    const float f = std::min(static_cast<float>(base) * pow2Cubic(modulation * modulationDepth), maxCutoff);
    return atLeast(f, minCutoff);
}

void Filter::process(float* out, int n, dsp::Biquad* then)
{
    typeSwitch.advance(n);
    const bool fading = typeSwitch.isFading();
    const int current = typeSwitch.getCurrentChoice();
    const int other = fading ? typeSwitch.getOtherChoice() : -1;
    auto runs = [current, other](int type) { return type == current || type == other; };
    float* const destination[numTypes] = {out, fading ? fadeBuffer1 : out, fading ? fadeBuffer2 : out};

    baseCutoff = cutoffGlide.getValue();
    cutoffGlide.advance(n);
    // A cutoff that is still gliding must reach the coefficients block by block, or a knob
    // move would stay stuck part-way until the next note.
    if (baseCutoff != lastBaseCutoff)
    {
        lastBaseCutoff = baseCutoff;
        markForUpdate();
    }
    const float gainStart = outputGainGlide.getValue();
    outputGainGlide.advance(n);
    const float gainEnd = outputGainGlide.getValue();
    const float dampingStart = dampingGlide.getValue();
    dampingGlide.advance(n);
    const float dampingEnd = dampingGlide.getValue();
    if (dampingStart != dampingEnd)
        needsUpdate[2] = true;

    // The velocity offset, block by block as the base cutoff.
    const float velocityNow = velocityOffsetGlide.getValue();
    velocityOffsetGlide.advance(n);
    if (velocityNow != lastVelocityOffset)
    {
        lastVelocityOffset = velocityNow;
        markForUpdate();
    }
    const float octaves = velocityNow + modulationOffset;
    if (octaves != offsetOctaves)
    {
        offsetFactor = std::exp2(static_cast<double>(octaves));
        offsetOctaves = octaves;
    }
    const double base = static_cast<double>(baseCutoff) * offsetFactor;

    if (runs(1))
        processType1(destination[1], n, base);
    // Only a ladder whose output is the final one can run the last step in its loop.
    dsp::Biquad* const thenInLoop = current == 0 && !fading && !perSampleModulation ? then : nullptr;
    if (runs(0))
        processType0(destination[0], n, base, thenInLoop);
    if (runs(2))
        processType2(destination[2], n, base, gainStart, gainEnd, dampingStart, dampingEnd);

    if (fading)
        dsp::crossfadeBlocks(out, destination[other], destination[current], n, typeSwitch.getStartGain(),
                             typeSwitch.getEndGain());
    if (then != nullptr && thenInLoop == nullptr)
        then->process(out, out, n);
}

void Filter::processType0(float* destination, int n, double base, dsp::Biquad* then)
{
    if (perSampleModulation)
    {
        for (int i = 0; i < n; ++i)
        {
            biquadLadder.setCutoffFast(perSampleCutoff(base, modulationSource[2 * i]));
            work[2 * i] = biquadLadder.processSample(input[2 * i]);
            work[2 * i + 1] = biquadLadder.processSample(input[2 * i + 1]);
        }
        decimator0.processBlock(destination, work, n);
        return;
    }

    if (needsUpdate[0])
    {
        biquadLadder.setCutoff(blockCutoff(base));
        needsUpdate[0] = false;
    }
    // The ladder, the decimator and the step after them in one loop: the decimator's sections and the
    // step are short recursions of their own that run in the shadow of the ladder's long one. The sums are
    // those of one pass after another.
    auto ladderRun = biquadLadder.beginRun();
    auto decimatorRun = decimator0.beginRun();
    const auto loop = [&](auto thenRuns)
    {
        dsp::Biquad::Run thenRun = thenRuns ? then->beginRun() : dsp::Biquad::Run{};
        for (int i = 0; i < n; ++i)
        {
            const float early = dsp::BiquadLadder::step(ladderRun, input[2 * i]);
            const float late = dsp::BiquadLadder::step(ladderRun, input[2 * i + 1]);
            const float y = decltype(decimator0)::step(decimatorRun, early, late);
            destination[i] = thenRuns ? dsp::Biquad::step(thenRun, y, [](float x) { return x; }) : y;
        }
        if (thenRuns)
            then->endRun(thenRun);
    };
    if (then != nullptr)
        loop(std::true_type{});
    else
        loop(std::false_type{});
    biquadLadder.endRun(ladderRun);
    decimator0.endRun(decimatorRun);
}

void Filter::processType1(float* destination, int n, double base)
{
    const int m = 2 * n;
    preEmphasis.process(preEmphasisBuffer, input, m);
    upsampler1.process(work, preEmphasisBuffer, m);
    if (perSampleModulation)
    {
        for (int i = 0; i < n; ++i)
        {
            ladder.setCutoffFast(perSampleCutoff(base, modulationSource[2 * i]));
            ladder.process(work + 4 * i, 4);
        }
    }
    else
    {
        if (needsUpdate[1])
        {
            ladder.setCutoff(blockCutoff(base));
            needsUpdate[1] = false;
        }
        ladder.process(work, 4 * n);
    }
    decimator1a.processBlock(work, work, m);
    deEmphasis.process(work, work, m);
    decimator1b.processBlock(destination, work, n);
}

void Filter::processType2(float* destination, int n, double base, float gainStart, float gainEnd,
                          float dampingStart, float dampingEnd)
{
    const int m = 2 * n;
    upsampler2.process(work, input, m);
    const float radiansPerHz = quarterPi / sampleRate;
    // The two-pole recursion is stable only while c^2 + 2 c D < 4: with heavy damping and a cutoff near the
    // top at rates below 48 kHz, a larger coefficient would leave it ringing at its own Nyquist frequency,
    // held up only by its clamps, with a DC offset and intermodulation leaking out. The heavier of the
    // block's dampings sets the limit.
    const float heaviest = std::max(dampingStart, dampingEnd);
    const float svfCoefficientLimit = 0.99f * (std::sqrt(heaviest * heaviest + 4.0f) - heaviest);
    if (perSampleModulation)
    {
        for (int i = 0; i < n; ++i)
            svfCoefficients[i] =
                std::min(2.0f * std::sin(perSampleCutoff(base, modulationSource[2 * i]) * radiansPerHz),
                         svfCoefficientLimit);
        svfCoefficient = svfCoefficients[n - 1];
    }
    else
    {
        if (needsUpdate[2])
        {
            svfCoefficient = std::min(2.0f * std::sin(blockCutoff(base) * radiansPerHz), svfCoefficientLimit);
            needsUpdate[2] = false;
        }
        dsp::fillBlock(svfCoefficients, n, svfCoefficient);
    }
    if (dampingStart == dampingEnd)
        dsp::fillBlock(svfDampings, n, dampingEnd);
    else
    {
        // Group i ends on its value: the last one on where the glide stands after the block.
        const float step = (dampingEnd - dampingStart) / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            svfDampings[i] = dampingStart + static_cast<float>(i + 1) * step;
    }
    svf->process(work, work, svfCoefficients, svfDampings, n);
    decimator2a.processBlock(work, work, m);
    decimator2b.processBlock(destination, work, n);
    dsp::scaleBlockWithRamp(destination, n, gainStart, gainEnd);
}
