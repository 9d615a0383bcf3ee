/*
 * Checks the half-band design together with the 2:1 decimator and the 1:2 interpolator that use
 * it. Coefficients are designed from an attenuation and a transition width, handed to the
 * resampler, and the level of a sine is then read at the output once the start has been skipped.
 * The decimator is measured where a tone lands after folding, the interpolator both at the tone
 * and at its mirror image. The remaining tests cover in-place use, clearing and the detection of
 * denormal history.
 */
#include "engine/SignalAnalysis.h"
#include "engine/dsp/Downsampler2x.h"
#include "engine/dsp/HalfBandDesign.h"
#include "engine/dsp/Upsampler2x.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr double highRate = 96000.0;
constexpr double lowRate = 48000.0;

// Has unit amplitude, so the amplitude measured at an output is directly the gain.
std::vector<float> sineAt(double frequency, double rate, int length)
{
    std::vector<float> x(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        x[static_cast<std::size_t>(n)] =
            static_cast<float>(std::sin(2.0 * measure::pi * frequency * n / rate));
    return x;
}

/** Level (dB) at which a tone of `frequency` at the high rate leaves the decimator, read at
    the frequency it lands on at the low rate (folded when above the low Nyquist). */
template <int N> double decimatedLevelDb(const std::vector<double>& coefficients, double frequency)
{
    dsp::Downsampler2x<N> decimator;
    decimator.setCoefficients(coefficients);
    const int outputs = 24000;
    // Each output consumes two input samples, hence twice the length.
    const auto in = sineAt(frequency, highRate, 2 * outputs);
    std::vector<float> out(static_cast<std::size_t>(outputs));
    decimator.processBlock(out.data(), in.data(), outputs);
    // A 30000 Hz tone folds to 48000 - 30000 = 18000 Hz, so its leakage has to be looked for
    // there.
    const double landsAt = frequency <= lowRate / 2 ? frequency : lowRate - frequency;
    return measure::gainToDb(measure::toneAmplitude(out, 4000, out.size(), landsAt, lowRate));
}

} // namespace

// The counts matter beyond the design itself: the decimators below fix N at compile time as 8 and
// 3 and are given these coefficients.
TEST(HalfBandDesign, SteepAndShortDesignsHaveEightAndThreeRisingCoefficients)
{
    for (const auto& [width, count] : {std::pair{0.01, 8u}, std::pair{0.2, 3u}})
    {
        const auto c = dsp::designHalfBandCoefficients(69.0, width);
        ASSERT_EQ(c.size(), count) << width;
        for (std::size_t i = 0; i < c.size(); ++i)
        {
            EXPECT_GT(c[i], 0.0);
            EXPECT_LT(c[i], 1.0);
            if (i > 0)
            {
                EXPECT_GT(c[i], c[i - 1]);
            }
        }
    }
}

struct BandCase
{
    double transition;
    double frequency; // at the high rate
    bool pass;
};

class Downsampler2xBands : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(Downsampler2xBands, PassesThePassbandAndRejectsWhatWouldFold)
{
    const auto& p = GetParam();
    const auto coefficients = dsp::designHalfBandCoefficients(69.0, p.transition);
    // N is a template argument and cannot follow the size of the vector, so the width selects it:
    // 0.01 needs eight coefficients and 0.2 needs three.
    const double level = p.transition < 0.1 ? decimatedLevelDb<8>(coefficients, p.frequency)
                                            : decimatedLevelDb<3>(coefficients, p.frequency);
    if (p.pass)
        EXPECT_NEAR(level, 0.0, 0.01) << p.frequency << " Hz";
    else
        EXPECT_LT(level, -68.0) << p.frequency << " Hz";
}

// Steep design: passband to 0.245 of the high rate, stopband from 0.255. Short design:
// passband to 0.15, stopband from 0.35.
INSTANTIATE_TEST_SUITE_P(Bands, Downsampler2xBands,
                         ::testing::Values(BandCase{0.01, 1000.0, true}, BandCase{0.01, 12000.0, true},
                                           BandCase{0.01, 23000.0, true}, BandCase{0.01, 24600.0, false},
                                           BandCase{0.01, 30000.0, false}, BandCase{0.01, 47000.0, false},
                                           BandCase{0.2, 1000.0, true}, BandCase{0.2, 9000.0, true},
                                           BandCase{0.2, 14000.0, true}, BandCase{0.2, 33700.0, false},
                                           BandCase{0.2, 40000.0, false}, BandCase{0.2, 47000.0, false}));

TEST(Upsampler2x, KeepsTheToneAndRejectsItsImage)
{
    dsp::Upsampler2x up;
    up.setCoefficients(dsp::designHalfBandCoefficients(69.0, 0.2));
    for (double frequency : {500.0, 5000.0, 14000.0})
    {
        // Drops the tail of the previous tone, so that each frequency starts from the same state.
        up.clearBuffers();
        const int inputs = 24000;
        const auto in = sineAt(frequency, lowRate, inputs);
        std::vector<float> out(static_cast<std::size_t>(2 * inputs));
        up.process(out.data(), in.data(), inputs);
        const double tone = measure::toneAmplitude(out, 8000, out.size(), frequency, highRate);
        // Doubling the rate mirrors the spectrum about 24000 Hz: a 14000 Hz tone has its image at
        // 34000 Hz, just where the image must already be suppressed.
        const double image = measure::toneAmplitude(out, 8000, out.size(), lowRate - frequency, highRate);
        EXPECT_NEAR(measure::gainToDb(tone), 0.0, 0.01) << frequency;
        EXPECT_LT(measure::gainToDb(image), -68.0) << frequency;
    }
}

TEST(Downsampler2x, InPlaceMatchesSeparateBuffersAndClearForgetsThePast)
{
    const auto coefficients = dsp::designHalfBandCoefficients(69.0, 0.01);
    dsp::Downsampler2x<8> a, b;
    a.setCoefficients(coefficients);
    b.setCoefficients(coefficients);
    auto in = sineAt(3000.0, highRate, 512);
    std::vector<float> separate(256);
    // The separate-buffer run has to come first, because the in-place run overwrites the first
    // half of its own input.
    a.processBlock(separate.data(), in.data(), 256);
    b.processBlock(in.data(), in.data(), 256);
    for (std::size_t i = 0; i < separate.size(); ++i)
        ASSERT_EQ(in[i], separate[i]) << i;

    a.clearBuffers();
    // With the history cleared, a pair of zeros must give exactly zero; any remainder of the sine
    // would show.
    EXPECT_EQ(a.processSample(0.0f, 0.0f), 0.0f);
}

TEST(Downsampler2x, ReportsDenormalHistory)
{
    dsp::Downsampler2x<3> d;
    d.setCoefficients(dsp::designHalfBandCoefficients(69.0, 0.2));
    EXPECT_TRUE(d.isDenormalFree());
    // About 1.4e-42, far below the smallest normal float of about 1.2e-38, yet not zero, so it
    // stays in the history as a denormal.
    const float tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
    d.processSample(tiny, tiny);
    EXPECT_FALSE(d.isDenormalFree());
    d.clearBuffers();
    EXPECT_TRUE(d.isDenormalFree());
}
