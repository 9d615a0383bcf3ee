#include "TK_ProcessorParameterFloat.h"

#include "NumberTexts.h"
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

int TK_ProcessorParameterFloat::decimalPlacesForInterval(float interval)
{
    int places = 7;

    if (interval == 0.0f)
        return places;

    if (std::abs(interval - std::floor(interval)) < std::numeric_limits<float>::min())
        return 0;

    auto n = std::abs(juce::roundToInt(interval * std::pow(10.0, places)));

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
    , positionAsSet(range.convertTo0to1(defaultToUse))
    , defaultValue(defaultToUse)
    , valueToText(std::move(valueToTextToUse))
    , textToValue(std::move(textToValueToUse))
{
    if (!valueToText)
    {
        const auto places = decimalPlacesForInterval(range.interval);

        // Within a display's few characters the number is rounded to the places that fit, not cut: a cut
        // shows a float just below a typed number as the number below it.
        valueToText = [places](float v, int maximumLength)
        { return number_texts::fixedWithin((double)v, places, maximumLength); };
    }

    if (!textToValue)
        textToValue = [](const juce::String& text) { return (float)text.getDoubleValue(); };
}

TK_ProcessorParameterFloat::TK_ProcessorParameterFloat(const juce::String& id, const juce::String& nameToUse,
                                                       float minimum, float maximum, float defaultToUse)
    : TK_ProcessorParameterFloat(id, nameToUse, juce::NormalisableRange<float>(minimum, maximum, 0.01f),
                                 defaultToUse, {}, juce::AudioProcessorParameter::genericParameter, {}, {})
{
}

TK_ProcessorParameterFloat::~TK_ProcessorParameterFloat() = default;

float TK_ProcessorParameterFloat::getValue() const
{
    // Hosts treat every float parameter as continuous: the value they set is the value they read back and
    // save, whatever the range's step. Texts and the engine take the nearest step.
    return positionAsSet.load(std::memory_order_relaxed);
}

void TK_ProcessorParameterFloat::setValue(float newValue)
{
    if (locked.load(std::memory_order_relaxed))
        return;

    // A NaN would reach the DSP and infinities have no position: the value stays as it was.
    if (!std::isfinite(newValue))
        return;

    const auto limited = juce::jlimit(0.0f, 1.0f, newValue);
    positionAsSet.exchange(limited);
    valueChanged(range.convertFrom0to1(limited));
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

    // A text read back must show itself again. The position is a float and a shown number may be rounded
    // or cut: the nearest position can show a neighbouring text. Then the first position that shows at
    // least the typed number is looked for (the texts grow with the position) and taken if it shows the
    // typed text itself.
    const auto position = parameter_math::toPosition(range, v);
    const auto typed = text.trim();
    if (getText(position, 0) == typed)
        return position;

    const auto numberAt = [this](float p) { return getText(p, 0).getDoubleValue(); };
    const auto target = typed.getDoubleValue();
    if (numberAt(0.0f) < numberAt(1.0f))
    {
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 40 && low < high; ++i)
        {
            const float middle = low + (high - low) * 0.5f;
            if (middle <= low || middle >= high)
                break;
            (numberAt(middle) < target ? low : high) = middle;
        }
        // A number can show in more than one way ("0.2188" and, cut from a longer one, "0.21880").
        auto candidate = low;
        for (int i = 0; i < 64 && candidate <= 1.0f; ++i, candidate = std::nextafter(candidate, 2.0f))
            if (getText(candidate, 0) == typed)
                return candidate;
    }
    return position;
}

void TK_ProcessorParameterFloat::valueChanged(float) {}
