#include "BiquadLadder.h"

#include <cmath>

namespace dsp
{

BiquadLadder::BiquadLadder()
{
    limiter.setTimes(0.001f, 0.0f, 0.01f);
    setResonance(resonance);
    setSampleRate(rate);
}

void BiquadLadder::setSampleRate(float newRate)
{
    rate = newRate;
    stage1.setSampleRate(newRate);
    stage2.setSampleRate(newRate);
    cotangentCutoff = -1.0f;
    stage1.setFrequency(cutoff);
    stage2.setFrequency(cutoff);
    stage1.updateCoefficients();
    stage2.updateCoefficients();
    limiter.setSampleRate(newRate);
}

void BiquadLadder::setResonance(float r)
{
    resonance = r;
    // (s + 1)^4 + r' = (s^2 + (2 - b) s + d)(s^2 + (2 + b) s + c) with a = sqrt(r'),
    // b = sqrt(2a), c = a + 1 + b, d = a + 1 - b.
    const float rPrime = 4.05f * r;
    const float a = std::sqrt(rPrime);
    const float b = std::sqrt(2.0f * a);
    const float c = a + 1.0f + b;
    const float d = a + 1.0f - b;
    stage1.setPrototype(1.0f, 0.0f, 0.0f, d, 2.0f - b, 1.0f);
    const float n0 = (c * d - 1.0f) * gainCompensation + 1.0f;
    stage2.setPrototype(n0, 0.0f, 0.0f, c, 2.0f + b, 1.0f);
}

void BiquadLadder::setCutoff(float hz)
{
    cutoff = hz;
    stage1.setFrequency(hz);
    stage2.setFrequency(hz);
    if (hz != cotangentCutoff)
    {
        cotangentOfCutoff = stage1.getCotangent();
        cotangentCutoff = hz;
    }
    stage1.updateCoefficientsWithCotangent(cotangentOfCutoff);
    stage2.updateCoefficientsWithCotangent(cotangentOfCutoff);
}

void BiquadLadder::setCutoffFast(float hz)
{
    cutoff = hz;
    stage1.setFrequency(hz);
    stage2.setFrequency(hz);
    stage1.updateCoefficientsFast();
    stage2.updateCoefficientsFast();
}

void BiquadLadder::process(float* out, const float* in, int n)
{
    // The three recursions in one loop, each in its own order of operations: the second section and the
    // limiter work on one sample while the first works on the next, where three passes would wait for
    // each recursion in turn.
    Run run = beginRun();
    for (int i = 0; i < n; ++i)
        out[i] = step(run, in[i]);
    endRun(run);
}

void BiquadLadder::reset()
{
    stage1.reset();
    stage2.reset();
    limiter.reset();
}

} // namespace dsp
