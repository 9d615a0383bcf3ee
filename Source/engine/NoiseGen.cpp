#include "NoiseGen.h"

#include <algorithm>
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

constexpr std::uint32_t sequenceFactor = 1234567u;
constexpr std::uint32_t sequenceIncrement = 890123u;
// How long the colours remember their input: their slowest pole (200 Hz) leaves e^-20 of it after 16 ms.
constexpr double colourMemorySeconds = 0.016;

// One raw sample from the sequence's state (its sign and top mantissa bits under a fixed exponent), then a
// step of the sequence.
inline float noiseStep(std::uint32_t& state, std::uint32_t exponentBits)
{
    const std::uint32_t bits = (state & 0x807F0000u) | exponentBits;
    float x;
    std::memcpy(&x, &bits, sizeof bits);
    state = state * sequenceFactor + sequenceIncrement;
    return x;
}

// The sequence's step taken 2^k times over, for every k: state -> factor x state + increment, modulo 2^32.
struct SequenceJump
{
    std::uint32_t factor, increment;
};
struct SequenceJumps
{
    SequenceJump jumps[64];
};
constexpr SequenceJumps makeSequenceJumps()
{
    SequenceJumps table{};
    SequenceJump once{sequenceFactor, sequenceIncrement};
    for (auto& jump : table.jumps)
    {
        jump = once;
        once = {once.factor * once.factor, once.factor * once.increment + once.increment};
    }
    return table;
}
constexpr SequenceJumps sequenceJumps = makeSequenceJumps();

// The state n steps on, in as many jumps as n has bits set.
std::uint32_t stepsOn(std::uint32_t state, std::uint64_t n)
{
    for (int k = 0; n != 0; ++k, n >>= 1)
        if ((n & 1u) != 0)
            state = sequenceJumps.jumps[k].factor * state + sequenceJumps.jumps[k].increment;
    return state;
}
} // namespace

NoiseGen::NoiseGen()
{
    setSampleRate(sampleRate);
}

void NoiseGen::setSampleRate(float rate)
{
    sampleRate = rate;
    colourMemory = static_cast<std::uint64_t>(std::ceil(colourMemorySeconds * std::max(rate, 1.0f)));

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

void NoiseGen::skip(int n)
{
    if (n <= 0)
        return;
    if (skipped == 0)
        skippedFrom = seed;
    skipped += static_cast<std::uint64_t>(n);
    seed = stepsOn(seed, static_cast<std::uint64_t>(n));
}

void NoiseGen::catchUp()
{
    std::uint32_t state = skippedFrom;
    std::uint64_t run = skipped;
    if (skipped > colourMemory)
    {
        state = stepsOn(skippedFrom, skipped - colourMemory);
        run = colourMemory;
        colour->reset();
    }
    dsp::Biquad::Run colourRun = colour->beginRun();
    const std::uint32_t exponent = exponentBits;
    for (std::uint64_t i = 0; i < run; ++i)
        dsp::Biquad::step(colourRun, noiseStep(state, exponent), [](float y) { return y; });
    colour->endRun(colourRun);
    skipped = 0;
}

void NoiseGen::process(float* out, int n)
{
    if (skipped != 0)
        catchUp();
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

void NoiseGen::startAfresh()
{
    reset();
    seed = 1;
    skippedFrom = 1;
}

void NoiseGen::reset()
{
    // Cleared colours remember nothing of the samples skipped before.
    skipped = 0;
    colourAFilter.reset();
    colourBFilter.reset();
}
