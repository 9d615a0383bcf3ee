#include "engine/NoiseGen.h"
#include "engine/dsp/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>

namespace
{

TEST(NoiseGen, RawSamplesComeStraightFromTheGeneratorBits)
{
    NoiseGen noise;
    std::vector<float> x(200000);
    noise.generate(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(x[0], 0.5f); // seed 1 has no sign or mantissa bits set
    // The second sample comes from seed 1234567 + 890123.
    constexpr std::uint32_t second = 1234567u + 890123u;
    const float magnitude = 0.5f + static_cast<float>((second >> 16) & 0x7F) / 256.0f;
    EXPECT_EQ(x[1], (second & 0x80000000u) ? -magnitude : magnitude);

    int negative = 0;
    for (float v : x)
    {
        ASSERT_GE(std::abs(v), 0.5f);
        ASSERT_LE(std::abs(v), 0.99609375f);
        negative += v < 0.0f ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(negative) / static_cast<double>(x.size()), 0.5, 0.01);
}

// The colours' responses as their analog prototypes describe them, through the bilinear
// transform's frequency warping.
std::complex<double> colourResponse(bool colourB, double hz, double rate)
{
    const double corner = colourB ? 430.0 : 200.0;
    const double upper = colourB ? 4000.0 : 6000.0;
    const double warp = std::tan(measure::pi * corner / rate);
    const double rho = warp / std::tan(measure::pi * upper / rate);
    const std::complex<double> s(0.0, std::tan(measure::pi * hz / rate) / warp);
    const std::complex<double> numerator = colourB ? 1.0 + s / 3.0 : 1.0 / 6.0 + s / 2.0;
    return numerator / ((1.0 + s) * (1.0 + rho * s));
}

struct ColourCase
{
    double rate;
    bool colourB;
};

class NoiseColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(NoiseColour, TransferMatchesTheColourFilter)
{
    const auto [rate, colourB] = GetParam();
    NoiseGen raw, coloured;
    raw.setSampleRate(static_cast<float>(rate));
    coloured.setSampleRate(static_cast<float>(rate));
    coloured.setNoiseColour(colourB);

    // Averaged cross-spectrum over input spectrum: the measured transfer function.
    constexpr std::size_t segment = 8192;
    std::vector<std::complex<double>> cross(segment / 2 + 1), auto_(segment / 2 + 1);
    std::vector<float> in(segment), out(segment);
    for (int s = 0; s < 64; ++s)
    {
        raw.generate(in.data(), static_cast<int>(segment));
        coloured.process(out.data(), static_cast<int>(segment));
        if (s == 0)
            continue; // let the filter settle
        std::vector<std::complex<double>> x(segment), y(segment);
        for (std::size_t i = 0; i < segment; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * measure::pi * static_cast<double>(i) / segment);
            x[i] = in[i] * w;
            y[i] = out[i] * w;
        }
        measure::fft(x);
        measure::fft(y);
        for (std::size_t k = 0; k <= segment / 2; ++k)
        {
            cross[k] += y[k] * std::conj(x[k]);
            auto_[k] += x[k] * std::conj(x[k]);
        }
    }
    const double binHz = rate / segment;
    for (double hz : {50.0, 100.0, 200.0, 430.0, 1000.0, 2000.0, 4000.0, 6000.0, 10000.0, 20000.0})
    {
        const auto k = static_cast<std::size_t>(std::lround(hz / binHz));
        const double measured = 20.0 * std::log10(std::abs(cross[k] / auto_[k]));
        const double expected = 20.0 * std::log10(std::abs(colourResponse(colourB, k * binHz, rate)));
        EXPECT_NEAR(measured, expected, 0.5) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndColours, NoiseColour,
                         ::testing::Values(ColourCase{88200.0, false}, ColourCase{88200.0, true},
                                           ColourCase{96000.0, false}, ColourCase{192000.0, true}));

// Blocks of every length, odd and even, continue one sequence: the generator's seeds one after the other.
TEST(NoiseGen, BlocksOfAnyLengthFollowTheGeneratorStepByStep)
{
    NoiseGen noise;
    std::uint32_t seed = 1;
    std::vector<float> x(80);
    for (int round = 0; round < 300; ++round)
    {
        const int n = round % 71;
        noise.generate(x.data(), n);
        for (int i = 0; i < n; ++i)
        {
            const std::uint32_t expected = (seed & 0x807F0000u) | 0x3F000000u;
            std::uint32_t bits;
            std::memcpy(&bits, &x[static_cast<std::size_t>(i)], sizeof bits);
            ASSERT_EQ(bits, expected) << "round " << round << ", sample " << i;
            seed = seed * 1234567u + 890123u;
        }
    }
}

TEST(NoiseGen, ResetClearsTheColourButNotTheSequence)
{
    NoiseGen a, b;
    a.setSampleRate(88200.0f);
    b.setSampleRate(88200.0f);
    std::vector<float> x(1000), y(1000);
    a.process(x.data(), 500);
    b.process(y.data(), 500);
    a.reset();
    a.process(x.data(), 1000);
    NoiseGen fresh;
    fresh.setSampleRate(88200.0f);
    std::vector<float> skip(500), z(1000);
    fresh.generate(skip.data(), 500); // the same place in the sequence, with a clear filter
    fresh.process(z.data(), 1000);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(x[i], z[i]);
}

TEST(NoiseGen, ColouredBlocksAreTheRawSequenceThroughTheColour)
{
    // The generator and the colour share one loop: the values must be those of the raw sequence through
    // the colour filter's own block run, for both colours and blocks of changing lengths.
    for (const bool colourB : {false, true})
    {
        SCOPED_TRACE(colourB);
        NoiseGen coloured, raw;
        for (auto* noise : {&coloured, &raw})
        {
            noise->setSampleRate(96000.0f);
            noise->setNoiseColour(colourB);
        }
        dsp::Biquad colour = raw.getColour();
        std::vector<float> x(340), y(340);
        for (int block = 0, n = 1; block < 60; ++block, n = n % 300 + 37)
        {
            coloured.process(x.data(), n);
            raw.generate(y.data(), n);
            colour.process(y.data(), y.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)])
                    << block << ":" << i;
        }
    }
}

// Noise nobody reads is skipped: what comes after the skip is the noise a run through the skipped samples
// would have given. Sample for sample after a skip within what the colour remembers (16 ms); after a longer
// one, within a millionth of the noise's size, the colour having forgotten the rest.
TEST(NoiseGen, NoiseAfterASkipIsTheNoiseOfARunThroughIt)
{
    for (const bool colourB : {false, true})
        for (const float rate : {88200.0f, 384000.0f})
            for (const int skipped : {1, 37, 1000, 1408, 50000})
            {
                SCOPED_TRACE(testing::Message() << "colour B " << colourB << ", " << rate << " Hz, "
                                                << skipped << " samples skipped");
                NoiseGen skipping, running;
                for (auto* noise : {&skipping, &running})
                {
                    noise->setSampleRate(rate);
                    noise->setNoiseColour(colourB);
                }
                std::vector<float> x(300), y(static_cast<std::size_t>(std::max(skipped, 300)));
                skipping.process(x.data(), 300);
                running.process(y.data(), 300);
                // In blocks, as a voice skips them.
                for (int done = 0; done < skipped; done += 64)
                    skipping.skip(std::min(64, skipped - done));
                running.process(y.data(), skipped);

                std::vector<float> after(2000), expected(2000);
                skipping.process(after.data(), 2000);
                running.process(expected.data(), 2000);
                const bool remembered = static_cast<double>(skipped) <= 0.016 * rate;
                for (std::size_t i = 0; i < after.size(); ++i)
                {
                    if (remembered)
                        ASSERT_EQ(after[i], expected[i]) << i;
                    else
                        ASSERT_NEAR(after[i], expected[i], 1.0e-6f) << i;
                }
            }
}

} // namespace
