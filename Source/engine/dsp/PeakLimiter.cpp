/*
 * Turns the limiter's times into per-sample coefficients and a hold length in samples whenever the
 * rate or a time changes, so that processSample needs no exponentials.
 */
#include "PeakLimiter.h"

#include <cmath>

namespace dsp
{

namespace
{
float smoothingCoefficient(float rate, float seconds)
{
    const float samples = rate * seconds;
    // Under one sample the level jumps straight to its input, and zero never reaches the division
    // below.
    if (samples < 1.0f)
        return 1.0f;
    // For example, 0.005 s at 44100 Hz is 220.5 samples, giving about 0.0045.
    return 1.0f - std::exp(-1.0f / samples);
}
} // namespace

PeakLimiter::PeakLimiter()
{
    updateCoefficients();
}

void PeakLimiter::setSampleRate(float rate)
{
    sampleRate = rate;
    updateCoefficients();
}

void PeakLimiter::setTimes(float attackSeconds, float holdSeconds, float releaseSeconds)
{
    attackTime = attackSeconds;
    holdTime = holdSeconds;
    releaseTime = releaseSeconds;
    updateCoefficients();
}

void PeakLimiter::updateCoefficients()
{
    attackCoefficient = smoothingCoefficient(sampleRate, attackTime);
    releaseCoefficient = smoothingCoefficient(sampleRate, releaseTime);
    holdLength = static_cast<int>(std::floor(sampleRate * holdTime + 0.5f));
}

void PeakLimiter::reset()
{
    level = 0.0f;
    holdCounter = holdLength;
}

} // namespace dsp
