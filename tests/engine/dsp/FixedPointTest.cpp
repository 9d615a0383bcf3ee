/*
 * Checks the integer shift against a floored division and the fixed-point power of two against
 * std::exp2, including the ends of their ranges.
 */
#include "engine/dsp/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace dsp::fixed;

TEST(FixedPoint, ShiftRightFloorsNegativeValues)
{
    for (std::int64_t x : {std::int64_t(-1), std::int64_t(-2), std::int64_t(-4097), -(std::int64_t(1) << 40),
                           std::numeric_limits<std::int64_t>::min(), std::int64_t(0), std::int64_t(12345)})
        for (int s : {1, 12, 32})
            EXPECT_EQ(shiftRight(x, s), static_cast<std::int64_t>(
                                            std::floor(static_cast<long double>(x) / std::ldexp(1.0L, s))))
                << x << " >> " << s;
    // Flooring gives -2 where division towards zero would give -1.
    EXPECT_EQ(shiftRight(std::int32_t(-3), 1), -2);
    EXPECT_EQ(shiftRight(std::numeric_limits<std::int32_t>::min(), 31), -1);
}

TEST(FixedPoint, OctaveFractionFollowsTwoToTheX)
{
    EXPECT_EQ(pow2Fraction(0), 0x80000000u);
    for (double x = 0.0; x < 1.0; x += 1.0 / 64.0)
    {
        // The fraction x is scaled by 2^32 and the result by 2^31, so 0x80000000 stands for 1.0.
        // The largest fraction must come close to 2^32 without wrapping.
        const auto u = static_cast<std::uint32_t>(x * 4294967296.0);
        const double cents = 1200.0 * std::log2(pow2Fraction(u) / (2147483648.0 * std::exp2(x)));
        EXPECT_LT(std::abs(cents), 0.1) << x;
    }
    EXPECT_GT(pow2Fraction(0xFFFFFFFFu), 0xFFFF0000u);
}

} // namespace
