/*
 * Builds float and integer parameters that are settings of a parent parameter. Both constructors
 * join the parent's name and the setting's name with a blank for the full name, and also hand the
 * two parts to ModulatorParameterBase separately. The integer one takes its text function in the
 * float form and adapts it first.
 */
#include "ModulatorParameters.h"

ModulatorParameterFloat::ModulatorParameterFloat(const juce::String& id, const juce::String& parentNameToUse,
                                                 const juce::String& settingNameToUse,
                                                 juce::NormalisableRange<float> range, float defaultValue,
                                                 const juce::String& label,
                                                 juce::AudioProcessorParameter::Category category,
                                                 ValueToText valueToText, TextToValue textToValue)
    : TK_ProcessorParameterFloat(id, parentNameToUse + " " + settingNameToUse, std::move(range), defaultValue,
                                 label, category, std::move(valueToText), std::move(textToValue))
    , ModulatorParameterBase(parentNameToUse, settingNameToUse)
{
}

ModulatorParameterFloat::~ModulatorParameterFloat() = default;

namespace
{
TK_ProcessorParameterInt::ValueToText toIntSignature(ModulatorParameterInt::FloatValueToText f)
{
    // An empty function stays empty: wrapped in the lambda below, it would look like a given one
    // and throw std::bad_function_call when called.
    if (!f)
        return {};

    // The whole number goes on as a float, so 3 reaches f as 3.0f.
    return [f = std::move(f)](int value, int maximumLength) { return f((float)value, maximumLength); };
}
} // namespace

ModulatorParameterInt::ModulatorParameterInt(const juce::String& id, const juce::String& parentNameToUse,
                                             const juce::String& settingNameToUse, int minimum, int maximum,
                                             int defaultValue, const juce::String& label,
                                             FloatValueToText valueToText, TextToValue textToValue)
    : TK_ProcessorParameterInt(id, parentNameToUse + " " + settingNameToUse, minimum, maximum, defaultValue,
                               label, toIntSignature(std::move(valueToText)), std::move(textToValue))
    , ModulatorParameterBase(parentNameToUse, settingNameToUse)
{
}

ModulatorParameterInt::~ModulatorParameterInt() = default;
