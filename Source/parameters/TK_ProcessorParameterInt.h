#pragma once

#include "TK_ProcessorParameterBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

// A whole-number host parameter. It behaves as juce::AudioParameterInt except that it honours the lock flag,
// ignores non-finite values and reads typed texts as atoi does.
class TK_ProcessorParameterInt : public juce::RangedAudioParameter, public TK_ProcessorParameterBase
{
public:
    using ValueToText = std::function<juce::String(int value, int maximumLength)>;
    using TextToValue = std::function<int(const juce::String& text)>;

    // Empty text functions get the defaults: the decimal integer, and the text's leading decimal integer.
    TK_ProcessorParameterInt(const juce::String& id, const juce::String& name, int minimum, int maximum,
                             int defaultValue, const juce::String& label, ValueToText valueToText,
                             TextToValue textToValue);

    ~TK_ProcessorParameterInt() override;

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return false; }
    juce::String getText(float normalisedValue, int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // Called after every accepted change with the new value.
    virtual void valueChanged(int newValue);

    // The current value.
    int get() const noexcept { return (int)value.load(std::memory_order_relaxed); }

    const juce::NormalisableRange<float> range;

private:
    std::atomic<float> value;
    const float defaultValue; // already normalised to 0..1
    ValueToText valueToText;
    TextToValue textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_ProcessorParameterInt)
};
