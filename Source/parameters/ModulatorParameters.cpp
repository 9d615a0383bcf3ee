/*
 * Constructs the float and whole-number XMod settings. Each constructor passes the joined name,
 * range and text functions to its processor parameter base, and the two separate name parts to
 * ModulatorParameterBase. The whole-number setting first adapts its value-to-text function,
 * because its base calls that function with an int.
 */
#include "ModulatorParameters.h"

// "Cutoff" and "LFO Rate" give the parameter name "Cutoff LFO Rate". Both bases read the names, so
// these are not moved, unlike the range and the functions.
ModulatorParameterFloat::ModulatorParameterFloat(const juce::String& id, const juce::String& parentNameToUse,
                                                 const juce::String& settingNameToUse,
                                                 juce::NormalisableRange<float> rangeArg,
                                                 float defaultValueArg, const juce::String& labelArg,
                                                 juce::AudioProcessorParameter::Category categoryArg,
                                                 ValueToText valueToTextArg, TextToValue textToValueArg)
    : TK_ProcessorParameterFloat(id, parentNameToUse + " " + settingNameToUse, std::move(rangeArg),
                                 defaultValueArg, labelArg, categoryArg, std::move(valueToTextArg),
                                 std::move(textToValueArg))
    , ModulatorParameterBase(parentNameToUse, settingNameToUse)
{
}

ModulatorParameterFloat::~ModulatorParameterFloat() = default;

namespace
{
TK_ProcessorParameterInt::ValueToText toIntSignature(ModulatorParameterInt::FloatValueToText f)
{
    // An empty function must stay empty: wrapped in the lambda it would look callable and throw
    // when called.
    if (!f)
        return {};

    // The lambda owns the function, so it can outlive the constructor's argument.
    return [f = std::move(f)](int value, int maximumLength) { return f((float)value, maximumLength); };
}
} // namespace

ModulatorParameterInt::ModulatorParameterInt(const juce::String& id, const juce::String& parentNameToUse,
                                             const juce::String& settingNameToUse, int minimum, int maximum,
                                             int defaultValueArg, const juce::String& labelArg,
                                             FloatValueToText valueToTextArg, TextToValue textToValueArg)
    : TK_ProcessorParameterInt(id, parentNameToUse + " " + settingNameToUse, minimum, maximum,
                               defaultValueArg, labelArg, toIntSignature(std::move(valueToTextArg)),
                               std::move(textToValueArg))
    , ModulatorParameterBase(parentNameToUse, settingNameToUse)
{
}

ModulatorParameterInt::~ModulatorParameterInt() = default;
