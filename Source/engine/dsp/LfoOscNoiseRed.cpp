/*
 * Counts samples and sends one scaled random draw per 256 of them through two cascaded low-passes,
 * holding the output in between. Rate and period changes refresh the filter without disturbing its
 * state.
 */
#include "LfoOscNoiseRed.h"

#include "LfoOscMath.h"

namespace dsp
{

LfoOscNoiseRed::LfoOscNoiseRed()
{
    filter.update(sampleRate, period);
    reset();
}

void LfoOscNoiseRed::setSampleRate(float rate)
{
    LfoOscPhasor::setSampleRate(rate);
    // Must follow the base call, which stores the rate read here.
    filter.update(sampleRate, period);
}

void LfoOscNoiseRed::setPeriod(float seconds)
{
    LfoOscPhasor::setPeriod(seconds);
    filter.update(sampleRate, period);
}

void LfoOscNoiseRed::advance(int numSamples)
{
    advancePhase(numSamples);
    stepCounter += numSamples;
    while (stepCounter >= LfoNoiseFilter::samplesPerStep)
    {
        // Leftovers carry over: 300 samples from zero give one step and leave 44.
        stepCounter -= LfoNoiseFilter::samplesPerStep;
        seed = lfomath::nextRandom(seed);
        const float d = static_cast<float>(seed - lfomath::randomCentre) * filter.scale;
        y1 += (d - y1) * filter.coefficient;
        y2 += (y1 - y2) * filter.coefficient;
    }
}

void LfoOscNoiseRed::reset()
{
    seed = 1;
    y1 = 0.0f;
    y2 = 0.0f;
    stepCounter = 0;
}

} // namespace dsp
