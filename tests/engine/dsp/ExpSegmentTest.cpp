/*
 * Tests exponential segments of finite length and the glide that moves a value to a target in a
 * set time. A segment's level is an offset plus a distance that is multiplied by the coefficient
 * at each sample; the offset lies beyond the goal by the threshold, so the curve crosses the goal
 * after a countable number of samples. Tests configure a segment, read samplesLeft, then render or
 * advance and compare the two. The glide tests set rate and time before the target and step until
 * the movement stops.
 */
#include "engine/dsp/ExpGlide.h"
#include "engine/dsp/ExpSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// With from 1, goal 0, coefficient 0.99 and threshold 0.01 the curve aims at -0.01. Its distance
// 1.01 * 0.99^n falls to 0.01 at n = 459.2, so sample 460 is the first one past the goal.
struct SegmentCase
{
    float from;
    float goal;
    float coefficient;
    float threshold;
};

class ExpSegmentLength : public ::testing::TestWithParam<SegmentCase>
{
};

// Which side of the goal a value lies on, seen from the start.
bool hasCrossed(float value, const SegmentCase& c)
{
    // Landing exactly on the goal counts as crossed, in both directions.
    return c.from > c.goal ? value <= c.goal : value >= c.goal;
}

TEST_P(ExpSegmentLength, RenderedCurveCrossesTheGoalExactlyWhereTheSegmentEnds)
{
    const SegmentCase c = GetParam();
    dsp::ExpSegment segment;
    // The start value comes last here, whereas it is the first field of the case.
    segment.configure(c.goal, c.coefficient, c.threshold, c.from);
    const int length = segment.samplesLeft;
    ASSERT_GT(length, 0);

    // The 16 extra samples show what render writes once the segment has run out.
    std::vector<float> out(static_cast<size_t>(length) + 16);
    segment.render(out.data(), static_cast<int>(out.size()));

    EXPECT_FLOAT_EQ(out[0], c.from);
    for (int i = 0; i < length; ++i)
        ASSERT_FALSE(hasCrossed(out[static_cast<size_t>(i)], c)) << "crossed early at sample " << i;
    for (size_t i = static_cast<size_t>(length); i < out.size(); ++i)
    {
        EXPECT_TRUE(hasCrossed(out[i], c)) << "not crossed at sample " << i;
        // After its end render holds the level it reached, which may lie slightly past the goal
        // but not beyond the aim point, one threshold away.
        EXPECT_NEAR(out[i], c.goal, c.threshold);
    }
    EXPECT_EQ(segment.samplesLeft, 0);
}

TEST_P(ExpSegmentLength, AdvancingOverTheSegmentLandsExactlyOnTheGoal)
{
    const SegmentCase c = GetParam();
    dsp::ExpSegment stepped;
    stepped.configure(c.goal, c.coefficient, c.threshold, c.from);
    // Copied before either one moves, so both follow the same curve from the same start.
    dsp::ExpSegment rendered = stepped;
    const int length = stepped.samplesLeft;

    // Advancing in uneven chunks follows the same curve as rendering sample by sample.
    std::vector<float> out(static_cast<size_t>(length));
    rendered.render(out.data(), length);
    int position = 0;
    for (int chunk : {1, 7, 32, 100, 333})
    {
        // Keeps the index below inside the buffer and leaves at least one sample for the final
        // advance. The positions are 1, 8, 40, 140 and 473; the case from -2 to 3 lasts about 119
        // samples and stops after 40.
        if (position + chunk >= length)
            break;
        stepped.advance(chunk);
        position += chunk;
        const float expected = out[static_cast<size_t>(position)];
        EXPECT_NEAR(stepped.value(), expected, 1e-5f * std::fabs(c.from - c.goal)) << "after " << position;
    }
    // Advancing over exactly the remaining samples must give the goal itself, without the small
    // overshoot that render may hold.
    stepped.advance(length - position);
    EXPECT_EQ(stepped.value(), c.goal);
    EXPECT_EQ(stepped.samplesLeft, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpSegmentLength,
                         ::testing::Values(SegmentCase{0.0f, 1.0f, 0.999f, 0.01f},
                                           SegmentCase{1.0f, 0.0f, 0.99f, 0.01f},
                                           SegmentCase{0.75f, 0.25f, 0.9995f, 0.01f},
                                           SegmentCase{-2.0f, 3.0f, 0.98f, 0.5f},
                                           SegmentCase{0.0f, 1.0f, 0.99609375f, 0.00390625f}));

TEST(ExpSegment, TimeConstantSetsTheLengthInSamples)
{
    // A decay towards 0.01 beyond the goal that should last 0.1 s at 48 kHz.
    const float seconds = 0.1f;
    const float rate = 48000.0f;
    dsp::ExpSegment segment;
    // The coefficient shrinks the distance to one hundredth over 4800 samples. From 1.01 down to
    // 0.01 is a factor of 101, which takes about 4810.
    segment.configure(0.0f, std::exp(std::log(0.01f) / (seconds * rate)), 0.01f, 1.0f);
    // Starting 1.01 above the aim point it needs a little longer than the time constant.
    const double expected = seconds * rate * std::log(0.01 / 1.01) / std::log(0.01);
    EXPECT_NEAR(segment.samplesLeft, expected, 2.0);
}

TEST(ExpSegment, StartCloseToTheGoalEndsAtOnce)
{
    dsp::ExpSegment segment;
    // The start is 0.005 from the goal, inside both the threshold and the 0.05 named below. The
    // value becomes the goal at once instead of staying at 0.505.
    segment.configure(0.5f, 0.99f, 0.01f, 0.505f);
    EXPECT_EQ(segment.samplesLeft, 0);
    EXPECT_EQ(segment.value(), 0.5f);

    // Within the threshold but not within 0.05: the approach still runs.
    segment.configure(0.5f, 0.99f, 0.2f, 0.6f);
    EXPECT_GT(segment.samplesLeft, 0);
}

TEST(ExpSegment, CoefficientOfOneNeverEndsAndNeverMoves)
{
    dsp::ExpSegment segment;
    segment.configure(0.0f, 1.0f, 0.01f, 0.7f);
    // The largest 32-bit int stands for a segment without end, as a distance that does not shrink
    // never reaches the goal.
    EXPECT_EQ(segment.samplesLeft, 2147483647);
    // Later values are compared with this one and not with 0.7, because adding offset and distance
    // may round.
    const float before = segment.value();
    segment.advance(10000000);
    EXPECT_EQ(segment.value(), before);
    std::vector<float> out(64);
    segment.render(out.data(), 64);
    for (float v : out)
        EXPECT_EQ(v, before);
}

// The render loop as it was before a held level was filled, kept to check the fill against.
void expSegmentRenderByMultiplying(dsp::ExpSegment& segment, float* out, int n)
{
    // Limits the moving part to the block, and to zero when nothing is left.
    const int m = std::max(0, std::min(segment.samplesLeft, n));
    // The distance is multiplied in double within a block and rounded to float once at its end.
    // Results can therefore depend on the block size, so both renderers must be given the same
    // blocks.
    double d = segment.distance;
    for (int i = 0; i < m; ++i)
    {
        out[i] = static_cast<float>(segment.offset + d);
        d = d * segment.coefficient;
    }
    segment.samplesLeft -= m;
    segment.distance = static_cast<float>(d);
    const float held = segment.offset + segment.distance;
    for (int i = m; i < n; ++i)
        out[i] = held;
}

TEST(ExpSegment, HeldLevelRendersTheValuesOfTheMultiplyingLoop)
{
    // Endless, and with a length that ends inside a block, from levels whose sum with the offset rounds.
    for (const float from : {0.7f, -0.3f, 1.0e-7f, 0.123456789f, 3.0e6f})
        for (const float threshold : {0.01f, 0.3f})
            for (const int length : {-1, 5})
            {
                SCOPED_TRACE(::testing::Message() << from << " " << threshold << " " << length);
                dsp::ExpSegment filled;
                if (length < 0)
                    filled.configure(0.33f, 1.0f, threshold, from);
                else
                    filled.configureWithLength(0.33f, 1.0f, threshold, from, length);
                dsp::ExpSegment multiplied = filled;
                std::vector<float> a(40), b(40);
                for (int block = 0; block < 3; ++block)
                {
                    filled.render(a.data(), 40);
                    expSegmentRenderByMultiplying(multiplied, b.data(), 40);
                    // Comparing bytes is stricter than comparing floats, as it also tells 0 from
                    // -0.
                    for (std::size_t i = 0; i < a.size(); ++i)
                        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(float)), 0) << block << ":" << i;
                    // The remaining count and distance must match as well, or a difference would
                    // surface only in a later block.
                    ASSERT_EQ(filled.samplesLeft, multiplied.samplesLeft);
                    ASSERT_EQ(std::memcmp(&filled.distance, &multiplied.distance, sizeof(float)), 0);
                }
            }
}

struct GlideCase
{
    float rate;
    float time;
};

class ExpGlideTiming : public ::testing::TestWithParam<GlideCase>
{
};

TEST_P(ExpGlideTiming, ReachesTheTargetAfterItsTime)
{
    const GlideCase c = GetParam();
    dsp::ExpGlide glide;
    glide.setSampleRate(c.rate);
    glide.setTime(c.time);
    glide.setImmediate(100.0f);
    glide.setTarget(200.0f);

    int samples = 0;
    float previous = glide.getValue();
    EXPECT_EQ(previous, 100.0f);
    // The sample cap ends the loop even if the glide never reports that it has finished.
    while (glide.isGliding() && samples < 10000000)
    {
        glide.advance(1);
        ++samples;
        EXPECT_GE(glide.getValue(), previous);
        previous = glide.getValue();
    }
    // Allows one percent plus two samples: 0.1 s at 44.1 kHz expects 4410 samples, give or take
    // about 46.
    EXPECT_NEAR(samples, c.time * c.rate, 0.01 * c.time * c.rate + 2.0);
    glide.advance(1);
    EXPECT_EQ(glide.getValue(), 200.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, ExpGlideTiming,
                         ::testing::Values(GlideCase{44100.0f, 0.1f}, GlideCase{48000.0f, 0.05f},
                                           GlideCase{96000.0f, 0.1f}, GlideCase{44100.0f, 1.0f}));

TEST(ExpGlide, TimeZeroJumpsOnTheNextAdvance)
{
    dsp::ExpGlide glide;
    glide.setSampleRate(48000.0f);
    glide.setTime(0.0f);
    glide.setImmediate(1.0f);
    // Setting the target does not move the value, even with a time of zero; the advance does.
    glide.setTarget(5.0f);
    glide.advance(1);
    EXPECT_EQ(glide.getValue(), 5.0f);
    EXPECT_FALSE(glide.isGliding());
}

TEST(ExpGlide, NewTargetMidGlideContinuesFromThePresentValue)
{
    dsp::ExpGlide glide;
    glide.setSampleRate(48000.0f);
    glide.setTime(0.1f);
    glide.setTarget(1.0f);
    // Half of the 4800 samples that 0.1 s takes, starting from the initial value 0.
    glide.advance(2400);
    const float middle = glide.getValue();
    EXPECT_GT(middle, 0.1f);
    EXPECT_LT(middle, 0.99f);
    glide.setTarget(-1.0f);
    EXPECT_FLOAT_EQ(glide.getValue(), middle);
    // The new target starts a full glide time again, so slightly more than 4800 samples are needed
    // to arrive.
    glide.advance(4900);
    EXPECT_EQ(glide.getValue(), -1.0f);
}

TEST(ExpGlide, JumpToTargetAndIdleConstruction)
{
    dsp::ExpGlide glide;
    EXPECT_EQ(glide.getValue(), 0.0f);
    EXPECT_FALSE(glide.isGliding());
    // Neither rate nor time has been set, so a new target must count as gliding with the defaults
    // too.
    glide.setTarget(3.0f);
    EXPECT_TRUE(glide.isGliding());
    glide.jumpToTarget();
    EXPECT_EQ(glide.getValue(), 3.0f);
    EXPECT_FALSE(glide.isGliding());
}

} // namespace
