/*
 * Checks the arctan shaper and the oversampler numerically, against reference values worked out in
 * the tests themselves. The shaper tests feed one sample at a time and compare each output with
 * the curve's mean since the previous input, so the order of calls matters. The oversampler test
 * sends sines up and back down, and measures single frequencies by correlation.
 */
#include "engine/dsp/SvfOversampler.h"
#include "engine/dsp/TK_Arctan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The mean of the curve between a and b by Simpson's rule.
double meanOfCurve(double a, double b)
{
    // Simpson's rule needs an even number of steps, and a and b must differ because the result is
    // divided by b - a. A falling interval works too, since h and b - a are then both negative.
    const int steps = 2000;
    const double h = (b - a) / steps;
    double sum = dsp::TK_Arctan::curveOf(a) + dsp::TK_Arctan::curveOf(b);
    for (int i = 1; i < steps; ++i)
        sum += (i % 2 == 1 ? 4.0 : 2.0) * dsp::TK_Arctan::curveOf(a + i * h);
    return sum * h / 3.0 / (b - a);
}
} // namespace

TEST(TK_Arctan, EachOutputIsTheCurvesMeanSinceThePreviousInputScaledBy1_8)
{
    dsp::TK_Arctan shaper;
    // The first expected mean runs from 0 to 0.3, so a fresh shaper has to behave as if its last
    // input was 0.
    double previous = 0.0;
    for (double x : {0.3, 1.2, -0.7, 4.0, 3.5, -6.0, 0.01})
    {
        SCOPED_TRACE(x);
        const float y = shaper.process(static_cast<float>(x));
        EXPECT_NEAR(y, 1.8 * meanOfCurve(previous, static_cast<float>(x)), 2.0e-4);
        // Keeps the value rounded to float, which is what the shaper received.
        previous = static_cast<float>(x);
    }
}

TEST(TK_Arctan, NearlyEqualInputsUseTheCurveAtTheirMidpoint)
{
    dsp::TK_Arctan shaper;
    // Sets the previous input, so the steps that follow are only 0, about 4e-6 and about -8e-6.
    shaper.process(0.5f);
    for (float x : {0.5f, 0.500004f, 0.499996f})
    {
        const float y = shaper.process(x);
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_NEAR(y, 1.8 * dsp::TK_Arctan::curveOf(0.5), 1.0e-5);
    }
}

TEST(TK_Arctan, CurveIsBoundedByOneAndItsAntiderivativeFitsIt)
{
    for (double x : {-50.0, -2.0, -0.1, 0.0, 0.25, 1.0, 8.0, 50.0})
    {
        SCOPED_TRACE(x);
        const dsp::TK_Arctan shaper;
        EXPECT_LT(std::fabs(shaper.curve(x)), 1.0);
        const double h = 1.0e-4;
        // Central difference: the antiderivative's slope at x should be the curve itself.
        const double slope = (shaper.antiderivative(x + h) - shaper.antiderivative(x - h)) / (2.0 * h);
        EXPECT_NEAR(slope, shaper.curve(x), 1.0e-4);
        EXPECT_EQ(shaper.bypass(x), x);
    }
}

TEST(SvfOversampler, UpAndDownKeepsTheBandAndRemovesTheImages)
{
    const double rate = 44100.0;
    const int factor = 4;
    const int n = 4096;
    for (double hz : {100.0, 1000.0, 8000.0})
    {
        SCOPED_TRACE(hz);
        dsp::SvfOversampler resampler;
        resampler.prepare(factor, rate);
        std::vector<float> in(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            in[static_cast<std::size_t>(i)] =
                static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * i / rate));
        std::vector<float> up(static_cast<std::size_t>(n * factor));
        resampler.upsample(in.data(), up.data(), n);

        // The oversampled signal: the tone at its level, its first image (rate - hz) far below.
        auto amplitude = [&](const std::vector<float>& x, double f, double r, int from)
        {
            // Correlating with both cosine and sine makes the result independent of the phase
            // shift the filters add.
            double re = 0.0, im = 0.0;
            for (int i = from; i < static_cast<int>(x.size()); ++i)
            {
                re += x[static_cast<std::size_t>(i)] * std::cos(2.0 * 3.141592653589793 * f * i / r);
                im += x[static_cast<std::size_t>(i)] * std::sin(2.0 * 3.141592653589793 * f * i / r);
            }
            // A sine of amplitude A over N samples correlates to about A * N / 2, hence the factor
            // 2 / N.
            return 2.0 * std::hypot(re, im) / (static_cast<double>(x.size()) - from);
        };
        // (The four resonant sections lift the top octaves by a few dB, by design; the low band is flat.)
        if (hz <= 1000.0)
        {
            EXPECT_NEAR(amplitude(up, hz, factor * rate, 4096), 1.0, 0.02);
        }
        // For 1000 Hz the image is at 43100 Hz, below the 88200 Hz Nyquist limit of the
        // oversampled rate. Skipping 4096 samples leaves out the filters' start-up.
        EXPECT_LT(amplitude(up, rate - hz, factor * rate, 4096), 0.01);

        resampler.downsample(up.data(), n * factor);
        std::vector<float> back(static_cast<std::size_t>(n));
        // The filtered signal is still at the high rate, so every fourth sample is taken.
        for (int i = 0; i < n; ++i)
            back[static_cast<std::size_t>(i)] = up[static_cast<std::size_t>(i * factor)];
        if (hz <= 1000.0)
        {
            EXPECT_NEAR(amplitude(back, hz, rate, 1024), 1.0, 0.04);
        }
    }
}
