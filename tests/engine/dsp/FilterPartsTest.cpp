/*
 * Checks the filter building blocks by feeding each one test tones, noise or silence and judging
 * the output. Gains and peaks are measured only after a settling stretch has been skipped, while
 * equivalences, bypasses and silence are compared exactly. Objects keep their history between
 * process calls, and several tests rely on that: the limiter hears quiet, loud and quiet again in
 * one run, and the crossfade steps through a chain of requests. Two tests compare one form of an
 * algorithm with another, block against single samples and the limiter against a branching copy
 * defined here, so even a rounding difference fails them.
 */
#include "engine/SignalAnalysis.h"
#include "engine/dsp/BiquadLadder.h"
#include "engine/dsp/Filter2PoleType1.h"
#include "engine/dsp/FirstOrderFilter.h"
#include "engine/dsp/LadderFilter.h"
#include "engine/dsp/PeakLimiter.h"
#include "engine/dsp/SwitchCrossfadeMulti.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{

std::vector<float> sine(double frequency, double amplitude, double rate, int length)
{
    std::vector<float> x(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        x[static_cast<std::size_t>(n)] =
            static_cast<float>(amplitude * std::sin(2.0 * measure::pi * frequency * n / rate));
    return x;
}

// The filter comes in by value, so each measurement runs on a copy and leaves the caller's history
// alone. Frequency 0 needs a constant 1.0 as input, because a sine at 0 Hz would be pure silence.
// The first 8000 samples are left out of the reading so that the start-up transient does not
// count.
double firstOrderGainDb(dsp::FirstOrderFilter f, double frequency, double rate)
{
    auto x = frequency == 0.0 ? std::vector<float>(48000, 1.0f) : sine(frequency, 1.0, rate, 48000);
    f.process(x.data(), x.data(), static_cast<int>(x.size()));
    return measure::gainToDb(measure::toneAmplitude(x, 8000, x.size(), frequency, rate));
}

// Filters made by createFilter2PoleType1 are given back through release(), so unique_ptr must not
// fall back on delete.
struct Deleter
{
    void operator()(dsp::IFilter2PoleType1* f) const { f->release(); }
};
using TwoPole = std::unique_ptr<dsp::IFilter2PoleType1, Deleter>;

} // namespace

TEST(PeakLimiter, HoldsALoudSignalNearFourAndLeavesAQuietOneAlone)
{
    const float rate = 96000.0f;
    dsp::PeakLimiter limiter;
    limiter.setSampleRate(rate);
    limiter.setTimes(0.001f, 0.0f, 0.01f);

    // A peak of 3 gives a quarter-level of 0.75. The level never passes 1, no division takes
    // place, and the samples can be compared for exact equality.
    auto quiet = sine(1000.0, 3.0, rate, 9600);
    auto untouched = quiet;
    limiter.process(quiet.data(), static_cast<int>(quiet.size()));
    EXPECT_EQ(quiet, untouched);

    // A quarter of 40 is 10, and 40 / 10 = 4 is the settled peak. The attack takes 96 samples
    // here, so the window from sample 9600 starts 100 attack times in. The bounds leave room for
    // the ripple of the level.
    auto loud = sine(1000.0, 40.0, rate, 19200);
    limiter.process(loud.data(), static_cast<int>(loud.size()));
    // After a few attack times the level tracks a quarter of the peak (lagging a little
    // within each cycle).
    EXPECT_LT(measure::peak(loud, 9600, loud.size()), 5.0);
    EXPECT_GT(measure::peak(loud, 9600, loud.size()), 3.6);

    // The release lets go within a few of its 10 ms time constants.
    auto after = sine(1000.0, 1.0, rate, 9600);
    // The limiter still carries a level of up to 10 from the loud tone. With a release of 960
    // samples it needs about 2.3 time constants, some 2200 samples, to fall to 1, so from sample
    // 4800 on the tone must pass at its own peak.
    auto reference = after;
    limiter.process(after.data(), static_cast<int>(after.size()));
    EXPECT_NEAR(measure::peak(after, 4800, after.size()), measure::peak(reference, 4800, reference.size()),
                1e-6);
}

TEST(FirstOrderFilter, EmphasisPairIsFlatAtDcAndBoostsThenCutsTheTop)
{
    const double rate = 96000.0;
    dsp::FirstOrderFilter pre;
    pre.setSampleRate(static_cast<float>(rate));
    pre.setFrequency(10000.0f);
    // The first and third numbers set the DC gain, 1 / 1, and the second and fourth the gain at
    // the top, 1.1764705 / 0.3529412 = 3.33.
    pre.setPrototype(1.0f, 1.1764705f, 1.0f, 0.3529412f);
    dsp::FirstOrderFilter de;
    de.setSampleRate(static_cast<float>(rate));
    de.setFrequency(10000.0f);
    // A zero second number leaves a plain low-pass, whose corner is the set frequency over the
    // fourth number: 10000 / 1.1111112 = 9000 Hz.
    de.setPrototype(1.0f, 0.0f, 1.0f, 1.1111112f);

    EXPECT_NEAR(firstOrderGainDb(pre, 0.0, rate), 0.0, 0.01);
    EXPECT_NEAR(firstOrderGainDb(de, 0.0, rate), 0.0, 0.01);
    // The shelf rises towards 20/6 (+10.5 dB); the de-emphasis is a one-pole at 9 kHz.
    EXPECT_GT(firstOrderGainDb(pre, 30000.0, rate), 8.0);
    EXPECT_NEAR(firstOrderGainDb(de, 9000.0, rate), -3.01, 0.05);
}

// Compares with exactly 0.0 at full resonance: even a tiny offset added inside the loop would come
// out as a non-zero peak.
TEST(LadderFilter, ResonantLadderAtRestStaysSilent)
{
    dsp::LadderFilter ladder;
    ladder.setSampleRate(192000.0f);
    ladder.setResonance(1.0f);
    ladder.setCutoff(1000.0f);
    std::vector<float> x(48000, 0.0f);
    ladder.process(x.data(), static_cast<int>(x.size()));
    EXPECT_EQ(measure::peak(x, 0, x.size()), 0.0);
}

TEST(Filter2PoleType1, TypeTwoIsABypassAndTheFilterRestsSilent)
{
    TwoPole bypass(dsp::createFilter2PoleType1(2));
    TwoPole filter(dsp::createFilter2PoleType1(0));
    ASSERT_NE(bypass, nullptr);
    ASSERT_NE(filter, nullptr);

    // One cutoff and one damping value serve four samples, so the signal buffers hold 4 * groups
    // values while process is given the group count.
    const int groups = 256;
    std::vector<float> cutoff(groups, 0.05f), damping(groups, 0.5f);
    auto x = sine(1000.0, 0.5, 192000.0, 4 * groups);
    std::vector<float> y(x.size());
    bypass->process(x.data(), y.data(), cutoff.data(), damping.data(), groups);
    EXPECT_EQ(x, y);

    filter->process(x.data(), y.data(), cutoff.data(), damping.data(), groups);
    // Makes sure type 0 really filters; otherwise the silence check below would also hold for a
    // bypass.
    EXPECT_NE(x, y);

    // Without the reset, the tail of the sine would ring on into the silent block.
    filter->reset();
    std::vector<float> silence(x.size(), 0.0f);
    filter->process(silence.data(), y.data(), cutoff.data(), damping.data(), groups);
    EXPECT_EQ(measure::peak(y, 0, y.size()), 0.0);
}

TEST(SwitchCrossfadeMulti, ARequestDuringAFadeWaitsForItsEnd)
{
    dsp::SwitchCrossfadeMulti fade(3, 0);
    // Asking for the choice already in use starts no fade.
    fade.requestChoice(0);
    fade.advance(1);
    EXPECT_FALSE(fade.isFading());

    fade.requestChoice(1);
    // The fade starts in advance. From then on the current choice is the one being faded in, and
    // the other choice is the one being left.
    fade.advance(10);
    EXPECT_TRUE(fade.isFading());
    EXPECT_EQ(fade.getCurrentChoice(), 1);
    EXPECT_EQ(fade.getOtherChoice(), 0);

    fade.requestChoice(7); // beyond the last choice: the last one
    EXPECT_EQ(fade.getCurrentChoice(), 1);
    // Running exactly to the end of the first fade also starts the waiting one in the same call,
    // so choice 1 moves to the leaving side and samplesToEnd is positive again.
    fade.advance(fade.samplesToEnd());
    EXPECT_EQ(fade.getCurrentChoice(), 2);
    EXPECT_EQ(fade.getOtherChoice(), 1);
    EXPECT_TRUE(fade.samplesToEnd() > 0);

    // No request is waiting now, so the advance after endFade must not begin another fade.
    fade.endFade();
    fade.advance(1);
    EXPECT_FALSE(fade.isFading());
    EXPECT_EQ(fade.getCurrentChoice(), 2);
}

TEST(BiquadLadder, BlockRunMatchesSampleBySampleThroughClipAndLimiter)
{
    // Loud enough for the soft clip, resonant enough for the limiter: the block loop interleaves the three
    // recursions and must give exactly what they give one after another.
    for (const float resonance : {0.0f, 0.7f, 1.0f})
    {
        SCOPED_TRACE(resonance);
        dsp::BiquadLadder block, single;
        // Both ladders get the same calls in the same order, so that any difference comes from the
        // processing alone.
        for (auto* ladder : {&block, &single})
        {
            ladder->setSampleRate(96000.0f);
            ladder->setResonance(resonance);
            ladder->setCutoff(1200.0f);
        }
        auto x = sine(220.0, 300.0, 96000.0, 6000);
        std::vector<float> y(x.size());
        // Uneven block lengths put the block edges at changing places: 1, 14, 27 and so on up to
        // 105, then 105 % 97 + 13 = 21. The last block is cut to what remains.
        for (int start = 0, length = 1; start < static_cast<int>(x.size());
             start += length, length = length % 97 + 13)
        {
            const int n = std::min(length, static_cast<int>(x.size()) - start);
            block.process(y.data() + start, x.data() + start, n);
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(y[i], single.processSample(x[i])) << i;
    }
}

namespace
{
// The limiter as it was written with branches, kept to check that the selects give the same values.
class BranchingPeakLimiter
{
public:
    // Turns times in seconds into per-sample values. The hold is rounded to the nearest sample:
    // 96000 * 0.0004 = 38.4 gives 38.
    BranchingPeakLimiter(float rate, float attack, float hold, float release)
        : attackCoefficient(coefficientFor(rate, attack))
        , releaseCoefficient(coefficientFor(rate, release))
        , holdLength(static_cast<int>(std::floor(rate * hold + 0.5f)))
    {
    }

    // Follows a quarter of the rectified input with one smoothed level and divides by that level
    // once it is above 1. A steady 40 settles the level near 10 and comes out near 4.
    float processSample(float y)
    {
        const float v = (y * 0.25f < 0.0f ? -(y * 0.25f) : y * 0.25f) - level;
        if (v > 0.0f)
        {
            // Each rise rearms the hold, so the release starts only after holdLength samples in a
            // row without a rise.
            holdCounter = holdLength;
            level += v * attackCoefficient;
        }
        else if (holdCounter <= 0)
        {
            level += v * releaseCoefficient;
        }
        else
        {
            holdCounter -= 1;
        }
        // A level of 1 or less returns y untouched, which also keeps the sign of a zero.
        return level > 1.0f ? y / level : y;
    }

    // Public so that the test can compare it with getLevel() after each sample.
    float level = 0.0f;

private:
    // Share of the remaining distance covered per sample: 0.001 s at 96000 Hz is 96 samples,
    // giving 1 - exp(-1/96), about 0.0104. Below one sample the level jumps at once, which also
    // keeps a time of zero from dividing by zero.
    static float coefficientFor(float rate, float seconds)
    {
        const float samples = rate * seconds;
        return samples < 1.0f ? 1.0f : 1.0f - std::exp(-1.0f / samples);
    }

    float attackCoefficient;
    float releaseCoefficient;
    int holdLength;
    int holdCounter = 0;
};

// Comparing bits tells -0.0 from 0.0, which == on floats treats as equal.
std::uint32_t peakLimiterBits(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
} // namespace

TEST(PeakLimiter, SelectsGiveTheBranchingLimiterValuesBitForBit)
{
    // Noise bursts from quiet to far over the limit, with signed zeros and silences between them, so that
    // attack, release, hold and the division all take turns.
    std::mt19937 generator(35);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x;
    for (const float amplitude : {0.5f, 8.0f, 40.0f, 400.0f, 3.0f, 0.0f, 60.0f})
        for (int i = 0; i < 3000; ++i)
        {
            const float r = uniform(generator);
            // Cubing keeps the sign but makes large values rare: r = 0.5 gives 0.125 of the
            // amplitude. Peaks thus stand apart and leave room for hold and release. At amplitude
            // 0 the sign of r picks the sign of the zero.
            x.push_back(amplitude == 0.0f ? (r < 0.0f ? -0.0f : 0.0f) : amplitude * r * r * r);
        }
    // In samples the holds are 0, 38 and 1920: no hold at all, a short one and a long one.
    for (const float hold : {0.0f, 0.0004f, 0.02f})
    {
        SCOPED_TRACE(hold);
        dsp::PeakLimiter limiter;
        limiter.setSampleRate(96000.0f);
        limiter.setTimes(0.001f, hold, 0.01f);
        BranchingPeakLimiter reference(96000.0f, 0.001f, hold, 0.01f);
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const float expected = reference.processSample(x[i]);
            ASSERT_EQ(peakLimiterBits(limiter.processSample(x[i])), peakLimiterBits(expected)) << i;
            // While the level is at most 1 the output is just the input, so a drift of the level
            // would show only here.
            ASSERT_EQ(peakLimiterBits(limiter.getLevel()), peakLimiterBits(reference.level)) << i;
        }
    }
}
