#include "NoiseGen.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double noisePi = 3.141592653589793;

// The second pole's place relative to the corner, measured in the bilinear transform's
// prewarped frequencies so that it lands exactly on `upper` Hz.
float poleRatio(float corner, float upper, float rate)
{
    return static_cast<float>(std::tan(noisePi * corner / rate) / std::tan(noisePi * upper / rate));
}

// One raw sample from the sequence's state (its sign and top mantissa bits under a fixed exponent), then a
// step of the sequence.
inline float noiseStep(std::uint32_t& state, std::uint32_t exponentBits)
{
    const std::uint32_t bits = (state & 0x807F0000u) | exponentBits;
    float x;
    std::memcpy(&x, &bits, sizeof bits);
    state = state * 1234567u + 890123u;
    return x;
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
    std::uint32_t state = seed;
    for (int i = 0; i < n; ++i)
        out[i] = noiseStep(state, exponentBits);
    seed = state;
}

void NoiseGen::process(float* out, int n)
{
    // The generator and the colour in one loop: two short recursions side by side, where two passes would
    // wait for each in turn. The values are those of generate, then the colour's process. The seed lives in
    // a local, so the stores to out never force it back to memory.
    dsp::Biquad::Run run = colour->beginRun();
    std::uint32_t state = seed;
    const std::uint32_t exponent = exponentBits;
    for (int i = 0; i < n; ++i)
        out[i] = dsp::Biquad::step(run, noiseStep(state, exponent), [](float y) { return y; });
    seed = state;
    colour->endRun(run);
}

void NoiseGen::reset()
{
    colourAFilter.reset();
    colourBFilter.reset();
}
