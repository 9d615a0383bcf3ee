/*
 * Smooths centred random draws with a one-pole filter, one draw per samplesPerStep samples.
 * Leftover samples wait in stepCounter, so how a stretch is split into advance calls does not
 * alter the result. The phase advances too, but the value ignores it.
 */
#include "LfoOscNoiseBrown.h"

#include "LfoOscMath.h"

namespace dsp
{

LfoOscNoiseBrown::LfoOscNoiseBrown()
{
    filter.update(sampleRate, period);
}

void LfoOscNoiseBrown::setSampleRate(float rate)
{
    LfoOscPhasor::setSampleRate(rate);
    filter.update(sampleRate, period);
}

void LfoOscNoiseBrown::setPeriod(float seconds)
{
    LfoOscPhasor::setPeriod(seconds);
    filter.update(sampleRate, period);
}

void LfoOscNoiseBrown::advance(int numSamples)
{
    advancePhase(numSamples);
    stepCounter += numSamples;
    while (stepCounter >= LfoNoiseFilter::samplesPerStep)
    {
        stepCounter -= LfoNoiseFilter::samplesPerStep;
        seed = lfomath::nextRandom(seed);
        const float d = static_cast<float>(seed - lfomath::randomCentre) * filter.scale;
        y += (d - y) * filter.coefficient;
    }
}

void LfoOscNoiseBrown::reset()
{
    // Going back to the same seed makes the sequence repeat after each reset.
    seed = 1;
    y = 0.0f;
    stepCounter = 0;
}

} // namespace dsp
