/*
 * Runs a second-order filter whose analogue prototype becomes digital coefficients through the
 * bilinear transform. The prototype must be set before either update call, and a change of
 * frequency or sample rate takes effect only at the next one. Past inputs and outputs carry over
 * between processing calls until reset.
 */
#include "Biquad.h"

#include "FastMath.h"

#include <cmath>

namespace dsp
{

namespace
{
constexpr double biquadPi = 3.141592653589793;
}

void Biquad::setPrototype(float numerator0, float numerator1, float numerator2, float denominator0,
                          float denominator1, float denominator2)
{
    B0 = numerator0;
    B1 = numerator1;
    B2 = numerator2;
    A0 = denominator0;
    A1 = denominator1;
    A2 = denominator2;
}

void Biquad::computeFromCotangent(double k)
{
    // Substitutes s = k(1 - z^-1)/(1 + z^-1) and scales the denominator's leading term to 1. With
    // prototype 1/(1 + s) and k = 1, b0, b1, b2 become 0.5, 1, 0.5 and a1, a2 become 1, 0.
    const double kk = k * k;
    const double norm = 1.0 / (A0 + A2 * kk + A1 * k);
    b0 = static_cast<float>((B0 + B2 * kk + B1 * k) * norm);
    b1 = static_cast<float>(2.0 * (B0 - B2 * kk) * norm);
    b2 = static_cast<float>((B0 + B2 * kk - B1 * k) * norm);
    a1 = static_cast<float>(2.0 * (A0 - A2 * kk) * norm);
    a2 = static_cast<float>((A0 + A2 * kk - A1 * k) * norm);
    valid = 1;
}

void Biquad::updateCoefficients()
{
    computeFromCotangent(getCotangent());
}

double Biquad::getCotangent() const
{
    // This k puts the prototype's unit frequency exactly at the set frequency; at a quarter of the
    // sample rate it is 1.
    return 1.0 / std::tan(biquadPi * frequency / sampleRate);
}

void Biquad::updateCoefficientsFast()
{
    const float u = frequency * 3.14159265f / sampleRate;
    computeFromCotangent(1.0 / static_cast<double>(fastTan(u)));
}

inline float Biquad::filterSample(float x)
{
    const int older = newest ^ 1;
    return b0 * x + b1 * inputHistory[newest] + b2 * inputHistory[older] - a1 * outputHistory[newest] -
           a2 * outputHistory[older];
}

inline void Biquad::pushHistory(float x, float y)
{
    // The older slot becomes the newest: the pair ping-pongs instead of shifting.
    newest ^= 1;
    inputHistory[newest] = x;
    outputHistory[newest] = y;
}

template <typename Shape> void Biquad::processWith(float* out, const float* in, int n, Shape shape)
{
    // The state lives in locals for the loop: the output pointer could otherwise alias it, and every
    // sample would store and reload it. The sum is filterSample's, in the same order.
    Run run = beginRun();
    for (int i = 0; i < n; ++i)
        out[i] = step(run, in[i], shape);
    endRun(run);
}

void Biquad::process(float* out, const float* in, int n)
{
    processWith(out, in, n, [](float y) { return y; });
}

float Biquad::processSampleSoftClip(float x, float limit)
{
    // The clipped value enters the history, so the feedback works on limited output.
    const float y = softClip(filterSample(x), softClipInverseScale(limit));
    pushHistory(x, y);
    return y;
}

void Biquad::processSoftClip(float* out, const float* in, int n, float limit)
{
    const float inverseScale = softClipInverseScale(limit);
    processWith(out, in, n, [inverseScale](float y) { return softClip(y, inverseScale); });
}

void Biquad::reset()
{
    // Coefficients stay, and newest may too, since both slots are now equal.
    inputHistory[0] = inputHistory[1] = 0.0f;
    outputHistory[0] = outputHistory[1] = 0.0f;
}

float Biquad::prewarpRatio(float x) const
{
    // Gives x's place on the prototype's frequency axis: at 48000 Hz with frequency 12000, x =
    // 6000 yields about 0.414, not 0.5.
    return static_cast<float>(std::tan(biquadPi * x / sampleRate) /
                              std::tan(biquadPi * frequency / sampleRate));
}

} // namespace dsp
