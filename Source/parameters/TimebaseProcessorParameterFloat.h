#pragma once

#include "TK_ProcessorParameterFloat.h"

// A float parameter whose value is a time in beats (the delay times); it marks the parameter for code that
// treats tempo-based times specially and behaves exactly as its base.
class TimebaseProcessorParameterFloat : public TK_ProcessorParameterFloat
{
public:
    TimebaseProcessorParameterFloat(const juce::String& id, const juce::String& nameArg,
                                    juce::NormalisableRange<float> rangeArg, float defaultValueArg,
                                    const juce::String& labelArg,
                                    juce::AudioProcessorParameter::Category categoryArg,
                                    ValueToText valueToTextArg, TextToValue textToValueArg)
        : TK_ProcessorParameterFloat(id, nameArg, std::move(rangeArg), defaultValueArg, labelArg, categoryArg,
                                     std::move(valueToTextArg), std::move(textToValueArg))
    {
    }

    ~TimebaseProcessorParameterFloat() override = default;
};
