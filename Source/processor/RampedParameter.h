#pragma once

#include "Parameter.h"

/**
    A handle that moves to each new value in a short linear ramp, one step per delivery (per block or
    control sub-block of its owner). The ramp lasts 0.1 ms worth of samples, counted in deliveries.

    The macro system adds a normalised offset to the host parameter's value before the conversion.
*/
class RampedParameter : public Parameter
{
public:
    /** The ramp time of every ramped handle, in seconds. */
    static constexpr float rampSeconds = 0.0001f;

    RampedParameter();

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void attachToParameter(juce::AudioProcessorValueTreeState& tree,
                           const juce::String& parameterID) override;
    void processPendingChange(float numSamples) override;
    void setSampleRate(float newSampleRate) override;

    /** The macro offset, normalised (-1..1); written by macro handles on the audio thread. */
    void setMacroOffset(float offset) noexcept { macroOffset.store(offset); }
    float getMacroOffset() const noexcept { return macroOffset.load(); }

protected:
    /** The host value plus the macro offset, limited to 0..1 and converted into the real range. */
    float toRealValueWithOffset(float normalised) const;

    std::atomic<float> macroOffset{0.0f};
};
