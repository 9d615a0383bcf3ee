/*
 * Turns an analog prototype into the three coefficients the per-sample recursion uses. Each setter
 * stores its value and recomputes at once, so setters work in any order and leave the signal
 * history alone.
 */
#include "FirstOrderFilter.h"

#include <cmath>

namespace dsp
{

void FirstOrderFilter::setPrototype(float numerator0, float numerator1, float denominator0,
                                    float denominator1)
{
    B0 = numerator0;
    B1 = numerator1;
    A0 = denominator0;
    A1 = denominator1;
    updateCoefficients();
}

void FirstOrderFilter::setSampleRate(float rate)
{
    sampleRate = rate;
    updateCoefficients();
}

void FirstOrderFilter::setFrequency(float hz)
{
    frequency = hz;
    updateCoefficients();
}

void FirstOrderFilter::updateCoefficients()
{
    // The corner must lie above 0 and below half the sample rate; at a quarter of it, k is 1.
    const double k = 1.0 / std::tan(3.141592653589793 * frequency / sampleRate);
    const double norm = 1.0 / (A0 + A1 * k);
    b0 = static_cast<float>((B0 + B1 * k) * norm);
    b1 = static_cast<float>((B0 - B1 * k) * norm);
    a1 = static_cast<float>((A0 - A1 * k) * norm);
}

void FirstOrderFilter::reset()
{
    inputHistory = 0.0f;
    outputHistory = 0.0f;
}

} // namespace dsp
