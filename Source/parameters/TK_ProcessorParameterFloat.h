#pragma once

#include "TK_ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// A continuous host parameter. It behaves as juce::AudioParameterFloat except that it honours the lock flag,
// always reports the framework's default step count (hosts treat it as continuous whatever its interval) and
// ignores non-finite values and texts that read as non-finite.
class TK_ProcessorParameterFloat : public juce::RangedAudioParameter, public TK_ProcessorParameterBase
{
public:
    using ValueToText = std::function<juce::String(float value, int maximumLength)>;
    using TextToValue = std::function<float(const juce::String& text)>;

    // Empty text functions get the defaults: the value with as many decimals as the interval needs (7 for
    // interval 0), cut to maximumLength when that is positive; and the text's leading number.
    TK_ProcessorParameterFloat(const juce::String& id, const juce::String& name,
                               juce::NormalisableRange<float> range, float defaultValue,
                               const juce::String& label, juce::AudioProcessorParameter::Category category,
                               ValueToText valueToText, TextToValue textToValue);

    // Range minimum..maximum with interval 0.01, no label, generic category, default texts.
    TK_ProcessorParameterFloat(const juce::String& id, const juce::String& name, float minimum, float maximum,
                               float defaultValue);

    ~TK_ProcessorParameterFloat() override;

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // Called after every accepted change with the new value in the parameter's own units.
    virtual void valueChanged(float newValue);

    // The current value in the parameter's own units.
    float get() const noexcept
    {
        return range.convertFrom0to1(positionAsSet.load(std::memory_order_relaxed));
    }

    // The number of decimals that the default text shows for a range with this interval.
    static int decimalPlacesForInterval(float interval);

    const juce::NormalisableRange<float> range;

private:
    // The position the value was set at, as the host gave it: the value in the parameter's units is taken
    // from it. Kept as given rather than taken back from the value, so that a host reads back and a project
    // restores exactly what was set: the range's two conversions are not exact inverses in single
    // precision, and a value read back one step off would move again with every save and restore.
    std::atomic<float> positionAsSet;
    const float defaultValue;
    ValueToText valueToText;
    TextToValue textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_ProcessorParameterFloat)
};
