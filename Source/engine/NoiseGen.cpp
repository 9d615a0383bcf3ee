#include "NoiseGen.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.141592653589793;

// The second pole's place relative to the corner, measured in the bilinear transform's
// prewarped frequencies so that it lands exactly on `upper` Hz.
float poleRatio(float corner, float upper, float rate)
{
    return static_cast<float>(std::tan(pi * corner / rate) / std::tan(pi * upper / rate));
}
} // namespace

NoiseGen::NoiseGen()
{
    setSampleRate(sampleRate);
}

void NoiseGen::setSampleRate(float rate)
{
    sampleRate = rate;

    const float rhoA = poleRatio(200.0f, 6000.0f, rate);
    colourAFilter.setSampleRate(rate);
    colourAFilter.setFrequency(200.0f);
    colourAFilter.setPrototype(0.16666667f, 0.5f, 0.0f, 1.0f, 1.0f + rhoA, rhoA);
    colourAFilter.updateCoefficients();

    const float rhoB = poleRatio(430.0f, 4000.0f, rate);
    colourBFilter.setSampleRate(rate);
    colourBFilter.setFrequency(430.0f);
    colourBFilter.setPrototype(1.0f, 0.33333334f, 0.0f, 1.0f, 1.0f + rhoB, rhoB);
    colourBFilter.updateCoefficients();
}

void NoiseGen::setNoiseColour(bool colourB)
{
    colour = colourB ? &colourBFilter : &colourAFilter;
}

void NoiseGen::generate(float* out, int n)
{
    // Two interleaved runs of the sequence, each stepping two places at a time (the generator applied twice,
    // modulo 2^32 as ever): the same seeds, with half the chain of multiplies to wait for. Locals, so the
    // stores to out never force the seeds back to memory.
    constexpr std::uint32_t multiplier = 1234567u;
    constexpr std::uint32_t increment = 890123u;
    constexpr std::uint32_t twoStepMultiplier = multiplier * multiplier;
    constexpr std::uint32_t twoStepIncrement = multiplier * increment + increment;
    const std::uint32_t exponent = exponentBits;
    std::uint32_t even = seed;
    std::uint32_t odd = even * multiplier + increment;
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        const std::uint32_t bits[2] = {(even & 0x807F0000u) | exponent, (odd & 0x807F0000u) | exponent};
        std::memcpy(&out[i], bits, sizeof bits);
        even = even * twoStepMultiplier + twoStepIncrement;
        odd = odd * twoStepMultiplier + twoStepIncrement;
    }
    if (i < n)
    {
        const std::uint32_t bits = (even & 0x807F0000u) | exponent;
        std::memcpy(&out[i], &bits, sizeof bits);
        even = odd;
    }
    seed = even;
}

void NoiseGen::process(float* out, int n)
{
    // The generator and the colour in one loop: two short recursions side by side, where two passes would
    // wait for each in turn. The values are those of generate, then the colour's process.
    dsp::Biquad::Run run = colour->beginRun();
    std::uint32_t state = seed;
    const std::uint32_t exponent = exponentBits;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t bits = (state & 0x807F0000u) | exponent;
        float x;
        std::memcpy(&x, &bits, sizeof bits);
        state = state * 1234567u + 890123u;
        out[i] = dsp::Biquad::step(run, x, [](float y) { return y; });
    }
    seed = state;
    colour->endRun(run);
}

void NoiseGen::reset()
{
    colourAFilter.reset();
    colourBFilter.reset();
}
