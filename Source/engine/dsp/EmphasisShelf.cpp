/*
 * Filters samples in place through two shelves that differ in their state, their targets and the
 * sign put on their gain. Setters do no filter work: they store a target and mark the smoother,
 * and the next processing call on that side works the change into the coefficients until the glide
 * ends. Each channel keeps its own two state values but shares the side's coefficients, so the
 * channel processed first carries the glide and the other starts from what it left.
 */
#include "EmphasisShelf.h"

#include <cmath>

namespace dsp
{

namespace
{
// Target, current value and last target all agree, so there is no distance to glide at the outset.
void startAt(LinearValueSmoother& smoother, float value)
{
    smoother.target.store(value);
    smoother.current = smoother.lastTarget = value;
    smoother.markChanged();
}
} // namespace

EmphasisShelf::EmphasisShelf(Kind shelfKind)
    : kind(shelfKind)
{
    for (auto* side : {&pre, &post})
    {
        startAt(side->gain, 6.0f);
        startAt(side->frequency, 150.0f);
        side->gain.rampTime = side->frequency.rampTime = rampSeconds;
        // Second-order storage from the start: every later set of coefficients is written into this object
        // in place.
        side->coefficients = juce::dsp::IIR::Coefficients<float>::Ptr(
            new juce::dsp::IIR::Coefficients<float>(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f));
    }
    // Has to follow the loop, because the coefficients are written through the pointers made
    // there.
    prepare(sampleRate);
}

void EmphasisShelf::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    prepareSide(pre, 1.0f);
    prepareSide(post, -1.0f);
}

void EmphasisShelf::clearState()
{
    for (auto* side : {&pre, &post})
        for (auto& state : side->states)
            state.fill(0.0f);
}

void EmphasisShelf::prepareSide(Side& side, float gainSign)
{
    for (auto& state : side.states)
        state.fill(0.0f);
    for (auto* smoother : {&side.gain, &side.frequency})
    {
        smoother->rampTime = rampSeconds;
        smoother->setSampleRate(sampleRate);
        smoother->resetToTarget();
        smoother->markChanged();
    }
    updateCoefficients(side, gainSign);
}

void EmphasisShelf::setTarget(LinearValueSmoother& smoother, float value)
{
    // An unchanged target leaves the smoother unmarked, so repeating a value does not push a
    // resting side back to per-sample coefficients.
    if (smoother.target.load() == value)
        return;
    smoother.target.store(value);
    smoother.markChanged();
}

void EmphasisShelf::setFrequencies(float hz)
{
    setPreFrequency(hz);
    setPostFrequency(hz + 200.0f);
}

void EmphasisShelf::setPreFrequency(float hz)
{
    setTarget(pre.frequency, hz);
}

void EmphasisShelf::setPostFrequency(float hz)
{
    setTarget(post.frequency, hz);
}

void EmphasisShelf::setPreGain(float dB)
{
    setTarget(pre.gain, dB);
}

void EmphasisShelf::setPostGain(float dB)
{
    setTarget(post.gain, dB);
}

void EmphasisShelf::updateCoefficients(Side& side, float gainSign)
{
    // Each call takes one step of both smoothers, so it may run only once per sample. The sign
    // comes after the smoothing: a stored post gain of 6 becomes -6 dB, a factor of about 0.501.
    const float dB = gainSign * side.gain.next();
    const float factor = dB <= -100.0f ? 0.0f : std::pow(10.0f, dB / 20.0f);
    const float hz = side.frequency.next();
    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    *side.coefficients = kind == Kind::lowShelf ? Maker::makeLowShelf(sampleRate, hz, q, factor)
                                                : Maker::makeHighShelf(sampleRate, hz, q, factor);
}

bool EmphasisShelf::isMoving(const Side& side)
{
    return side.gain.hasChange() || side.gain.stepsLeft > 0 || side.frequency.hasChange() ||
           side.frequency.stepsLeft > 0;
}

void EmphasisShelf::process(Side& side, float gainSign, float* samples, int channel, int count)
{
    float* state = side.states[static_cast<std::size_t>(channel)].data();
    int i = 0;
    // While a glide moves, new coefficients for every sample; once it has arrived (nothing sets a target
    // during a block) the rest of the block runs as one block.
    for (; i < count && isMoving(side); ++i)
    {
        updateCoefficients(side, gainSign);
        samples[i] = iir::secondOrderSample(side.coefficients->getRawCoefficients(), state, samples[i]);
    }
    // If a glide ends after 5 samples of a 64-sample block, i is 5 and the other 59 run here with
    // fixed coefficients.
    if (i < count)
        iir::secondOrderBlock(side.coefficients->getRawCoefficients(), state, samples + i, count - i);
}

EmphasisShelf::Pair::Pair(EmphasisShelf& shelf, bool postSide) noexcept
    : iir::PairFilter<2>((postSide ? shelf.post : shelf.pre).coefficients->getRawCoefficients(),
                         (postSide ? shelf.post : shelf.pre).states[0].data(),
                         (postSide ? shelf.post : shelf.pre).states[1].data())
{
    // Nothing in this class advances the smoothers, so a pending change must first be worked off
    // by process. jassert tests this in debug builds only.
    jassert(shelf.isSteady());
}

void EmphasisShelf::processPre(float* samples, int channel, int count)
{
    process(pre, 1.0f, samples, channel, count);
}

void EmphasisShelf::processPost(float* samples, int channel, int count)
{
    process(post, -1.0f, samples, channel, count);
}

} // namespace dsp
