#pragma once

#include <juce_core/juce_core.h>

// Small conversions shared by the host parameter classes.
namespace parameter_math
{
// The position 0..1 of a value: snapped to a legal value of the range first, as the framework's ranged
// parameters do.
inline float toPosition(const juce::NormalisableRange<float>& range, float v)
{
    return range.convertTo0to1(range.snapToLegalValue(v));
}

// The legal value at a position; the position is limited to 0..1 first.
inline float fromPosition(const juce::NormalisableRange<float>& range, float position)
{
    return range.snapToLegalValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, position)));
}

// The value a position stands for, as a parameter that takes the nearest step reads it (whole-number and
// on/off parameters: they read back, show and save the step) or, for a continuous one, as it is. A host may
// set any position, also between two steps; the engine, the editor and the texts must all hear the same
// value.
inline float valueAt(const juce::NormalisableRange<float>& range, float position, bool stepped)
{
    const auto value = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, position));
    return stepped ? range.snapToLegalValue(value) : value;
}

// The text's leading decimal integer as the C library's atoi reads it (leading white space, an optional sign,
// digits; 0 when there are none), but saturated at the int limits instead of overflowing.
int readLeadingInt(const juce::String& text);
} // namespace parameter_math
