#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/**
    A whole number read from the settings file or from project data. A damaged or hand-edited file can hold
    any number there, and converting one beyond the range of int, or one that is no number, to int is
    undefined: numbers beyond the range are limited to it, and one that is no number gives the fallback.
    Whole numbers, booleans and text read as the framework reads them.
*/
inline int wholeNumberSetting(const juce::var& value, int fallback)
{
    if (value.isInt() || value.isBool() || value.isString())
        return static_cast<int>(value);

    const double number = static_cast<double>(value);
    if (std::isnan(number))
        return fallback;

    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(juce::jlimit(lowest, highest, number));
}
