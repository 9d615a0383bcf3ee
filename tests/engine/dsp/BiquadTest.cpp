/*
 * Compares the filters' measured output with the transfer function computed from their prototype
 * coefficients, and checks state handling, soft clipping and the fast tangent. The response tests
 * set rate, corner and shape, then pass the filter to two helpers: one runs a tone through a copy,
 * the other evaluates the B and A polynomials on the imaginary axis. Both return dB, so a test
 * needs only a tolerance. The remaining tests compare two filters that should agree, usually a
 * configured one and a copy taken before any sample was processed.
 */
#include "engine/dsp/Biquad.h"
#include "engine/dsp/BiquadLadder.h"
#include "engine/dsp/FastMath.h"
#include "engine/dsp/ShapedBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{

constexpr double pi = 3.141592653589793;

/** Level in dB of the steady-state response of a fresh filter to a sine (or to DC when
    frequency is 0): one second to settle, then one second correlated with the tone. */
double measuredGainDb(dsp::Biquad filter, double frequency, double rate)
{
    // The filter parameter is a copy, so the caller's state stays untouched and repeated
    // measurements start alike. The window is one second long, so a tone at a whole number of Hz
    // completes whole cycles in it and its mirror term cancels from the sum. A fractional
    // frequency or rate would leak into the result.
    const int settle = static_cast<int>(rate);
    const int window = static_cast<int>(rate);
    const double w = 2.0 * pi * frequency / rate;
    std::vector<float> buffer(static_cast<size_t>(settle + window));
    for (size_t n = 0; n < buffer.size(); ++n)
        buffer[n] = frequency == 0.0 ? 1.0f : static_cast<float>(std::sin(w * static_cast<double>(n)));
    filter.process(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));

    // The phase counts from the start of the buffer, not of the window. That only rotates the sum,
    // and the magnitude taken below ignores rotation.
    std::complex<double> sum = 0.0;
    for (int n = settle; n < settle + window; ++n)
    {
        const double y = buffer[static_cast<size_t>(n)];
        sum += y * std::polar(1.0, -w * n);
    }
    // A sine of amplitude A correlates to A/2 per sample, because half of it sits at the negative
    // frequency, hence the factor 2. DC has no such twin and is averaged as it is.
    const double amplitude = frequency == 0.0 ? std::abs(sum) / window : 2.0 * std::abs(sum) / window;
    return 20.0 * std::log10(amplitude);
}

/** The analog prototype at the frequency that the bilinear transform maps to f. */
double analyticGainDb(const dsp::Biquad& f, double frequency, double corner, double rate)
{
    // Frequency is normalised so that the corner gives omega = 1, whatever the rate. With the
    // shelf used further down, DC gives 1/6, about -15.6 dB, and the corner gives |1/6 + 0.5i| /
    // |0.5 + 1.5i| = 1/3, about -9.5 dB.
    const double omega = std::tan(pi * frequency / rate) / std::tan(pi * corner / rate);
    const std::complex<double> s(0.0, omega);
    const std::complex<double> h =
        (static_cast<double>(f.B0) + static_cast<double>(f.B1) * s + static_cast<double>(f.B2) * s * s) /
        (static_cast<double>(f.A0) + static_cast<double>(f.A1) * s + static_cast<double>(f.A2) * s * s);
    return 20.0 * std::log10(std::abs(h));
}

struct ResponseCase
{
    int shape;
    float p1;
    float p2;
    float corner;
    float rate;
};

class BiquadResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(BiquadResponse, MagnitudeMatchesTheAnalyticResponse)
{
    const ResponseCase c = GetParam();
    dsp::ShapedBiquad filter;
    filter.setSampleRate(c.rate);
    filter.setFrequency(c.corner);
    filter.setShape(c.shape, c.p1, c.p2);
    // No explicit updateCoefficients call is made here: after setShape alone the filter must
    // already report itself valid.
    ASSERT_EQ(filter.valid, 1);

    for (double multiple : {1.0, 2.0, 4.0})
    {
        const double f = c.corner * multiple;
        const double expected = analyticGainDb(filter, f, c.corner, c.rate);
        // Far down in the stop band a 0.05 dB tolerance would test float rounding rather than the
        // filter. A response of exactly zero gives minus infinity, which this also skips.
        if (expected < -60.0)
            continue;
        EXPECT_NEAR(measuredGainDb(filter, f, c.rate), expected, 0.05) << "at " << multiple << " x corner";
    }
    // DC, where the high-pass and band-pass have no output to measure.
    const double dcExpected = analyticGainDb(filter, 0.0, c.corner, c.rate);
    if (dcExpected > -60.0)
    {
        EXPECT_NEAR(measuredGainDb(filter, 0.0, c.rate), dcExpected, 0.05) << "at DC";
    }
}

// The helpers bring their own limits to new rows: four times the corner must stay below half the
// rate, and corners and rates should be whole numbers of Hz. The tightest row here is 4 x 4000 =
// 16000 Hz against 22050 Hz.
INSTANTIATE_TEST_SUITE_P(CornersAndRates, BiquadResponse,
                         ::testing::Values(ResponseCase{0, 0.70710677f, 1.0f, 200.0f, 44100.0f},
                                           ResponseCase{0, 0.70710677f, 1.0f, 1000.0f, 48000.0f},
                                           ResponseCase{0, 2.0f, 1.0f, 5000.0f, 96000.0f},
                                           ResponseCase{0, 0.5f, 1.0f, 4000.0f, 44100.0f},
                                           ResponseCase{1, 0.70710677f, 1.0f, 200.0f, 96000.0f},
                                           ResponseCase{1, 0.70710677f, 1.0f, 1000.0f, 44100.0f},
                                           ResponseCase{1, 3.0f, 1.0f, 3000.0f, 48000.0f},
                                           ResponseCase{2, 2.0f, 1.5f, 500.0f, 48000.0f},
                                           ResponseCase{2, 0.5f, 0.7f, 2000.0f, 96000.0f},
                                           ResponseCase{3, 1.0f, 4.0f, 1000.0f, 44100.0f},
                                           ResponseCase{3, 2.0f, 0.5f, 300.0f, 96000.0f}));

TEST(Biquad, ExplicitPrototypeMatchesItsResponse)
{
    // A first-order style shelf: (1/6 + s/2) / (1 + 1.5 s + 0.5 s^2), corner 200 Hz.
    dsp::Biquad filter;
    filter.setSampleRate(48000.0f);
    filter.setFrequency(200.0f);
    // Arguments run in ascending powers of s, numerator first and then denominator. The
    // coefficients are recomputed explicitly afterwards, since no shape is involved that would do
    // it.
    filter.setPrototype(0.16666667f, 0.5f, 0.0f, 1.0f, 1.5f, 0.5f);
    filter.updateCoefficients();
    for (double f : {0.0, 200.0, 400.0, 800.0})
        EXPECT_NEAR(measuredGainDb(filter, f, 48000.0), analyticGainDb(filter, f, 200.0, 48000.0), 0.05)
            << "at " << f << " Hz";
}

TEST(Biquad, PeakShapeWithUnityGainAndQIsAnIdentity)
{
    dsp::ShapedBiquad filter;
    filter.setSampleRate(44100.0f);
    filter.setFrequency(1234.0f);
    // No setShape call comes before this, so the test also pins the default shape parameters: they
    // must make numerator and denominator equal. The tolerance leaves room for rounding in the
    // recursion.
    filter.updateShape();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> in(4096), out(4096);
    for (float& x : in)
        x = noise(random);
    filter.process(out.data(), in.data(), 4096);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-5f) << "sample " << i;
}

TEST(Biquad, StateCarriesOverBetweenCallsAndResetClearsIt)
{
    dsp::ShapedBiquad filter;
    filter.setSampleRate(48000.0f);
    filter.setFrequency(500.0f);
    filter.setShape(dsp::ShapedBiquad::lowPass, 0.70710677f, 1.0f);
    // Copied before any processing, so both filters share coefficients and a cleared state.
    dsp::ShapedBiquad split = filter;

    std::vector<float> in(256), whole(256), pieces(256);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.05f * static_cast<float>(i)) + 0.3f;
    filter.process(whole.data(), in.data(), 256);
    // The chunks of 100, 0 and 156 add up to the 256 samples of the single call. The empty call
    // must leave the state alone, and the results must be equal, not merely close.
    split.process(pieces.data(), in.data(), 100);
    split.process(pieces.data() + 100, in.data() + 100, 0);
    split.process(pieces.data() + 100, in.data() + 100, 156);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(whole[i], pieces[i]);

    // Reset may clear only the signal state. The shape is not set again, so lost coefficients
    // would show up in the second run.
    split.reset();
    std::vector<float> again(256);
    split.process(again.data(), in.data(), 256);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(whole[i], again[i]);
}

TEST(Biquad, SoftClipLeavesQuietSignalsAloneAndCompressesLoudOnes)
{
    dsp::ShapedBiquad plain;
    plain.setSampleRate(48000.0f);
    plain.setFrequency(1000.0f);
    plain.setShape(dsp::ShapedBiquad::lowPass, 0.70710677f, 1.0f);
    dsp::ShapedBiquad clipped = plain;

    const float limit = 256.0f;
    float quietError = 0.0f;
    float loudPeakPlain = 0.0f;
    float loudPeakClipped = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        // The quiet peak is 0.01 x 256 = 2.56 and the allowed error 0.0256, one percent of it.
        // This half uses the per-sample soft clip call, the loud half the block call.
        const float quiet = 0.01f * limit * std::sin(0.02f * static_cast<float>(i));
        float a = 0.0f;
        plain.process(&a, &quiet, 1);
        const float b = clipped.processSampleSoftClip(quiet, limit);
        quietError = std::max(quietError, std::fabs(a - b));
    }
    EXPECT_LT(quietError, 1e-4f * limit);

    // Both states are cleared so that the quiet run's tail cannot reach the loud comparison.
    plain.reset();
    clipped.reset();
    std::vector<float> loud(4800), outPlain(4800), outClipped(4800);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = 1.2f * limit * std::sin(0.02f * static_cast<float>(i));
    plain.process(outPlain.data(), loud.data(), 4800);
    clipped.processSoftClip(outClipped.data(), loud.data(), 4800, limit);
    // Only the second half is searched for peaks, which keeps the start-up transient out. The tone
    // lies near 153 Hz, well below the 1 kHz corner, so the plain filter passes its peak of about
    // 307 nearly unchanged, above the limit of 256.
    for (size_t i = 2400; i < loud.size(); ++i)
    {
        loudPeakPlain = std::max(loudPeakPlain, std::fabs(outPlain[i]));
        loudPeakClipped = std::max(loudPeakClipped, std::fabs(outClipped[i]));
    }
    EXPECT_LT(loudPeakClipped, loudPeakPlain);
    EXPECT_LT(loudPeakClipped, limit);
}

TEST(Biquad, PrewarpRatioIsTheNormalisedFrequency)
{
    dsp::Biquad filter;
    filter.setSampleRate(48000.0f);
    filter.setFrequency(1000.0f);
    EXPECT_FLOAT_EQ(filter.prewarpRatio(1000.0f), 1.0f);
    // Tangents grow faster than their argument: tan(pi/24) / tan(pi/48) is about 2.009, so one
    // octave up lands slightly above 2. At 100 Hz the ratio is about 0.0999, hence the small
    // tolerance there.
    EXPECT_GT(filter.prewarpRatio(2000.0f), 2.0f);
    EXPECT_NEAR(filter.prewarpRatio(100.0f), 0.1f, 0.001f);
}

TEST(FastTan, StaysWithinItsStatedError)
{
    // Starts at 1 because the relative error divides by tan(u), which is zero at u = 0. The last
    // step reaches pi/4, a corner at a quarter of the rate.
    for (int i = 1; i <= 1000; ++i)
    {
        const double u = (pi / 4.0) * i / 1000.0;
        const double exact = std::tan(u);
        const double approx = dsp::fastTan(static_cast<float>(u));
        const double relative = (exact - approx) / exact;
        // The bound grows with the sixth power of u, to about 1.4 percent at pi/4. For small u
        // that term vanishes and the added 1e-6 covers float rounding.
        ASSERT_LE(std::fabs(relative), 0.06 * std::pow(u, 6.0) + 1e-6) << "u = " << u;
        // The error is one-sided: apart from rounding, the approximation must not exceed the true
        // tangent.
        ASSERT_LE(approx, exact * (1.0 + 1e-6)) << "u = " << u;
    }
}

TEST(FastTan, FastCoefficientsKeepTheCornerForLowCorners)
{
    for (float corner : {100.0f, 1000.0f, 3000.0f})
    {
        dsp::ShapedBiquad exact;
        exact.setSampleRate(48000.0f);
        exact.setFrequency(corner);
        exact.setShape(dsp::ShapedBiquad::lowPass, 0.70710677f, 1.0f);
        dsp::ShapedBiquad fast = exact;
        // Replaces the exact coefficients that the copy brought along. At 3000 Hz the tangent's
        // argument is pi/16, about 0.196, where the bound tested above is only some 4e-6, far too
        // little to show in dB.
        fast.updateCoefficientsFast();
        EXPECT_NEAR(measuredGainDb(fast, corner, 48000.0), measuredGainDb(exact, corner, 48000.0), 0.05)
            << corner << " Hz";
    }
}

} // namespace

TEST(BiquadLadder, CornerSetAgainMatchesAFreshLadderAfterARateChangeOrAFastMove)
{
    // The exact corner's tangent is kept between calls: a new rate or a per-sample move in between must
    // not leave the coefficients of the old one.
    const auto impulseResponse = [](dsp::BiquadLadder& ladder)
    {
        // The reset makes the response depend on the coefficients alone, so two ladders with equal
        // settings must return identical vectors.
        std::vector<float> buffer(256, 0.0f);
        buffer[0] = 1.0f;
        ladder.reset();
        ladder.process(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
        return buffer;
    };
    dsp::BiquadLadder fresh;
    fresh.setResonance(0.5f);
    fresh.setSampleRate(96000.0f);
    fresh.setCutoff(1200.0f);

    // The same 1200 Hz is requested at both rates, so a tangent kept by cutoff alone would wrongly
    // be reused after the rate change. The fast move to 300 Hz then has to be undone by the last
    // call, although its argument equals that of the previous exact one.
    dsp::BiquadLadder moved;
    moved.setResonance(0.5f);
    moved.setSampleRate(48000.0f);
    moved.setCutoff(1200.0f);
    moved.setSampleRate(96000.0f);
    moved.setCutoffFast(300.0f);
    moved.setCutoff(1200.0f);

    EXPECT_EQ(impulseResponse(moved), impulseResponse(fresh));
}
