/*
 * Keeps a float in real units and converts it to or from the host's normalised position on each
 * call. Host changes arrive through setValue, which drops them while the parameter is locked, and
 * otherwise stores the real value before reporting it to valueChanged. Texts go through the two
 * functions given at construction, or through defaults made there.
 */
#include "TK_ProcessorParameterFloat.h"

#include "ParameterMath.h"

#include <cmath>

namespace
{
juce::AudioProcessorParameterWithIDAttributes makeAttributes(const juce::String& labelToUse,
                                                             juce::AudioProcessorParameter::Category category)
{
    return juce::AudioProcessorParameterWithIDAttributes()
        .withLabel(labelToUse)
        .withCategory(category)
        .withMeta(false)
        .withAutomatable(true)
        .withInverted(false);
}
} // namespace

// Scales the interval to an integer at seven decimals, then drops one place per trailing zero:
// 0.01 becomes 100000, loses five zeros and leaves 2 places; 0.25 becomes 2500000 and also leaves
// 2.
int TK_ProcessorParameterFloat::decimalPlacesForInterval(float interval)
{
    int places = 7;

    // Must come before the whole-number test, which zero would pass, leaving a range without steps
    // no decimals at all.
    if (interval == 0.0f)
        return places;

    // Returning here also keeps large whole intervals out of the scaling below, where 1000 would
    // become 10^10 and not fit an int.
    if (std::abs(interval - std::floor(interval)) < std::numeric_limits<float>::min())
        return 0;

    auto n = std::abs(juce::roundToInt(interval * std::pow(10.0, places)));

    // The bound on places ends the loop when the interval has rounded to n = 0, which stays
    // divisible by ten forever.
    while (n % 10 == 0 && places > 0)
    {
        --places;
        n /= 10;
    }

    return places;
}

TK_ProcessorParameterFloat::TK_ProcessorParameterFloat(const juce::String& id, const juce::String& nameToUse,
                                                       juce::NormalisableRange<float> rangeToUse,
                                                       float defaultToUse, const juce::String& labelToUse,
                                                       juce::AudioProcessorParameter::Category categoryToUse,
                                                       ValueToText valueToTextToUse,
                                                       TextToValue textToValueToUse)
    : juce::RangedAudioParameter(juce::ParameterID{id, 1}, nameToUse,
                                 makeAttributes(labelToUse, categoryToUse))
    , range(std::move(rangeToUse))
    , value(defaultToUse)
    , defaultValue(defaultToUse)
    , valueToText(std::move(valueToTextToUse))
    , textToValue(std::move(textToValueToUse))
{
    if (!valueToText)
    {
        // Read from the member, because rangeToUse has already been moved from.
        const auto places = decimalPlacesForInterval(range.interval);

        valueToText = [places](float v, int maximumLength)
        {
            juce::String text((double)v, places);
            // Cuts characters without rounding, so "12.39" limited to 4 becomes "12.3"; zero or a
            // negative length means no limit.
            return maximumLength > 0 ? text.substring(0, maximumLength) : text;
        };
    }

    if (!textToValue)
        textToValue = [](const juce::String& text) { return (float)text.getDoubleValue(); };
}

// The fixed 0.01 interval gives the default texts two decimals.
TK_ProcessorParameterFloat::TK_ProcessorParameterFloat(const juce::String& id, const juce::String& nameToUse,
                                                       float minimum, float maximum, float defaultToUse)
    : TK_ProcessorParameterFloat(id, nameToUse, juce::NormalisableRange<float>(minimum, maximum, 0.01f),
                                 defaultToUse, {}, juce::AudioProcessorParameter::genericParameter, {}, {})
{
}

TK_ProcessorParameterFloat::~TK_ProcessorParameterFloat() = default;

float TK_ProcessorParameterFloat::getValue() const
{
    return parameter_math::toPosition(range, get());
}

void TK_ProcessorParameterFloat::setValue(float newValue)
{
    if (locked.load(std::memory_order_relaxed))
        return;

    // A NaN would reach the DSP and infinities have no position: the value stays as it was.
    if (!std::isfinite(newValue))
        return;

    const auto v = parameter_math::fromPosition(range, newValue);
    value.exchange(v);
    // Runs on the caller's thread after the store, so an override that calls get() already sees
    // the new value.
    valueChanged(v);
}

float TK_ProcessorParameterFloat::getDefaultValue() const
{
    return parameter_math::toPosition(range, defaultValue);
}

int TK_ProcessorParameterFloat::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String TK_ProcessorParameterFloat::getText(float normalisedValue, int maximumLength) const
{
    // A position that is not finite shows the current value instead.
    const auto v =
        std::isfinite(normalisedValue) ? parameter_math::fromPosition(range, normalisedValue) : get();
    return valueToText(v, maximumLength);
}

float TK_ProcessorParameterFloat::getValueForText(const juce::String& text) const
{
    const auto v = textToValue(text);

    // Texts such as "nan" or "inf" leave the parameter where it is.
    if (!std::isfinite(v))
        return getValue();

    return parameter_math::toPosition(range, v);
}

void TK_ProcessorParameterFloat::valueChanged(float) {}
