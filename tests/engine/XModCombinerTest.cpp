/*
 * Checks how a base value and a modulation sum are combined under the additive, exponential and
 * proportional rules. A table of cases runs through one parameterised test, which builds a
 * combiner from the case's rule and ratio and compares a single modulate() result. Separate tests
 * cover the ratio's precision and a modulation that is not a number.
 */
#include "engine/XModCombiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// One table row: the depth ratio r is numerator / denominator, modulation is m in the formulas
// below, and expected is the result after clamping to rangeStart and rangeEnd.
struct CombineCase
{
    XModParameterType type;
    int numerator;
    int denominator;
    float value;
    float modulation;
    float rangeStart;
    float rangeEnd;
    float expected;
};

class XModCombine : public ::testing::TestWithParam<CombineCase>
{
};

TEST_P(XModCombine, RuleThenClampToTheRange)
{
    const CombineCase c = GetParam();
    const XModCombiner combiner(c.type, c.numerator, c.denominator);
    EXPECT_FLOAT_EQ(combiner.modulate(c.value, c.modulation, c.rangeStart, c.rangeEnd), c.expected);
}

// With ratio 100/12, a modulation of 0.12 gives r m = 1, one doubling, so 100 becomes 200. With
// ratio 4, a modulation of -4 gives 2^-16, so 1000 falls to about 0.015 and is raised to the range
// start, 20. In the last two rows 1e-9 is too small to change the float value itself, so the
// expected result comes from the clamp alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, XModCombine,
    ::testing::Values(
        // additive: v + r m
        CombineCase{XModParameterType::Additive, 4, 1, 0.5f, 0.1f, 0.0f, 1.0f, 0.9f},
        CombineCase{XModParameterType::Additive, 4, 1, 0.5f, 0.25f, 0.0f, 1.0f, 1.0f},   // 1.5 clamped
        CombineCase{XModParameterType::Additive, 4, 1, 0.5f, -0.25f, 0.0f, 1.0f, 0.0f},  // -0.5 clamped
        CombineCase{XModParameterType::Additive, 1, 2, 10.0f, -1.0f, 0.0f, 20.0f, 9.5f}, // ratio 1/2
        // exponential: v 2^(r m)
        CombineCase{XModParameterType::Exponential, 4, 1, 1000.0f, 0.25f, 20.0f, 20000.0f, 2000.0f},
        CombineCase{XModParameterType::Exponential, 4, 1, 1000.0f, -0.5f, 20.0f, 20000.0f, 250.0f},
        CombineCase{XModParameterType::Exponential, 100, 12, 100.0f, 0.12f, 0.0f, 1.0e6f, 200.0f},
        CombineCase{XModParameterType::Exponential, 100, 12, 100.0f, 1.0f, 0.0f, 20000.0f, 20000.0f},
        CombineCase{XModParameterType::Exponential, 4, 1, 1000.0f, -4.0f, 20.0f, 20000.0f, 20.0f},
        // proportional: v (1 + r m)
        CombineCase{XModParameterType::Proportional, 1, 1, 0.8f, 0.25f, 0.0f, 2.0f, 1.0f},
        CombineCase{XModParameterType::Proportional, 2, 1, 0.8f, -0.5f, 0.0f, 2.0f, 0.0f},
        CombineCase{XModParameterType::Proportional, 2, 1, 0.8f, -0.5f, 0.2f, 2.0f, 0.2f},
        CombineCase{XModParameterType::Proportional, 2, 1, 0.8f, 1.0f, 0.0f, 2.0f, 2.0f},
        // a sum of exactly 0 passes the value unchanged, even outside the range
        CombineCase{XModParameterType::Additive, 4, 1, 1.5f, 0.0f, 0.0f, 1.0f, 1.5f},
        CombineCase{XModParameterType::Exponential, 4, 1, -3.0f, 0.0f, 0.0f, 1.0f, -3.0f},
        // while the smallest modulation brings it into range
        CombineCase{XModParameterType::Additive, 4, 1, 1.5f, 1e-9f, 0.0f, 1.0f, 1.0f},
        CombineCase{XModParameterType::Proportional, 1, 1, -3.0f, 1e-9f, 0.0f, 1.0f, 0.0f}));

TEST(XModCombiner, DepthRatioIsTheSinglePrecisionQuotient)
{
    EXPECT_EQ(XModCombiner(XModParameterType::Exponential, 4, 1).getDepthRatio(), 4.0f);
    // Compared exactly: an integer division would give 8 instead of about 8.33.
    EXPECT_EQ(XModCombiner(XModParameterType::Exponential, 100, 12).getDepthRatio(), 100.0f / 12.0f);
}

// Comparisons with NaN are false, so whether a clamp stops it depends on how its comparisons are
// written. Any result within the range passes here, for each of the three rules; no particular
// value is required.
TEST(XModCombiner, NotANumberNeverLeavesTheRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (XModParameterType type :
         {XModParameterType::Additive, XModParameterType::Exponential, XModParameterType::Proportional})
    {
        const XModCombiner combiner(type, 4, 1);
        const float result = combiner.modulate(0.5f, nan, 0.0f, 1.0f);
        EXPECT_FALSE(std::isnan(result));
        EXPECT_GE(result, 0.0f);
        EXPECT_LE(result, 1.0f);
    }
}

} // namespace
