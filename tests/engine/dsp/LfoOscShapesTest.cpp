/*
 * Checks the LFO shapes through their common interface: a rate and period are set, the phase is
 * set or advanced by a number of samples, and the value is read. The periodic shapes are compared
 * with known points and true curves. The noises are checked for when they draw and how far they
 * spread, and the chaotic sine for the timing of its events. Many checks run two instances side by
 * side and expect equal values, which relies on fresh noise objects producing the same sequence.
 */
#include "engine/dsp/LfoOscBasicShapes.h"
#include "engine/dsp/LfoOscChaosin.h"
#include "engine/dsp/LfoOscNPhase.h"
#include "engine/dsp/LfoOscNoiseBrown.h"
#include "engine/dsp/LfoOscNoiseRed.h"
#include "engine/dsp/LfoOscNoiseWhite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

constexpr double pi = 3.141592653589793;

struct Landmarks
{
    const char* name;
    // A factory rather than an object, since test parameters must be copyable and a unique_ptr is
    // not.
    std::function<std::unique_ptr<dsp::LfoOscInterface>()> make;
    float atStart, atQuarter, atHalf, atThreeQuarters;
};

class LfoShapeLandmarks : public ::testing::TestWithParam<Landmarks>
{
};

TEST_P(LfoShapeLandmarks, ValuesAtQuarterCycles)
{
    const Landmarks c = GetParam();
    auto shape = c.make();
    const float expected[] = {c.atStart, c.atQuarter, c.atHalf, c.atThreeQuarters};
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        shape->setPhase(quarter * 0.25);
        EXPECT_NEAR(shape->getValue(), expected[quarter], 1e-6f) << c.name << " at " << quarter << "/4";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LfoShapeLandmarks,
    ::testing::Values(
        Landmarks{"sine", [] { return std::make_unique<dsp::LfoOscSin>(); }, 0.0f, 1.0f, 0.0f, -1.0f},
        Landmarks{"triangle", [] { return std::make_unique<dsp::LfoOscTriangle>(); }, 1.0f, 0.0f, -1.0f,
                  0.0f},
        Landmarks{"square", [] { return std::make_unique<dsp::LfoOscSquare>(); }, 1.0f, 1.0f, -1.0f, -1.0f},
        Landmarks{"saw", [] { return std::make_unique<dsp::LfoOscSaw>(); }, -1.0f, -0.5f, 0.0f, 0.5f},
        Landmarks{"half cosine", [] { return std::make_unique<dsp::LfoOscHalfCos>(); }, -1.0f, -0.69634956f,
                  0.0f, 0.69634956f}));

// The tolerance sits just above the error of the approximation: at x = 0.25 the half cosine gives
// -0.69634956 against a true -0.70710678, about 0.0108 off.
TEST(LfoShapes, CubicSineAndHalfCosineFollowTheTrueCurves)
{
    dsp::LfoOscSin sine;
    dsp::LfoOscHalfCos halfCos;
    for (int i = 0; i < 1000; ++i)
    {
        const double x = i / 1000.0;
        sine.setPhase(x);
        halfCos.setPhase(x);
        ASSERT_NEAR(sine.getValue(), std::sin(2.0 * pi * x), 0.011) << "x = " << x;
        ASSERT_NEAR(halfCos.getValue(), -std::cos(pi * x), 0.011) << "x = " << x;
    }
    // The half cosine rises over the whole cycle, so it must be near +1 just before the wrap; at
    // phase 0 it is back at -1.
    halfCos.setPhase(0.9999999);
    EXPECT_NEAR(halfCos.getValue(), 1.0f, 1e-5f);
}

TEST(LfoShapes, PhaseRunsAtOneCyclePerPeriodAndWraps)
{
    dsp::LfoOscSaw saw;
    saw.setSampleRate(48000.0f);
    saw.setPeriod(0.5f);
    // One period is 0.5 * 48000 = 24000 samples, so 6000 samples give phase 0.25, and a further
    // 24000 wrap round to the same phase.
    saw.advance(6000); // a quarter of the period
    EXPECT_NEAR(saw.getPhase(), 0.25, 1e-9);
    saw.advance(24000);
    EXPECT_NEAR(saw.getPhase(), 0.25, 1e-9);
    EXPECT_LT(saw.getPhase(), 1.0);
}

TEST(LfoShapes, WhiteNoiseDrawsOncePerAdvanceWhateverItsLength)
{
    dsp::LfoOscNoiseWhite shortSteps;
    dsp::LfoOscNoiseWhite longSteps;
    double sum = 0.0;
    for (int i = 0; i < 10000; ++i)
    {
        shortSteps.advance(1);
        longSteps.advance(4096);
        ASSERT_EQ(shortSteps.getValue(), longSteps.getValue());
        ASSERT_GE(shortSteps.getValue(), -1.0f);
        ASSERT_LT(shortSteps.getValue(), 1.0f);
        sum += shortSteps.getValue();
    }
    // The mean of 10000 uniform draws strays by about 0.006, so 0.03 leaves ample room.
    EXPECT_NEAR(sum / 10000.0, 0.0, 0.03);
    shortSteps.reset();
    EXPECT_EQ(shortSteps.getValue(), 0.0f);
}

// Returns the standard deviation of the noise, read once per 256 samples because the filtered
// noises change no more often than that.
template <typename Noise> double spreadOfNoise(float period)
{
    Noise noise;
    noise.setSampleRate(44100.0f);
    noise.setPeriod(period);
    // Let the filter settle, then measure over thousands of LFO periods.
    const int settle = static_cast<int>(20.0f * period * 44100.0f / 256.0f);
    const int steps = 400000;
    for (int i = 0; i < settle; ++i)
        noise.advance(256);
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        noise.advance(256);
        const double v = noise.getValue();
        sum += v;
        sumSquares += v * v;
    }
    const double mean = sum / steps;
    // The root of the mean square less the squared mean, so a constant offset does not count as
    // spread.
    return std::sqrt(sumSquares / steps - mean * mean);
}

// The periods differ by a factor of 16, while the spreads may differ by a fifth at most. The lower
// bounds keep a nearly silent noise from passing on the ratio alone.
TEST(LfoShapes, FilteredNoiseSpreadDoesNotDependOnThePeriod)
{
    const double brownFast = spreadOfNoise<dsp::LfoOscNoiseBrown>(0.25f);
    const double brownSlow = spreadOfNoise<dsp::LfoOscNoiseBrown>(4.0f);
    EXPECT_GT(brownFast, 0.2);
    EXPECT_NEAR(brownSlow / brownFast, 1.0, 0.2);

    const double redFast = spreadOfNoise<dsp::LfoOscNoiseRed>(0.25f);
    const double redSlow = spreadOfNoise<dsp::LfoOscNoiseRed>(4.0f);
    EXPECT_GT(redFast, 0.1);
    EXPECT_NEAR(redSlow / redFast, 1.0, 0.2);
}

template <typename Noise> void expectStepsEvery256Samples()
{
    Noise split;
    Noise whole;
    split.advance(255);
    EXPECT_EQ(split.getValue(), 0.0f);
    // Makes 510 samples in total: one step is due and 254 samples are carried over. One more
    // sample gives 511 and no step, the next gives 512 and the second step.
    split.advance(255);
    whole.advance(256);
    EXPECT_NE(split.getValue(), 0.0f);
    EXPECT_EQ(split.getValue(), whole.getValue());
    // The second step comes 256 samples after the first, counted across calls.
    split.advance(1);
    EXPECT_EQ(split.getValue(), whole.getValue());
    split.advance(1);
    whole.advance(256);
    EXPECT_EQ(split.getValue(), whole.getValue());
}

TEST(LfoShapes, FilteredNoisesStepOncePer256AccumulatedSamples)
{
    expectStepsEvery256Samples<dsp::LfoOscNoiseBrown>();
    expectStepsEvery256Samples<dsp::LfoOscNoiseRed>();
}

TEST(LfoShapes, NPhaseJumpsByOneNthAtEachStep)
{
    dsp::LfoOscNPhase shape;
    EXPECT_TRUE(shape.hasParameter(0));
    EXPECT_TRUE(shape.hasParameter(1));
    EXPECT_FALSE(shape.hasParameter(2));
    EXPECT_FALSE(shape.hasParameter(-1));
    EXPECT_EQ(shape.getNumPhases(), 2);
    shape.setParameter(1, 1.0f);
    EXPECT_EQ(shape.getNumPhases(), 8);

    // Four phases, one step per period: a sine four periods long that skips a quarter of
    // its cycle at every period boundary.
    shape.setParameter(1, 1.0f / 3.0f);
    ASSERT_EQ(shape.getNumPhases(), 4);
    shape.setSampleRate(1000.0f);
    shape.setPeriod(1.0f);
    shape.setPhase(0.0);
    shape.advance(999);
    EXPECT_NEAR(shape.getValue(), 1.0f, 1e-4f); // a quarter of the slow cycle
    // Completes the period: the slow sine stands at 0.25, and the jump of another 0.25 takes it to
    // 0.5, where it crosses zero.
    shape.advance(1);
    EXPECT_NEAR(shape.getValue(), 0.0f, 1e-4f); // jumped on by another quarter
    shape.advance(500);
    dsp::LfoOscSin reference;
    // After 1500 samples the slow sine has run 1.5 / 4 = 0.375 of its cycle, plus the one jump of
    // 0.25.
    reference.setPhase(0.375 + 0.25);
    EXPECT_NEAR(shape.getValue(), reference.getValue(), 1e-6f);
}

TEST(LfoShapes, ChaosSineWaitsTwoThirdsOfAPeriodBetweenEvents)
{
    dsp::LfoOscChaosin chaos;
    chaos.setSampleRate(44100.0f);
    chaos.setPeriod(1.0f);
    for (int event = 0; event < 5; ++event)
    {
        int idle = 0;
        // The limit of 100000 only keeps a chaos that never starts an event from hanging the test.
        // The expected wait is 44100 * 2 / 3 = 29400 samples, counted anew from the end of each
        // event.
        while (!chaos.isInEvent() && idle < 100000)
        {
            chaos.advance(1);
            ++idle;
        }
        EXPECT_EQ(idle, 29400) << "event " << event;
        int length = 0;
        while (chaos.isInEvent() && length < 1000000)
        {
            chaos.advance(1);
            ++length;
        }
        // Events last between a quarter of a period and four periods.
        EXPECT_GE(length, 44100 / 4 - 2) << "event " << event;
        EXPECT_LE(length, 4 * 44100 + 2) << "event " << event;
    }
}

// Neither a rate nor a period is set here, so two thirds of a period has no meaning and a fixed
// wait takes its place.
TEST(LfoShapes, ChaosSineWithoutRateOrPeriodWaits256Samples)
{
    dsp::LfoOscChaosin chaos;
    chaos.advance(255);
    EXPECT_FALSE(chaos.isInEvent());
    chaos.advance(1);
    EXPECT_TRUE(chaos.isInEvent());
}

TEST(LfoShapes, ChaosSineIsAPlainSineBetweenEvents)
{
    dsp::LfoOscChaosin chaos;
    dsp::LfoOscSin sine;
    for (dsp::LfoOscInterface* s :
         {static_cast<dsp::LfoOscInterface*>(&chaos), static_cast<dsp::LfoOscInterface*>(&sine)})
    {
        s->setSampleRate(44100.0f);
        s->setPeriod(0.5f);
    }
    float largestPush = 0.0f;
    for (int i = 0; i < 44100 * 20; i += 32)
    {
        // Both shapes advance in equal steps, so their phases round alike and the values between
        // events can be compared exactly.
        chaos.advance(32);
        sine.advance(32);
        if (!chaos.isInEvent())
        {
            ASSERT_EQ(chaos.getValue(), sine.getValue()) << "sample " << i;
        }
        largestPush = std::max(largestPush, std::fabs(chaos.getPhaseOffset()));
    }
    // Shows that the 20 seconds did contain events that moved the phase; without them the
    // comparison above would prove little.
    EXPECT_GT(largestPush, 0.05f);
    EXPECT_LE(largestPush, 1.0f);
}

} // namespace
