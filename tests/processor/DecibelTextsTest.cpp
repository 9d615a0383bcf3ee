/*
 * Checks the conversion between linear gain and decibel text both ways: a table of fixed cases
 * pins each direction, and a sweep of gains then goes to text and back.
 */
#include "processor/DecibelTexts.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DecibelTexts, GainsShowAsDecibels)
{
    struct Case
    {
        float gain;
        const char* text;
    };

    // The last cases bracket the floor: 0.0000101 is 20 * log10(0.0000101) = -99.91 dB and still
    // shows a number, while 0.00001, at -100 dB, already shows as -INF.
    const Case cases[] = {{1.0f, "+0.00 dB"},     {0.5f, "-6.02 dB"},       {2.0f, "+6.02 dB"},
                          {0.1f, "-20.00 dB"},    {0.0f, "-INF dB"},        {0.00001f, "-INF dB"},
                          {0.000001f, "-INF dB"}, {0.0000101f, "-99.91 dB"}};

    for (const auto& c : cases)
        EXPECT_EQ(gainToDecibelText(c.gain, 3), c.text) << c.gain;
}

TEST(DecibelTexts, TextsReadBackAsGains)
{
    struct Case
    {
        const char* text;
        float gain;
    };

    // Text without a number counts as 0 dB, so "abc" gives gain 1; spaces and the unit's spelling
    // don't matter.
    const Case cases[] = {{"+6 dB", 1.9952623f}, {"-6.02 dB", 0.5f}, {"0", 1.0f},       {"-INF dB", 0.0f},
                          {"abc", 1.0f},         {"-20dB", 0.1f},    {"  -40 B", 0.01f}};

    // The tolerance is absolute up to gain 1 and relative above it; "-6.02 dB" is really 0.500035,
    // within 0.0001 of 0.5.
    for (const auto& c : cases)
        EXPECT_NEAR(decibelTextToGain(c.text), c.gain, 1e-4f * std::max(1.0f, c.gain)) << c.text;

    // Shown texts read back to the gain within their two decimals.
    for (float gain = 0.001f; gain <= 1.0f; gain *= 1.37f)
        EXPECT_NEAR(decibelTextToGain(gainToDecibelText(gain, 0)), gain, gain * 0.0006f) << gain;

    // "inf" and "nan" give no finite gain; the parameters ignore them.
    EXPECT_FALSE(std::isfinite(decibelTextToGain("inf dB")));
    EXPECT_FALSE(std::isfinite(decibelTextToGain("nan")));
}
