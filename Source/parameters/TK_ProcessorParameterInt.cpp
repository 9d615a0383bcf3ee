/*
 * Stores a whole number as a float in its own units and converts it to and from the host's 0..1
 * position at each call, using one range built at construction. A host write passes the lock and
 * finiteness tests, is mapped to a value, stored, and then reported through valueChanged. Texts
 * run through two functions that the constructor makes sure are set, so the text methods call them
 * without a test.
 */
#include "TK_ProcessorParameterInt.h"

#include "ParameterMath.h"

#include <cmath>

namespace
{
juce::NormalisableRange<float> makeIntegerRange(int minimum, int maximum)
{
    // With limits 0 and 4, position 0.6 maps to 2.4, which snaps to 2, and 2 maps back to position
    // 0.5.
    juce::NormalisableRange<float> range{
        (float)minimum, (float)maximum,
        [](float start, float end, float p) { return juce::jlimit(start, end, start + p * (end - start)); },
        [](float start, float end, float v) { return juce::jlimit(0.0f, 1.0f, (v - start) / (end - start)); },
        // std::nearbyint rounds ties to even in the default rounding mode.
        [](float start, float end, float v) { return std::nearbyint(juce::jlimit(start, end, v)); }};
    // The range constructor that takes functions has no argument for a step, so it is set
    // afterwards for code that asks the range for its interval.
    range.interval = 1.0f;
    return range;
}
} // namespace

// The class declares range before defaultValue, so range is already built when the default's
// position is computed from it. Keep that order.
TK_ProcessorParameterInt::TK_ProcessorParameterInt(const juce::String& id, const juce::String& nameArg,
                                                   int minimum, int maximum, int defaultToUse,
                                                   const juce::String& labelArg, ValueToText valueToTextToUse,
                                                   TextToValue textToValueToUse)
    : juce::RangedAudioParameter(juce::ParameterID{id, 1}, nameArg,
                                 juce::AudioProcessorParameterWithIDAttributes().withLabel(labelArg))
    , range(makeIntegerRange(minimum, maximum))
    , value((float)defaultToUse)
    , defaultValue(parameter_math::toPosition(range, (float)defaultToUse))
    , valueToText(std::move(valueToTextToUse))
    , textToValue(std::move(textToValueToUse))
{
    if (!valueToText)
        valueToText = [](int v, int) { return juce::String(v); };

    if (!textToValue)
        textToValue = [](const juce::String& text) { return parameter_math::readLeadingInt(text); };
}

TK_ProcessorParameterInt::~TK_ProcessorParameterInt() = default;

float TK_ProcessorParameterInt::getValue() const
{
    return parameter_math::toPosition(range, value.load(std::memory_order_relaxed));
}

void TK_ProcessorParameterInt::setValue(float newValue)
{
    if (locked.load(std::memory_order_relaxed))
        return;

    // A NaN fails both comparisons of a clamp and would pass through it into value.
    if (!std::isfinite(newValue))
        return;

    const auto v = parameter_math::fromPosition(range, newValue);
    // Stored before the call below, so that an override of valueChanged that calls get() sees the
    // new number. The call is made even when the number is the same as before.
    value.exchange(v);
    valueChanged(juce::roundToInt(v));
}

float TK_ProcessorParameterInt::getDefaultValue() const
{
    return defaultValue;
}

int TK_ProcessorParameterInt::getNumSteps() const
{
    // Counts both ends: 0..9 gives 10 steps.
    return (int)(std::max(range.end, range.start) - range.start) + 1;
}

juce::String TK_ProcessorParameterInt::getText(float normalisedValue, int maximumLength) const
{
    const auto v = std::isfinite(normalisedValue) ? parameter_math::fromPosition(range, normalisedValue)
                                                  : value.load(std::memory_order_relaxed);
    return valueToText((int)v, maximumLength);
}

float TK_ProcessorParameterInt::getValueForText(const juce::String& text) const
{
    // A host that turns a shown text back into a value must land on the value that showed it: the
    // parameter's own texts (list names such as "Poly") read as their values, in any letter case, before
    // the reader. Wide ranges show plain numbers, which the reader takes anyway.
    constexpr int mostNamedValues = 1024;
    const auto first = (int)range.start, last = (int)range.end;

    // A range of 0..1023 is still searched, 0..1024 is not. If two values share a text, the lower
    // one wins.
    if (last - first < mostNamedValues)
        for (int v = first; v <= last; ++v)
            if (text.equalsIgnoreCase(valueToText(v, 0)))
                return parameter_math::toPosition(range, (float)v);

    return parameter_math::toPosition(range, (float)textToValue(text));
}

void TK_ProcessorParameterInt::valueChanged(int) {}
