#include "TK_ProcessorParameterBool.h"

#include "parameters/ParameterMath.h"

#include <cmath>

TK_ProcessorParameterBool::TK_ProcessorParameterBool(const juce::String& id, const juce::String& nameArg,
                                                     bool defaultToUse, const juce::String& labelArg,
                                                     ValueToText valueToTextToUse,
                                                     TextToValue textToValueToUse)
    : juce::RangedAudioParameter(juce::ParameterID{id, 1}, nameArg,
                                 juce::AudioProcessorParameterWithIDAttributes().withLabel(labelArg))
    , value(defaultToUse ? 1.0f : 0.0f)
    , defaultValue(defaultToUse ? 1.0f : 0.0f)
    , valueToText(std::move(valueToTextToUse))
    , textToValue(std::move(textToValueToUse))
{
    if (!valueToText)
        valueToText = [](bool v, int) { return juce::String(v ? "On" : "Off"); };

    if (!textToValue)
    {
        textToValue = [](const juce::String& text)
        {
            // The text is deliberately not trimmed: " on" is not a word, and its leading integer is 0.
            const auto lower = text.toLowerCase();

            for (auto word : {"on", "yes", "true"})
                if (lower == word)
                    return true;

            for (auto word : {"off", "no", "false"})
                if (lower == word)
                    return false;

            return parameter_math::readLeadingInt(text) != 0;
        };
    }
}

TK_ProcessorParameterBool::~TK_ProcessorParameterBool() = default;

float TK_ProcessorParameterBool::getValue() const
{
    return value.load(std::memory_order_relaxed);
}

void TK_ProcessorParameterBool::setValue(float newValue)
{
    if (locked.load(std::memory_order_relaxed))
        return;

    if (!std::isfinite(newValue))
        return;

    const auto v = parameter_math::fromPosition(range, newValue);
    value.exchange(v);
    valueChanged(v >= 0.5f);
}

float TK_ProcessorParameterBool::getDefaultValue() const
{
    return defaultValue;
}

juce::String TK_ProcessorParameterBool::getText(float normalisedValue, int maximumLength) const
{
    const auto on = std::isfinite(normalisedValue) ? normalisedValue >= 0.5f : get();
    return valueToText(on, maximumLength);
}

float TK_ProcessorParameterBool::getValueForText(const juce::String& text) const
{
    // A host that turns a shown text back into a value must land on the state that showed it: the
    // parameter's own texts ("White", "ON") read as their states, in any letter case, before the reader.
    if (text.equalsIgnoreCase(valueToText(true, 0)))
        return 1.0f;

    if (text.equalsIgnoreCase(valueToText(false, 0)))
        return 0.0f;

    return textToValue(text) ? 1.0f : 0.0f;
}

void TK_ProcessorParameterBool::valueChanged(bool) {}
