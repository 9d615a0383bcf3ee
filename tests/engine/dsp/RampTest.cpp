/*
 * Measures how long the ramps, the switch crossfade and the sub-block scheduler take and where
 * they stand on the way. The tests set a time, a rate and a target, then advance in one stretch or
 * sample by sample through samplesUntilRest. LinearRamp keeps a fixed slope, so its duration grows
 * with the distance; AtomicLinearRamp keeps a fixed duration. Moves last whole samples, hence
 * tolerances of about one sample, while end values are compared exactly.
 */
#include "engine/dsp/AtomicLinearRamp.h"
#include "engine/dsp/LinearRamp.h"
#include "engine/dsp/SubBlockScheduler.h"
#include "engine/dsp/SwitchCrossfade.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Samples until a ramp of any kind stops moving, advancing one sample at a time.
template <typename Ramp> int samplesUntilRest(Ramp& ramp, int limit = 10000000)
{
    // The limit makes a ramp that never rests fail the caller's comparison instead of hanging the
    // test.
    int samples = 0;
    while (ramp.isRamping() && samples < limit)
    {
        ramp.advance(1);
        ++samples;
    }
    return samples;
}

struct SlopeCase
{
    float rate;
    float from;
    float to;
};

class LinearRampSlope : public ::testing::TestWithParam<SlopeCase>
{
};

// The slope is one unit per ramp time, so 0.3 to 0.5 at 48 kHz and 5 ms lasts 0.2 * 240 = 48
// samples.
TEST_P(LinearRampSlope, MovesAtOneFullScalePerRampTime)
{
    const SlopeCase c = GetParam();
    dsp::LinearRamp ramp;
    ramp.sampleRate = c.rate;
    ramp.rampTime = 0.005f;
    ramp.setTarget(c.from);
    ramp.jumpToTarget();
    ramp.setTarget(c.to);

    // Halfway through in time, halfway there in value.
    const double expectedSamples = std::fabs(c.to - c.from) * 0.005 * c.rate;
    // A copy goes halfway so that ramp keeps its whole move for the count below. The sample count
    // is cut to a whole number, and the expected value uses the same cut: 0.5f - 0.3f falls just
    // under 0.2, giving 23 samples, not 24.
    dsp::LinearRamp probe = ramp;
    probe.advance(static_cast<int>(expectedSamples / 2.0));
    EXPECT_NEAR(probe.current,
                c.from + (c.to - c.from) * (static_cast<int>(expectedSamples / 2.0) / expectedSamples), 1e-5);

    // At 44.1 kHz the full-scale move is 220.5 samples, which no whole number of steps matches.
    EXPECT_NEAR(samplesUntilRest(ramp), expectedSamples, 1.0);
    EXPECT_EQ(ramp.getCurrent(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Rates, LinearRampSlope,
                         ::testing::Values(SlopeCase{44100.0f, 0.0f, 1.0f}, SlopeCase{48000.0f, 0.3f, 0.5f},
                                           SlopeCase{96000.0f, 1.0f, 0.0f},
                                           SlopeCase{192000.0f, -0.5f, 0.25f}));

TEST(LinearRamp, LargeStepLandsExactlyOnTheTargetAndStops)
{
    dsp::LinearRamp ramp;
    ramp.rampTime = 0.005f;
    ramp.sampleRate = 48000.0f;
    ramp.setTarget(0.7f);
    // The move needs only about 168 samples, so this step must stop at the target rather than run
    // past it.
    ramp.advance(100000);
    EXPECT_EQ(ramp.current, static_cast<double>(0.7f));
    EXPECT_FALSE(ramp.isRamping());
}

TEST(LinearRamp, RampTimeZeroJumps)
{
    dsp::LinearRamp ramp;
    ramp.rampTime = 0.0f;
    ramp.setTarget(0.4f);
    EXPECT_EQ(ramp.getCurrent(), 0.4f);
    EXPECT_FALSE(ramp.isRamping());
}

TEST(LinearRamp, SampleRateChangeMidMoveKeepsTheSlopePerSecond)
{
    dsp::LinearRamp ramp;
    ramp.rampTime = 0.01f;
    ramp.sampleRate = 44100.0f;
    ramp.setTarget(1.0f);
    ramp.advance(220); // about half of the 10 ms
    const double remaining = 1.0 - ramp.current;
    ramp.setSampleRate(96000.0f);
    // After 220 of 441 samples about 0.501 of the move is left, or 481 samples at 96 kHz.
    EXPECT_NEAR(samplesUntilRest(ramp) / 96000.0, remaining * 0.01, 1.5 / 96000.0);
}

TEST(LinearRamp, RampTimeSetToZeroMidMoveEndsOnTheTarget)
{
    dsp::LinearRamp ramp;
    ramp.rampTime = 0.01f;
    ramp.sampleRate = 48000.0f;
    ramp.setTarget(1.0f);
    ramp.advance(100);
    ramp.setRampTime(0.0f);
    EXPECT_EQ(ramp.getCurrent(), 1.0f);
    EXPECT_FALSE(ramp.isRamping());

    // A resting ramp stays finite too.
    ramp.setRampTime(0.01f);
    ramp.setRampTime(0.0f);
    ramp.advance(10);
    // A NaN would compare unequal to 1 and fail here.
    EXPECT_EQ(ramp.getCurrent(), 1.0f);
}

TEST(SwitchCrossfade, DefaultSwitchTakesFiftySamplesAt44100)
{
    dsp::SwitchCrossfade fade;
    fade.setTarget(true);
    EXPECT_EQ(fade.samplesToTarget(), 50);
    for (int i = 0; i < 49; ++i)
        fade.advance(1);
    EXPECT_LT(fade.getCurrent(), 1.0f);
    fade.advance(1);
    EXPECT_EQ(fade.getCurrent(), 1.0f);
    EXPECT_FALSE(fade.isRamping());
}

TEST(SwitchCrossfade, LastsTheSameTimeInMillisecondsAtEveryRate)
{
    auto durationMs = [](double rate)
    {
        dsp::SwitchCrossfade fade;
        fade.setSampleRate(rate);
        fade.setTarget(true);
        return 1000.0 * samplesUntilRest(fade) / rate;
    };
    const double at44 = durationMs(44100.0);
    EXPECT_NEAR(at44, 50.0 / 44.1, 1000.0 / 44100.0);
    // The fade would need 54.4 samples at 48 kHz, so durations can agree only to within a sample.
    for (double rate : {48000.0, 88200.0, 96000.0, 192000.0})
        EXPECT_NEAR(durationMs(rate), at44, 1000.0 / 44100.0) << rate << " Hz";
}

TEST(SwitchCrossfade, SampleRateChangeDuringAFadeKeepsItsRemainingTime)
{
    dsp::SwitchCrossfade fade;
    fade.setSampleRate(44100.0);
    fade.setTarget(true);
    fade.advance(25);
    fade.setSampleRate(96000.0);
    EXPECT_NEAR(samplesUntilRest(fade) / 96000.0, 25.0 / 44100.0, 1.5 / 96000.0);
}

TEST(SwitchCrossfade, PreviousValueAndJump)
{
    dsp::SwitchCrossfade fade;
    fade.setTarget(true);
    fade.advance(10);
    const float before = fade.getCurrent();
    fade.advance(10);
    // Previous is the value before the last advance call, here ten samples back, not one.
    EXPECT_EQ(fade.getPrevious(), before);
    EXPECT_GT(fade.getCurrent(), before);

    fade.setTarget(false);
    fade.jumpToTarget();
    EXPECT_EQ(fade.getCurrent(), 0.0f);
    EXPECT_EQ(fade.getPrevious(), 0.0f);
    EXPECT_EQ(fade.samplesToTarget(), 0);
}

struct AtomicRampCase
{
    float time;
    float rate;
    float from;
    float to;
};

class AtomicLinearRampTiming : public ::testing::TestWithParam<AtomicRampCase>
{
};

TEST_P(AtomicLinearRampTiming, EveryMoveTakesItsTimeWhateverTheDistance)
{
    const AtomicRampCase c = GetParam();
    dsp::AtomicLinearRamp ramp(0.0f, c.rate);
    // The time is still 0, so this jumps to the start; after setTime it would begin a ramp of its
    // own.
    ramp.setTarget(c.from);
    ramp.setTime(c.time);
    ramp.setTarget(c.to);

    const double samples = static_cast<double>(c.time) * c.rate;
    dsp::AtomicLinearRamp probe(0.0f, c.rate);
    probe.setTarget(c.from);
    probe.setTime(c.time);
    probe.setTarget(c.to);
    probe.advance(static_cast<int>(samples / 4.0));
    // From 5 to -3 in 4800 samples, the value after 1200 is 3. The tolerance scales with the
    // distance, so the move of 0.01 is held as tightly as the others.
    EXPECT_NEAR(probe.getCurrent(), c.from + (c.to - c.from) * static_cast<int>(samples / 4.0) / samples,
                1e-4 * std::fabs(c.to - c.from));

    // Rounding of the summed increments may cost one extra sample.
    EXPECT_NEAR(samplesUntilRest(ramp), std::lround(samples), 1);
    EXPECT_EQ(ramp.getCurrent(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Moves, AtomicLinearRampTiming,
                         ::testing::Values(AtomicRampCase{0.02f, 44100.0f, 0.0f, 1.0f},
                                           AtomicRampCase{0.02f, 96000.0f, 0.0f, 0.01f},
                                           AtomicRampCase{0.1f, 48000.0f, 5.0f, -3.0f},
                                           AtomicRampCase{128.0f, 1.0f, 0.5f, 0.25f}));

TEST(AtomicLinearRamp, TimeZeroJumpsAndRateChangeKeepsTheRemainingTime)
{
    dsp::AtomicLinearRamp jump(0.0f, 48000.0f);
    jump.setTarget(2.0f);
    EXPECT_EQ(jump.getCurrent(), 2.0f);
    EXPECT_FALSE(jump.isRamping());

    dsp::AtomicLinearRamp ramp(0.02f, 48000.0f);
    ramp.setTarget(1.0f);
    ramp.advance(480); // half of the move
    ramp.setSampleRate(96000.0f);
    // 10 ms of the 20 ms are left, which is 960 samples at the new rate.
    EXPECT_NEAR(samplesUntilRest(ramp), 960, 1);
    EXPECT_EQ(ramp.getCurrent(), 1.0f);
}

TEST(SubBlockScheduler, StepsEndWhereACounterWrapsAndCoverTheRun)
{
    dsp::SubBlockScheduler scheduler;
    scheduler.setPeriod(32);
    // Counters at 5 and 20 of 32 force a step of 12, then 15 and 17 in turn; the end of the run
    // cuts the last step to 13.
    scheduler.start(200, 5, 20);
    int covered = 0;
    int steps = 0;
    int position0 = 5;
    int position1 = 20;
    // The bound on steps ends the loop even if the scheduler never reports that it is done.
    while (!scheduler.isDone() && steps < 100)
    {
        const int step = scheduler.getNextStep();
        ASSERT_GT(step, 0);
        ASSERT_LE(step, 32);
        // No counter passes its period inside a step.
        ASSERT_LE(position0 % 32 + step, 32);
        ASSERT_LE(position1 % 32 + step, 32);
        scheduler.advanceStep();
        covered += step;
        // These positions count on without wrapping, so taking them modulo 32 checks the
        // scheduler's counters independently.
        position0 += step;
        position1 += step;
        ++steps;
        const bool atWrap = position0 % 32 == 0 || position1 % 32 == 0;
        EXPECT_TRUE(atWrap || covered == 200) << "step " << steps << " ends nowhere";
        EXPECT_EQ(scheduler.getCounter(0), position0 % 32);
        EXPECT_EQ(scheduler.getCounter(1), position1 % 32);
    }
    EXPECT_EQ(covered, 200);
}

} // namespace
