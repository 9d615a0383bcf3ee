/*
 * Distorts the first two channels of a buffer in place, one sub-block of up to 64 samples at a
 * time. Control comes first: queued parameters move the drive ramp, the switch's crossfade share
 * and the tone filters, and then a gate lets silent sub-blocks through untouched. Audible ones are
 * upsampled, shaped and downsampled along one of two equivalent paths, channel after channel or
 * both in lockstep, which share the same filter memories. The flag wasOn carries over from one
 * sub-block to the next and decides whether the filters are emptied and the drive starts from
 * zero.
 */
#include "TK_DistortionStage.h"

#include "PatchManagerOf.h"
#include "dsp/BlockOperations.h"
#include "parameters/ParameterIDs.h"

#include <algorithm>
#include <cmath>

namespace
{
// At or below this summed RMS a sub-block counts as silent and passes untouched.
constexpr double silenceLevel = static_cast<double>(1.0e-5f);
// At 48 kHz this is 240 samples, so a full glide of the drive spans several 64-sample sub-blocks.
constexpr float driveRampSeconds = 0.005f;
} // namespace

// The tone filter starts with pass-through coefficients (1, 0, 1, 0), which gives later updates an
// object to write into.
TK_DistortionStage::TK_DistortionStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                       qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , drive(units, 1, 1, XModParameterType::Additive)
    , tone(units, 1, 1, XModParameterType::Additive)
    , toneCoefficients(new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 1.0f, 0.0f))
{
    using namespace ParamIDs;
    initialiseParameter(state, nullptr, DistState);
    initialiseParameter(type, nullptr, DistortionType);
    initialiseXModParameter(
        tone, [this](float v) { updateTone(v); }, DistTone, 1);
    // The ramp is set up before the callback that writes to it is registered.
    driveRamp.rampTime = driveRampSeconds;
    driveRamp.target = 0.0f;
    driveRamp.current = 0.0;
    driveRamp.step = 0.0;
    initialiseXModParameter(
        drive, [this](float v) { driveRamp.setTarget(0.2f * v); }, DistGain, 1);
    wetShare.rampTime = switchSeconds;
    // The share starts where the switch already stands, so a stage built with the switch on does
    // not fade in.
    wetShare.target = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    wetShare.jumpToTarget();

    // Ready to run at the construction rate until the processor prepares it.
    prepareDistortion(rate);
}

TK_DistortionStage::~TK_DistortionStage() = default;

// Sets rates and empties the shelves, tone filter, resamplers and working arrays, but leaves the
// curve's memory, the ramps' values and wasOn alone; startAfresh deals with those itself.
void TK_DistortionStage::prepareDistortion(double newSampleRate)
{
    const auto rate = static_cast<float>(newSampleRate);
    setSampleRate(rate);
    driveRamp.setSampleRate(rate);
    wetShare.setSampleRate(rate);

    // The low shelf is fixed here, while updateTone moves the high one. Its post gain is 1.5 above
    // its pre gain, the same difference updateTone keeps for the high shelf.
    lowShelf.prepare(rate);
    lowShelf.setPreFrequency(100.0f);
    lowShelf.setPostFrequency(300.0f);
    lowShelf.setPreGain(6.0f);
    lowShelf.setPostGain(7.5f);
    highShelf.prepare(rate);

    for (auto& toneState : toneStates)
        toneState.fill(0.0f);
    // The tone corner is a frequency at the stage's rate: a new rate needs new coefficients.
    setToneCoefficients(toneValue);

    for (auto& oversampler : oversamplers)
        oversampler.prepare(oversamplingFactor, newSampleRate);
    for (auto& channel : inputScratch)
        channel.fill(0.0f);
    for (auto& channel : oversampled)
        channel.fill(0.0f);
}

// The parameters jump to their present values first, so that the preparation and the ramps below
// work from those and not from values still on their way.
void TK_DistortionStage::startAfresh()
{
    jumpToParameterValues();
    startModulatorsAfresh();
    prepareDistortion(static_cast<double>(getSampleRate()));
    for (auto& shaper : shapers)
        shaper.reset();
    // Setting the ramp's own target again after zeroing its value makes it glide up from 0 instead
    // of keeping the old slope.
    driveRamp.current = 0.0;
    driveRamp.setTarget(driveRamp.target);
    wetShare.target = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    wetShare.jumpToTarget();
    // With this false, the next audible sub-block empties the filters and starts its drive curve
    // at 0.
    wasOn = false;
}

// Only signal memories go. The ramps, the tone value and wasOn stay, because processSubBlock calls
// this after it has already read the ramps for the current sub-block.
void TK_DistortionStage::clearSignalState()
{
    for (auto& oversampler : oversamplers)
        oversampler.reset();
    for (auto& shaper : shapers)
        shaper.reset();
    for (auto& toneState : toneStates)
        toneState.fill(0.0f);
    lowShelf.clearState();
    highShelf.clearState();
}

// Takes the exponent and not the setting: 0 or 1 is raised to 2 and 5 is lowered to 4, so the
// reported factor stays between 4 and 16.
void TK_DistortionStage::setOversamplerExponent(int exponent) noexcept
{
    oversamplerExponent = juce::jlimit(2, 2 + maxOversamplingSetting, exponent);
}

// A value of 10 gives x = 0.56, hence a high-shelf frequency of 3240, a pre gain of 24.72 and a
// post gain of 26.22. The value is kept so that prepareDistortion can work out the tone
// coefficients again at a new rate.
void TK_DistortionStage::updateTone(float value)
{
    toneValue = value;
    const float x = 0.056f * value;
    highShelf.setFrequencies(1000.0f + 4000.0f * x);
    highShelf.setPreGain(18.0f + 12.0f * x);
    highShelf.setPostGain(18.0f + 12.0f * x + 1.5f);
    setToneCoefficients(value);
}

void TK_DistortionStage::setToneCoefficients(float value)
{
    const float x = 0.056f * value;
    *toneCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass(
        getSampleRate(), 150.0f + 39700.0f * x);
}

// A call for 150 samples runs as pieces of 64, 64 and 22. Parameters, ramps and the silence gate
// are handled anew for each piece.
void TK_DistortionStage::processDistortionBlock(int startSample, int numSamples,
                                                juce::AudioBuffer<float>& buffer)
{
    // The processor's sub-blocks fit the working arrays; a longer call is processed in pieces.
    while (numSamples > 0)
    {
        const int n = std::min(numSamples, maxSubBlock);
        processSubBlock(startSample, n, buffer);
        startSample += n;
        numSamples -= n;
    }
}

// All tests come before the first change, so a false return leaves the stage as it was and the
// caller can still process the block normally.
bool TK_DistortionStage::passQuietBlock(int numSamples, int lastSubBlock, bool inputQuiet)
{
    if (numSamples <= 0 || hasQueuedParameters() || driveRamp.isRamping() || wetShare.isRamping() ||
        !state.isSettled())
        return false;
    // A quiet input lies far below the gate's level, so every sub-block would find it silent.
    const bool on = state.getNextValue() != 0.0f;
    // A switch position that differs from the share's target means a crossfade has yet to begin.
    // When on, two channels at 1e-8 sum to an RMS of at most 2e-8, against a gate of 1e-5; when
    // off, the input does not matter because it is never read.
    if (on != (wetShare.target != 0.0f) || (on && !inputQuiet))
        return false;
    passEmptySubBlocks(numSamples, lastSubBlock);
    stopAllModulators();
    // Matches the two early exits of processSubBlock: false when off, true when on but silent.
    wasOn = on;
    return true;
}

// The channels' RMS values are added, not averaged: 6e-6 in both gives 1.2e-5 and opens the gate,
// while 6e-6 in one alone does not.
double TK_DistortionStage::gateLevel(const juce::AudioBuffer<float>& buffer, int channels, int startSample,
                                     int n)
{
    if (n < 1 || buffer.hasBeenCleared())
        return 0.0;
    double level = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer(ch, startSample);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += static_cast<double>(x[i]) * static_cast<double>(x[i]);
        level += std::sqrt(sum / n);
    }
    return level;
}

void TK_DistortionStage::processSubBlock(int startSample, int n, juce::AudioBuffer<float>& buffer)
{
    // This comes first because the drive and tone callbacks change the ramp and the coefficients
    // used below.
    processQueuedParameters(n);

    // The ramp is read on both sides of the advance to get the sub-block's first and last drive.
    // It moves on even if the stage turns out to be off or the input silent, so the drive keeps
    // time.
    const float s0 = driveRamp.getCurrent();
    driveRamp.advance(n);
    const float s1 = driveRamp.getCurrent();

    // The switch fades between the dry and the distorted signal; off and faded out, nothing runs.
    const float share = state.getNextValue() != 0.0f ? 1.0f : 0.0f;
    // Retargeted only when the switch changes, so a fade under way keeps its slope.
    if (share != wetShare.target)
        wetShare.setTarget(share);
    const float g0 = wetShare.getCurrent();
    wetShare.advance(n);
    const float g1 = wetShare.getCurrent();
    // Both ends must be zero: the first sub-block of a fade-in has only g0 at zero and the last of
    // a fade-out only g1, and both still need processing.
    if (g0 == 0.0f && g1 == 0.0f)
    {
        stopAllModulators();
        wasOn = false;
        return;
    }

    const int channels = std::min(buffer.getNumChannels(), numChannels);
    if (channels == 0 || startSample < 0 || startSample + n > buffer.getNumSamples())
        return;

    if (gateLevel(buffer, channels, startSample, n) <= silenceLevel)
    {
        // Filter memories stand still through silence and the stage counts as on, so the next
        // audible sub-block carries on without emptying them.
        stopAllModulators();
        wasOn = true;
        return;
    }

    markXModParametersForUpdate();
    if (!wasOn)
        clearSignalState();
    // Processing overwrites the buffer, so the dry signal is copied beforehand; at a steady full
    // share the copy and the final crossfade are both skipped.
    const bool fading = g0 != 1.0f || g1 != 1.0f;
    if (fading)
        for (int ch = 0; ch < channels; ++ch)
            std::copy_n(buffer.getReadPointer(ch, startSample), n, dry[static_cast<std::size_t>(ch)].begin());

    const int m = oversamplingFactor * n;
    // Coming from rest, the curve covers the whole way from 0 to s1 within this one sub-block,
    // whatever the ramp held before.
    const float from = wasOn ? s0 : 0.0f;
    if (from == s1)
    {
        std::fill(driveCurve.begin(), driveCurve.begin() + m, s1);
    }
    else
    {
        // Dividing by m stops the curve one step short of s1, which is where the next sub-block
        // begins, so no value is repeated. From 0 to 0.2 over 256 samples the step is 0.00078125
        // and the last value 0.19921875.
        const float step = (s1 - from) / static_cast<float>(m);
        for (int i = 0; i < m; ++i)
            driveCurve[static_cast<std::size_t>(i)] = from + static_cast<float>(i) * step;
    }

    // Both channels in one pass need the shelves' coefficients to stay put through the block, as they do in
    // the channel-by-channel code only while no glide moves.
    if (lockstep && channels == numChannels && lowShelf.isSteady() && highShelf.isSteady())
        processChannelsTogether(startSample, n, buffer);
    else
        processChannelsApart(startSample, n, channels, buffer);

    if (fading)
        for (int ch = 0; ch < channels; ++ch)
        {
            float* y = buffer.getWritePointer(ch, startSample);
            dsp::crossfadeBlocks(y, dry[static_cast<std::size_t>(ch)].data(), y, n, g0, g1);
        }
    wasOn = true;
}

// Takes one or two channels and finishes each stage of the chain for all of them before starting
// the next.
void TK_DistortionStage::processChannelsApart(int startSample, int n, int channels,
                                              juce::AudioBuffer<float>& buffer)
{
    const int m = oversamplingFactor * n;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& scratch = inputScratch[static_cast<std::size_t>(ch)];
        std::copy_n(buffer.getReadPointer(ch, startSample), n, scratch.begin());
        oversamplers[static_cast<std::size_t>(ch)].upsample(
            scratch.data(), oversampled[static_cast<std::size_t>(ch)].data(), n);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = oversampled[static_cast<std::size_t>(ch)].data();
        lowShelf.processPre(x, ch, m);
        highShelf.processPre(x, ch, m);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = oversampled[static_cast<std::size_t>(ch)].data();
        for (int i = 0; i < m; ++i)
        {
            // A drive of 0.1 gives 1 + 5.9 = 6.9, and 2.76 after the factor 0.4. The lockstep path
            // repeats this arithmetic, including the product in double precision, so a change to
            // one must be made in the other to keep their outputs equal.
            const float driven = (1.0f + 59.0f * driveCurve[static_cast<std::size_t>(i)]) * x[i];
            x[i] = static_cast<float>(0.4 * static_cast<double>(driven));
        }
        shapers[static_cast<std::size_t>(ch)].processBlock(x, m);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = oversampled[static_cast<std::size_t>(ch)].data();
        lowShelf.processPost(x, ch, m);
        highShelf.processPost(x, ch, m);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = oversampled[static_cast<std::size_t>(ch)].data();
        dsp::iir::firstOrderBlock(toneCoefficients->getRawCoefficients(),
                                  toneStates[static_cast<std::size_t>(ch)].data(), x, m);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = oversampled[static_cast<std::size_t>(ch)].data();
        // The call filters in place at the high rate; the loop below then does the actual thinning
        // by taking samples 0, 4, 8 and so on.
        oversamplers[static_cast<std::size_t>(ch)].downsample(x, m);
        float* out = buffer.getWritePointer(ch, startSample);
        for (int i = 0; i < n; ++i)
            out[i] = x[i * oversamplingFactor];
    }
}

// Needs exactly two channels and steady shelves, which the caller checks. It makes three passes
// over the interleaved array: upsampling with the pre shelves, drive with the curve, then post
// shelves, tone and downsampling.
void TK_DistortionStage::processChannelsTogether(int startSample, int n, juce::AudioBuffer<float>& buffer)
{
    // The same operations per channel as processChannelsApart, sample by sample through each chain of
    // recursive filters with the channels in the two lanes: the recursions are chains of dependent
    // operations, and running several filters and both channels at once lets the processor overlap them.
    using dsp::FloatPair;
    constexpr auto factor = static_cast<std::size_t>(oversamplingFactor);
    const auto count = static_cast<std::size_t>(n);
    jassert(oversamplers[0].getFactor() == oversamplingFactor);

    const float* in0 = buffer.getReadPointer(0, startSample);
    const float* in1 = buffer.getReadPointer(1, startSample);
    {
        dsp::SvfOversampler::Pair up(oversamplers[0], oversamplers[1],
                                     dsp::SvfOversampler::Pair::Direction::up);
        dsp::EmphasisShelf::Pair lowPre(lowShelf, false);
        dsp::EmphasisShelf::Pair highPre(highShelf, false);
        const auto gain = FloatPair::both(static_cast<float>(oversamplingFactor));
        const auto zero = FloatPair::both(0.0f);
        float* y = interleaved.data();
        for (std::size_t j = 0; j < count; ++j)
        {
            // Upsampling inserts three zeros after each input sample, and the gain of 4 makes up
            // for the level they take away: 0.5 becomes 2, 0, 0, 0, whose mean is again 0.5.
            const auto x = gain * FloatPair::of(in0[j], in1[j]);
            for (std::size_t k = 0; k < factor; ++k, y += numChannels)
                highPre.step(lowPre.step(up.step(k == 0 ? x : zero))).store(y);
        }
        // Hands the lanes' memories back to the filter objects, so the next sub-block continues
        // from them whichever path it takes.
        up.store();
        lowPre.store();
        highPre.store();
    }

    float* y = interleaved.data();
    for (std::size_t i = 0; i < count * factor; ++i, y += numChannels)
    {
        const float boost = 1.0f + 59.0f * driveCurve[i];
        for (std::size_t ch = 0; ch < numChannels; ++ch)
        {
            const float driven = boost * y[ch];
            y[ch] = static_cast<float>(0.4 * static_cast<double>(driven));
        }
    }
    dsp::TK_Arctan::processInterleaved(shapers[0], shapers[1], interleaved.data(), n * oversamplingFactor);

    float* out0 = buffer.getWritePointer(0, startSample);
    float* out1 = buffer.getWritePointer(1, startSample);
    dsp::EmphasisShelf::Pair lowPost(lowShelf, true);
    dsp::EmphasisShelf::Pair highPost(highShelf, true);
    dsp::iir::PairFilter<1> toneLanes(toneCoefficients->getRawCoefficients(), toneStates[0].data(),
                                      toneStates[1].data());
    dsp::SvfOversampler::Pair down(oversamplers[0], oversamplers[1],
                                   dsp::SvfOversampler::Pair::Direction::down);
    y = interleaved.data();
    for (std::size_t j = 0; j < count; ++j)
    {
        for (std::size_t k = 0; k < factor; ++k, y += numChannels)
        {
            // Read from the inside out: low shelf, high shelf, tone, resampling filter. All four
            // samples of a group go through although one is kept, since the recursive filters must
            // advance at the high rate.
            const auto v = down.step(toneLanes.step(highPost.step(lowPost.step(FloatPair::load(y)))));
            // Downsampling keeps every factor-th sample, the first of each group.
            if (k == 0)
            {
                out0[j] = v.left();
                out1[j] = v.right();
            }
        }
    }
    down.store();
    lowPost.store();
    highPost.store();
    toneLanes.store();
}
