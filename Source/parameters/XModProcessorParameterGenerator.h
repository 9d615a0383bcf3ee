#pragma once

#include "ModulatorParameters.h"
#include "TK_ProcessorParameterFloat.h"
#include "TimeUnit.h"
#include "TimebaseProcessorParameterFloat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Makes a modulatable parameter together with the fourteen host parameters that hold the settings of its own
// LFO and envelope. Times of the settings are held in beats and shown and typed as beats or seconds according
// to the shared time unit.
class XModProcessorParameterGenerator
{
public:
    using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;
    using ValueToText = TK_ProcessorParameterFloat::ValueToText;
    using TextToValue = TK_ProcessorParameterFloat::TextToValue;

    // What a modulatable parameter knows about its settings: their IDs and the LFO shape names.
    class ParameterBase
    {
    public:
        ParameterBase(const juce::String& id, const juce::String& name, qelt::TimeUnit* timeUnit);

        // The seven LFO settings and the seven envelope settings, newly made, in the order of their suffixes.
        // Their text functions keep a pointer to this object.
        ParameterList getLfoParameters();
        ParameterList getAdsrParameters();

        const juce::String parentID;
        const juce::String parentName;
        juce::StringArray envelopeIDs; // parentID + "EnvAttack" ... "EnvVelo"
        juce::StringArray lfoIDs;      // parentID + "LfoRate" ... "LfoFadeIn"
        juce::StringArray lfoShapeNames;
        qelt::TimeUnit* const timeUnit;

    protected:
        void buildIDLists();

    private:
        // The time settings' texts: the value is in beats.
        juce::String timeText(float beats) const;
        float timeValue(const juce::String& text, float lowestBeats) const;
        juce::String shapeName(float value) const;
    };

    // A modulatable parameter: a host parameter of class T (TK_ProcessorParameterFloat or
    // TimebaseProcessorParameterFloat) that also knows its settings.
    template <typename T> class ParameterWrapper : public ParameterBase, public T
    {
    public:
        ParameterWrapper(const juce::String& id, const juce::String& nameArg,
                         juce::NormalisableRange<float> rangeArg, float defaultValueArg,
                         qelt::TimeUnit* timeUnitToUse, const juce::String& labelArg,
                         ValueToText valueToTextArg, TextToValue textToValueArg)
            : ParameterBase(id, nameArg, timeUnitToUse)
            , T(id, nameArg, std::move(rangeArg), defaultValueArg, labelArg,
                juce::AudioProcessorParameter::genericParameter, std::move(valueToTextArg),
                std::move(textToValueArg))
        {
            buildIDLists();
        }

        ~ParameterWrapper() override = default;
    };

    explicit XModProcessorParameterGenerator(qelt::TimeUnit* timeUnitToUse)
        : timeUnit(timeUnitToUse)
    {
    }

    // Each maker returns 15 parameters: the modulatable parameter, its seven LFO settings, then its seven
    // envelope settings. Empty text functions get the float parameter's defaults.
    ParameterList makeParameter(const juce::String& id, const juce::String& name,
                                juce::NormalisableRange<float> range, float defaultValue,
                                const juce::String& label = {}, ValueToText valueToText = {},
                                TextToValue textToValue = {});

    // Range 0 to 1, no label, default texts.
    ParameterList makeUnitParameter(const juce::String& id, const juce::String& name, float defaultValue);

    // Range 0.005 to 20 seconds on the log-time mapping, label "S", default texts.
    ParameterList makeTimeParameter(const juce::String& id, const juce::String& name, float defaultValue);

    // As makeParameter, with the parameter's value a time in beats.
    ParameterList makeTimebaseParameter(const juce::String& id, const juce::String& name,
                                        juce::NormalisableRange<float> range, float defaultValue,
                                        const juce::String& label = {}, ValueToText valueToText = {},
                                        TextToValue textToValue = {});

private:
    template <typename T>
    ParameterList make(const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                       float defaultValue, const juce::String& label, ValueToText valueToText,
                       TextToValue textToValue);

    qelt::TimeUnit* timeUnit;
};
