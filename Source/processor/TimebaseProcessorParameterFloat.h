#pragma once

#include "TK_ProcessorParameterFloat.h"

// A float parameter whose value is a time in beats (the delay times); it marks the parameter for code that
// treats tempo-based times specially and behaves exactly as its base.
class TimebaseProcessorParameterFloat : public TK_ProcessorParameterFloat
{
public:
    TimebaseProcessorParameterFloat(const juce::String& id, const juce::String& name,
                                    juce::NormalisableRange<float> range, float defaultValue,
                                    const juce::String& label,
                                    juce::AudioProcessorParameter::Category category, ValueToText valueToText,
                                    TextToValue textToValue)
        : TK_ProcessorParameterFloat(id, name, std::move(range), defaultValue, label, category,
                                     std::move(valueToText), std::move(textToValue))
    {
    }

    ~TimebaseProcessorParameterFloat() override = default;
};
