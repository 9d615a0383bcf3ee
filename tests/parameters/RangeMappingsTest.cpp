/*
 * Checks the range mappings against their curves written out independently in double precision.
 * One table pairs each range with its formula, and a single loop runs every pair forwards and back
 * over the whole travel. A second test pins single values, including ranges whose ends differ from
 * those the curve reaches.
 */
#include "parameters/RangeMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
struct MappingCase
{
    const char* name;
    juce::NormalisableRange<float> range;
    std::function<double(double)> curve; // the mapping's definition, position to value
};

// Runs from 0 at p = 0 to scale at p = 1. With ratio 16 and scale 1, the midpoint is (4 - 1) / 15
// = 0.2. A ratio of 1 would divide by zero.
double ratioCurve(double p, double ratio, double scale)
{
    return scale * (std::pow(ratio, p) - 1.0) / (ratio - 1.0);
}

std::vector<MappingCase> mappingCases()
{
    using namespace RangeMappings;
    // The formulas have the ends built in, so a range and its curve must change together: 4000 is
    // 20 / 0.005, and 14p - 6 runs from 2^-6 = 1/64 to 2^8 = 256.
    return {
        {"log time", logTime(0.005f, 20.0f), [](double p) { return 0.005 * std::pow(4000.0, p); }},
        {"envelope-time curve", envelopeTimeCurve(0.0f, 256.0f),
         [](double p) { return ratioCurve(p, 65536, 256); }},
        {"fade curve", fadeCurve(0.0f, 256.0f), [](double p) { return ratioCurve(p, 4096, 256); }},
        {"gain taper", gainTaper(0.0f, 1.0f), [](double p) { return ratioCurve(p, 16, 1); }},
        {"drive taper", driveTaper(0.0f, 1.0f), [](double p) { return ratioCurve(p, 32, 1); }},
        {"period curve", periodCurve(1.0f / 64.0f, 256.0f),
         [](double p) { return std::pow(2.0, 14.0 * p - 6.0); }},
        {"hundredfold sweep", hundredfoldSweep(0.2f, 20.0f),
         [](double p) { return 0.2 * std::pow(100.0, p); }},
        {"thousandfold sweep", thousandfoldSweep(16.0f, 16000.0f),
         [](double p) { return 16.0 * std::pow(1000.0, p); }},
        {"delay curve", delayCurve(0.03125f, 2.0f), [](double p) { return std::pow(64.0, p) / 32.0; }},
        {"cubic", cubic(0.0f, 2.0f), [](double p) { return 2.0 * p * p * p; }},
        {"bipolar", bipolar(-1.0f, 1.0f), [](double p) { return 2.0 * p - 1.0; }},
    };
}
} // namespace

TEST(RangeMappings, EachMappingFollowsItsCurveBothWays)
{
    for (const auto& c : mappingCases())
    {
        // No snapping and a neutral skew: the shape comes from the conversion functions alone.
        EXPECT_EQ(c.range.interval, 0.0f) << c.name;
        EXPECT_EQ(c.range.skew, 1.0f) << c.name;

        for (int i = 0; i <= 20; ++i)
        {
            // Steps of 0.05, both ends included.
            const auto p = i / 20.0;
            const auto expected = c.curve(p);
            const auto value = c.range.convertFrom0to1((float)p);
            // The tolerance is absolute up to 1 and relative above it: near 16000 it allows 0.16.
            EXPECT_NEAR(value, expected, 1e-5 * std::max(1.0, std::abs(expected))) << c.name << " at " << p;

            // The inverse gets the mapping's own float result, not the expected value, so this
            // tests the round trip.
            const auto back = c.range.convertTo0to1(value);
            EXPECT_NEAR(back, p, 2e-5) << c.name << " at " << p;
        }
    }
}

TEST(RangeMappings, WorkedValues)
{
    // 256 x 255 / 65535 and 256 x 63 / 4095.
    EXPECT_NEAR(RangeMappings::envelopeTimeCurve(0.0f, 256.0f).convertFrom0to1(0.5f), 0.99610895f, 1e-6f);
    EXPECT_NEAR(RangeMappings::fadeCurve(0.0f, 256.0f).convertFrom0to1(0.5f), 3.9384615f, 1e-5f);

    // The fade curve ends at 256 and the period curve spans 1/64 to 256 whatever the range says.
    EXPECT_NEAR(RangeMappings::fadeCurve(0.0f, 10.0f).convertFrom0to1(1.0f), 256.0f, 1e-3f);
    EXPECT_NEAR(RangeMappings::periodCurve(0.0f, 1.0f).convertFrom0to1(0.0f), 1.0f / 64.0f, 1e-7f);
    EXPECT_NEAR(RangeMappings::periodCurve(0.0f, 1.0f).convertFrom0to1(1.0f), 256.0f, 1e-3f);

    // The sweeps stop at their end.
    EXPECT_FLOAT_EQ(RangeMappings::thousandfoldSweep(16.0f, 1000.0f).convertFrom0to1(1.0f), 1000.0f);

    // The cubic's inverse treats (nearly) zero as the start.
    EXPECT_EQ(RangeMappings::cubic(0.0f, 2.0f).convertTo0to1(0.0f), 0.0f);
    // The cube root of 0.25 / 2 = 0.125 is 0.5.
    EXPECT_NEAR(RangeMappings::cubic(0.0f, 2.0f).convertTo0to1(0.25f), 0.5f, 1e-6f);

    // The log time holds its ends exactly.
    const auto logTime = RangeMappings::logTime(0.005f, 20.0f);
    EXPECT_EQ(logTime.convertFrom0to1(0.0f), 0.005f);
    EXPECT_EQ(logTime.convertFrom0to1(1.0f), 20.0f);
    // Halfway lies at the geometric mean of the ends, about 0.316, not at their average.
    EXPECT_NEAR(logTime.convertFrom0to1(0.5f), std::sqrt(0.005f * 20.0f), 1e-6f);
}
