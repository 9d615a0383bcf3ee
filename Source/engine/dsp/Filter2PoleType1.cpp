/*
 * Runs a saturating two-integrator filter one sample at a time, with cutoff and damping ramped
 * across each group of four. Every sample depends on the band-pass value and clip excess left by
 * the one before, so the update order inside the loop is part of the sound. The decibel setters
 * keep raw weights and gain apart and pass their product to the virtual mix setter.
 */
#include "Filter2PoleType1.h"

#include <cmath>
#include <new>

namespace dsp
{

namespace
{
// The integrators rest here, so lp and bp are 0 at rest while the clip limits sit
// asymmetrically around them.
constexpr float restingState = 0.52800006f;
constexpr float stateLimit = 1.7737601f;

inline float clampTo(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
} // namespace

void IFilter2PoleType1::setInputGainDb(float db)
{
    setInputGain(std::pow(10.0f, db / 20.0f));
}

void IFilter2PoleType1::setOutputGainDb(float db)
{
    outputGainDb = db;
    applyOutputMix();
}

void IFilter2PoleType1::setOutputMixRaw(float lowPass, float bandPass, float highPass)
{
    rawLowPass = lowPass;
    rawBandPass = bandPass;
    rawHighPass = highPass;
    applyOutputMix();
}

// Starting from the raw weights each time keeps successive gain changes from multiplying up.
void IFilter2PoleType1::applyOutputMix()
{
    const float g = std::pow(10.0f, outputGainDb / 20.0f);
    setOutputMix(g * rawLowPass, g * rawBandPass, g * rawHighPass);
}

void Filter2PoleType1::process(const float* in, float* out, const float* cutoff, const float* damping,
                               int numGroups)
{
    for (int group = 0; group < numGroups; ++group)
    {
        const float oldCoefficient = coefficient;
        const float oldDamping = dampingValue;
        // Going from 0.1 to 0.5 gives a step of 0.1, so the four samples use 0.2, 0.3, 0.4 and
        // 0.5.
        const float coefficientStep = (cutoff[group] - oldCoefficient) * 0.25f;
        const float dampingStep = (damping[group] - oldDamping) * 0.25f;
        for (int j = 1; j <= 4; ++j)
        {
            const float c = oldCoefficient + static_cast<float>(j) * coefficientStep;
            const float d = oldDamping + static_cast<float>(j) * dampingStep;
            const int index = 4 * group + j - 1;
            const float x = in[index] * inputGain;

            const float over = bp - excess;
            // Zero while over stays within 0.28 of zero; beyond that only the surplus counts, so
            // 0.5 gives 0.182 * 0.22, about 0.04.
            const float q = 0.182f * (over - clampTo(over, -0.28f, 0.28f));

            // Takes bp from the preceding sample, whereas s2 below takes the hp just computed.
            s1 = clampTo(s1 + c * bp, -stateLimit, stateLimit);
            // With the state limit and the offset, lp stays between -1.8182 and about 1.2458.
            lp = std::fmax(s1 - restingState, -1.8182f);

            const float u = x - q - (bp - 1.25f * q) * d - lp;
            hp = clampTo(u, -1.72876f, 1.72876f);
            // Zero unless hp was clipped; u = 2 leaves about -0.271 for the next sample.
            excess = hp - u;

            s2 = clampTo(s2 + c * hp, -stateLimit, stateLimit);
            bp = std::fmax(s2 - restingState, -1.72332f);

            out[index] = lp * mixLowPass + bp * mixBandPass + hp * mixHighPass;
        }
        coefficient = cutoff[group];
        dampingValue = damping[group];
    }
}

void Filter2PoleType1::reset()
{
    // States at the offset make lp and bp zero. The coefficient starts at 0, so the first group
    // after a reset ramps up from there; gain and mix are kept.
    s1 = s2 = restingState;
    coefficient = dampingValue = 0.0f;
    lp = bp = hp = excess = 0.0f;
}

void Filter2PoleType1::setOutputMix(float lowPass, float bandPass, float highPass)
{
    mixLowPass = lowPass;
    mixBandPass = bandPass;
    mixHighPass = highPass;
}

void Filter2PoleType1Bypass::process(const float* in, float* out, const float*, const float*, int numGroups)
{
    for (int i = 0; i < 4 * numGroups; ++i)
        out[i] = in[i];
}

// The caller owns the result and frees it with release().
IFilter2PoleType1* createFilter2PoleType1(int type)
{
    if (type == 2)
        return new (std::nothrow) Filter2PoleType1Bypass();
    return new (std::nothrow) Filter2PoleType1();
}

} // namespace dsp
