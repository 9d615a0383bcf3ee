#pragma once

#include "TK_ProcessorParameterFloat.h"
#include "TK_ProcessorParameterInt.h"

// The names that a generated XMod setting carries: those of the modulatable parameter it belongs to and its
// own. The editor's XMod panel finds the settings by this base and shows settingName.
class ModulatorParameterBase
{
public:
    ModulatorParameterBase(const juce::String& parentNameToUse, const juce::String& settingNameToUse)
        : parentName(parentNameToUse)
        , settingName(settingNameToUse)
    {
    }

    const juce::String parentName;
    const juce::String settingName; // such as "LFO Rate"
};

// A float XMod setting, named parentName + " " + settingName.
class ModulatorParameterFloat : public TK_ProcessorParameterFloat, public ModulatorParameterBase
{
public:
    ModulatorParameterFloat(const juce::String& id, const juce::String& parentName,
                            const juce::String& settingName, juce::NormalisableRange<float> range,
                            float defaultValue, const juce::String& label,
                            juce::AudioProcessorParameter::Category category, ValueToText valueToText,
                            TextToValue textToValue);

    ~ModulatorParameterFloat() override;
};

// A whole-number XMod setting, named parentName + " " + settingName. Its value-to-text function takes the
// value as a float, as the float settings' functions do.
class ModulatorParameterInt : public TK_ProcessorParameterInt, public ModulatorParameterBase
{
public:
    using FloatValueToText = std::function<juce::String(float value, int maximumLength)>;

    ModulatorParameterInt(const juce::String& id, const juce::String& parentName,
                          const juce::String& settingName, int minimum, int maximum, int defaultValue,
                          const juce::String& label, FloatValueToText valueToText, TextToValue textToValue);

    ~ModulatorParameterInt() override;
};
