#pragma once

#include "parameters/TK_ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// An on/off host parameter. It behaves as juce::AudioParameterBool except that it honours the lock flag and
// ignores non-finite values.
class TK_ProcessorParameterBool : public juce::RangedAudioParameter, public TK_ProcessorParameterBase
{
public:
    using ValueToText = std::function<juce::String(bool value, int maximumLength)>;
    using TextToValue = std::function<bool(const juce::String& text)>;

    // Empty text functions get the defaults: "On" and "Off"; and a reader that takes "on", "yes" and "true"
    // as on and "off", "no" and "false" as off in any letter case, and otherwise any leading non-zero
    // integer.
    TK_ProcessorParameterBool(const juce::String& id, const juce::String& name, bool defaultValue,
                              const juce::String& label, ValueToText valueToText, TextToValue textToValue);

    ~TK_ProcessorParameterBool() override;

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // Called after every accepted change with the new state.
    virtual void valueChanged(bool newValue);

    // The current state.
    bool get() const noexcept { return value.load(std::memory_order_relaxed) >= 0.5f; }

    const juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};

private:
    std::atomic<float> value;
    const float defaultValue;
    ValueToText valueToText;
    TextToValue textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_ProcessorParameterBool)
};
