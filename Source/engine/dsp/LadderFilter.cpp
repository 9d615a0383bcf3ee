#include "LadderFilter.h"

#include "FastMath.h"

#include <cmath>

namespace dsp
{

namespace
{
// Not "pi": in a unity batch this file can meet the half-band design's constant of that name.
constexpr double ladderPi = 3.141592653589793;

// The feedback term's value at rest (e = 1/8): subtracting it keeps a silent ladder silent.
constexpr float restingFeedback = 71.0f / 512.0f;

inline float clampUnit(float x)
{
    return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}

// Above 1 in magnitude a state bends back by half the square of its excess.
inline float softLimit(float s)
{
    const float c = s - clampUnit(s);
    return s - 0.5f * std::fabs(c) * c;
}
} // namespace

LadderFilter::LadderFilter()
{
    // Coefficients for the default corner until the owner sets its rate and cutoff.
    const float savedRate = rate;
    rate = 44100.0f;
    setCutoff(cutoff);
    rate = savedRate;
    outputGain = outputGainTarget;
}

void LadderFilter::setSampleRate(float newRate)
{
    rate = newRate;
    smoothing = 1378.125f / newRate;
}

void LadderFilter::setFeedbackAndGain(float tau, float feedbackScale)
{
    k = resonance * feedbackScale / (((8.0f * tau + 5.0f) * tau + 6.0f) * tau + 2.0f);
    const float d = tau - 0.25f;
    outputGainTarget = resonance * (24.0f * d * d + 0.5f) + (1.0f - resonance);
}

void LadderFilter::setCutoff(float hz)
{
    cutoff = hz;
    const float tau = hz / rate;
    setFeedbackAndGain(tau, 11.0f);
    const double g = 1.0 / std::tan(ladderPi * static_cast<double>(tau));
    A = static_cast<float>(1.0 / (g + 1.0));
    B = static_cast<float>((1.0 - g) / (g + 1.0));
}

void LadderFilter::setCutoffFast(float hz)
{
    cutoff = hz;
    const float tau = hz / rate;
    setFeedbackAndGain(tau, 12.0f);
    const float g = 1.0f / fastTan(3.14159265f * tau);
    A = 1.0f / (g + 1.0f);
    B = (1.0f - g) * A;
}

float LadderFilter::processSample(float x)
{
    outputGain += (outputGainTarget - outputGain) * smoothing;

    const float e = clampUnit(s4 + 0.125f);
    const float feedback = e + std::fabs(e) * e - e * e * e - restingFeedback;
    const float input = x - k * feedback;

    const float l1 = softLimit(s1);
    const float l2 = softLimit(s2);
    const float l3 = softLimit(s3);
    const float l4 = softLimit(s4);

    const float y1 = A * (input + previousInput) - B * l1;
    const float y2 = A * (y1 + l1) - B * l2;
    const float y3 = A * (y2 + l2) - B * l3;
    const float y4 = A * (y3 + l3) - B * l4;

    s1 = y1;
    s2 = y2;
    s3 = y3;
    s4 = y4;
    previousInput = input;
    return outputGain * y4;
}

void LadderFilter::reset()
{
    previousInput = 0.0f;
    s1 = s2 = s3 = s4 = 0.0f;
    outputGain = outputGainTarget;
}

} // namespace dsp
