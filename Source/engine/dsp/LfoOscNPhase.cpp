/*
 * Adds a stepped offset to a slow sine. Two counters advance together: phase covers one cycle in N
 * periods, while stepCounter's whole part picks one of N equally spaced offsets. Rate, period and
 * parameter changes recompute both increments but keep both positions.
 */
#include "LfoOscNPhase.h"

#include "FastMath.h"
#include "LfoOscMath.h"

#include <cmath>

namespace dsp
{

void LfoOscNPhase::setSampleRate(float rate)
{
    sampleRate = rate;
    updateNPhase();
}

void LfoOscNPhase::setPeriod(float seconds)
{
    period = seconds;
    updateNPhase();
}

void LfoOscNPhase::setPhase(double newPhase)
{
    phase = newPhase;
    stepCounter = static_cast<double>(stepRate) * newPhase * numPhases;
}

void LfoOscNPhase::setParameter(int index, float value)
{
    if (!hasParameter(index))
        return;
    if (index == 0)
        p0 = value;
    else
        p1 = value;
    updateNPhase();
}

void LfoOscNPhase::updateNPhase()
{
    stepRate = fastPow2(8.0f * p0);
    // Adding 0.5 before the floor rounds to nearest: p1 = 0.6 gives 5.6, hence 6.
    numPhases = floorToInt(6.0f * p1 + 2.0f + 0.5f);
    reciprocalN = 1.0f / static_cast<float>(numPhases);
    increment = 1.0 / (static_cast<double>(numPhases) * period * sampleRate);
    stepIncrement = stepRate / (static_cast<double>(period) * sampleRate);
}

void LfoOscNPhase::advance(int numSamples)
{
    phase += numSamples * increment;
    if (phase >= 1.0)
        phase -= std::floor(phase);
    stepCounter += numSamples * stepIncrement;
    // N steps make a full cycle of offset, so wrapping at N is inaudible in the value: with N = 4,
    // 4.5 becomes 0.5.
    if (stepCounter >= numPhases)
        stepCounter = std::fmod(stepCounter, static_cast<double>(numPhases));
}

float LfoOscNPhase::getValue() const
{
    double y = phase + std::floor(stepCounter) * reciprocalN;
    if (y >= 1.0)
        y -= 1.0;
    return lfomath::cubicSine(y);
}

} // namespace dsp
