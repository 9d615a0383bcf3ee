/*
 * Shapes audio sample by sample along a scaled arctangent; each call leaves its input and
 * antiderivative for the next, so a channel's samples must arrive in order.
 */
#include "TK_Arctan.h"

#include <cmath>

namespace dsp
{

double TK_Arctan::curveOf(double x)
{
    return std::atan(1.8 * x) * twoOverPi;
}

double TK_Arctan::antiderivativeOf(double x)
{
    // Integration by parts gives x atan(1.8x) - ln(1 + 3.24x^2) / 3.6; 3.24 is 1.8 squared and
    // 0.277776 approximates 1/3.6.
    return (x * std::atan(1.8 * x) - std::log(3.24 * x * x + 1.0) * 0.277776) * twoOverPi;
}

float TK_Arctan::process(float input)
{
    const double x = input;
    const double p = previousInput;
    const double F = antiderivativeOf(x);
    const double y =
        std::fabs(x - p) < tolerance ? curveOf((x + p) * 0.5) : (F - previousAntiderivative) / (x - p);
    previousAntiderivative = F;
    previousInput = x;
    return 1.8f * static_cast<float>(y);
}

void TK_Arctan::processBlock(float* samples, int n)
{
    for (int i = 0; i < n; ++i)
        samples[i] = process(samples[i]);
}

void TK_Arctan::processInterleaved(TK_Arctan& left, TK_Arctan& right, float* samples, int frames)
{
    for (int i = 0; i < frames; ++i, samples += 2)
    {
        samples[0] = left.process(samples[0]);
        samples[1] = right.process(samples[1]);
    }
}

void TK_Arctan::reset()
{
    // F(0) is 0, so the two zeros match as a pair for the next quotient.
    previousInput = 0.0;
    previousAntiderivative = 0.0;
}

} // namespace dsp
