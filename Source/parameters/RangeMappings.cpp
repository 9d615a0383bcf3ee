/*
 * Builds ranges that convert between a normalised position and a parameter value along a chosen
 * curve. Each builder gives makeRange two lambdas, one for each direction, and four builders share
 * exponentialCurve, differing only in k and the scale. Both formulas of a pair must change
 * together, or a value would no longer return to the position it came from.
 */
#include "RangeMappings.h"

#include <cmath>

namespace
{
using Remap = juce::NormalisableRange<float>::ValueRemapFunction;

// Positions outside 0..1 (from rounding at the ends) are limited here so the range never sees them; the range
// limits its result the same way.
float limitPosition(double p)
{
    // A NaN fails the first comparison and becomes 0, and so does the minus infinity from the
    // logarithm of 0.
    return p > 0.0 ? (p < 1.0 ? (float)p : 1.0f) : 0.0f;
}

juce::NormalisableRange<float> makeRange(float start, float end, Remap fromPosition, Remap toPosition)
{
    return {start, end, std::move(fromPosition), std::move(toPosition)};
}

// (e^(pk) - 1) / (e^k - 1) scaled to the end: the exponential curves with k = ln(ratio).
juce::NormalisableRange<float> exponentialCurve(float start, float end, double k, bool scaleToEnd,
                                                double fixedScale)
{
    return makeRange(
        start, end,
        [k, scaleToEnd, fixedScale](float, float e, float p)
        {
            const auto scale = scaleToEnd ? (double)e : fixedScale;
            // With k = ln 16, as in gainTaper, p = 0.5 gives (4 - 1) / 15 = 0.2 of the end; the
            // inverse takes ln(15 * 0.2 + 1) / ln 16 back to 0.5.
            return (float)((std::exp((double)p * k) - 1.0) / (std::exp(k) - 1.0) * scale);
        },
        [k, scaleToEnd, fixedScale](float, float e, float x)
        {
            const auto scale = scaleToEnd ? (double)e : fixedScale;
            return limitPosition(std::log((std::exp(k) - 1.0) * (double)x / scale + 1.0) / k);
        });
}
} // namespace

juce::NormalisableRange<float> RangeMappings::logTime(float start, float end)
{
    return makeRange(
        start, end,
        [](float s, float e, float p)
        {
            // Both ends are returned exactly, free of rounding in exp and log. Between them the
            // curve is geometric: a range of 1 to 100 gives 10 at p = 0.5.
            if (p <= 0.0f)
                return s;
            if (p >= 1.0f)
                return e;
            return juce::jlimit(s, e, std::exp((std::log(e) - std::log(s)) * p + std::log(s)));
        },
        [](float s, float e, float x)
        { return juce::jlimit(0.0f, 1.0f, (std::log(x) - std::log(s)) / (std::log(e) - std::log(s))); });
}

juce::NormalisableRange<float> RangeMappings::envelopeTimeCurve(float start, float end)
{
    return exponentialCurve(start, end, 11.090354888959125, true, 0.0);
}

juce::NormalisableRange<float> RangeMappings::fadeCurve(float start, float end)
{
    // The scale stays 256 for any end, so p = 0.5 gives 256 * 63 / 4095, about 3.94.
    return exponentialCurve(start, end, 8.317766166719343, false, 256.0);
}

juce::NormalisableRange<float> RangeMappings::gainTaper(float start, float end)
{
    return exponentialCurve(start, end, 2.772588722239781, true, 0.0);
}

juce::NormalisableRange<float> RangeMappings::driveTaper(float start, float end)
{
    return exponentialCurve(start, end, 3.4657359027997265, true, 0.0);
}

juce::NormalisableRange<float> RangeMappings::periodCurve(float start, float end)
{
    // Position 0.5 gives 2^(7 - 6) = 2, and back (1 + 6) / 14 = 0.5.
    return makeRange(
        start, end,
        [](float, float, float p) { return (float)std::exp((14.0 * (double)p - 6.0) * 0.6931471805599453); },
        [](float, float, float x)
        { return limitPosition((std::log((double)x) * 1.4426950408889634 + 6.0) * (1.0 / 14.0)); });
}

juce::NormalisableRange<float> RangeMappings::hundredfoldSweep(float start, float end)
{
    // An end below a hundred times the start flattens the top: from 100 to 5000, positions above
    // about 0.85 all give 5000, which reads back as about 0.85.
    return makeRange(
        start, end,
        [](float s, float e, float p)
        { return (float)std::min((double)s * std::exp((double)p * 4.605170185988092), (double)e); },
        [](float s, float, float x) { return limitPosition((double)std::log(x / s) / 4.605170185988092); });
}

juce::NormalisableRange<float> RangeMappings::thousandfoldSweep(float start, float end)
{
    return makeRange(
        start, end,
        [](float s, float e, float p)
        { return (float)std::min((double)s * std::exp((double)p * 6.907755278982138), (double)e); },
        [](float s, float, float x)
        { return limitPosition(std::log((double)x / (double)s) * 0.14476482730108392); });
}

juce::NormalisableRange<float> RangeMappings::delayCurve(float start, float end)
{
    return makeRange(
        start, end,
        [](float, float, float p) { return (float)(std::exp((double)p * 4.1588830833596715) * 0.03125); },
        [](float, float, float x)
        { return limitPosition((double)std::log(32.0f * x) / 4.1588830833596715); });
}

juce::NormalisableRange<float> RangeMappings::cubic(float start, float end)
{
    // Values up to 1e-20 map to position 0 directly, so the logarithm never gets 0 or a negative
    // number.
    return makeRange(
        start, end,
        [](float, float, float p)
        {
            const auto pd = (double)p;
            return (float)(pd * pd * pd * 2.0);
        },
        [](float, float, float x)
        { return x > 1e-20f ? limitPosition(std::exp(std::log(x * 0.5f) * 0.33333334f)) : 0.0f; });
}

juce::NormalisableRange<float> RangeMappings::bipolar(float start, float end)
{
    return makeRange(
        start, end, [](float, float, float p) { return 2.0f * p - 1.0f; },
        [](float, float, float x) { return limitPosition((x + 1.0f) * 0.5f); });
}
