#include "engine/dsp/ReverbLfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::uint32_t reverbLfoTestBits(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The reference: render's steps, one sample at a time, with the sine left out.
float reverbLfoTestStepped(float phase, float increment, int n)
{
    for (int i = 0; i < n; ++i)
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
    }
    return phase;
}
} // namespace

// Advancing takes steps together where it can: it must land on the very float the per-sample steps reach,
// over rates from a crawl to the fastest, negative and zero, in the pieces the reverb uses and longer ones,
// across many wraps.
TEST(ReverbLfo, AdvanceLandsOnTheSamePhaseAsSteppingEverySample)
{
    const float rates[] = {0.0f, 1.0e-4f, 0.01f, 0.1f,  0.25f,    0.5f,     0.77f, 1.0f, 2.0f,
                           3.3f, 5.0f,    7.0f,  10.0f, 24000.0f, 48000.0f, -0.5f, -3.0f};
    const int pieces[] = {1, 7, 32, 64, 256, 4097};
    const float sampleRate = 48000.0f;
    for (const float rate : rates)
    {
        for (const int piece : pieces)
        {
            dsp::ReverbLfo lfo;
            lfo.setSampleRate(sampleRate);
            const float increment = rate * (1.0f / sampleRate);
            float expected = 0.0f;
            // Long enough to wrap several times at the middle rates.
            const int calls = piece >= 256 ? 600 : 4000;
            for (int c = 0; c < calls; ++c)
            {
                lfo.advance(piece, rate);
                expected = reverbLfoTestStepped(expected, increment, piece);
                ASSERT_EQ(reverbLfoTestBits(lfo.getPhase()), reverbLfoTestBits(expected))
                    << "rate " << rate << ", piece " << piece << ", call " << c;
            }
        }
    }
}

// render and advance keep one phase: a reverb that slept and woke reads its sine where it would have.
TEST(ReverbLfo, AdvanceAndRenderKeepTheSamePhase)
{
    dsp::ReverbLfo rendered, advanced;
    for (auto* lfo : {&rendered, &advanced})
        lfo->setSampleRate(44100.0f);
    std::vector<float> out(512);
    for (int c = 0; c < 3000; ++c)
    {
        const int n = 1 + (c * 37) % 512;
        const float rate = 0.05f + 0.01f * static_cast<float>(c % 300);
        rendered.render(out.data(), n, rate);
        advanced.advance(n, rate);
        ASSERT_EQ(reverbLfoTestBits(advanced.getPhase()), reverbLfoTestBits(rendered.getPhase())) << c;
    }
}
