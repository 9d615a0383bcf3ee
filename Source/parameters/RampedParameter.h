#pragma once

#include "Parameter.h"

#include <array>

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
    void attachToParameter(const ParameterIndex& parameters, const juce::String& parameterID) override;
    void processPendingChange(float numSamples) override;
    void setSampleRate(float newSampleRate) override;

    static constexpr int numMacros = 4;

    /** The offset of one macro (0..3), normalised (-1..1); written by macro handles on the audio thread. The
        offsets of all macros add up. */
    void setMacroOffset(int macroIndex, float offset) noexcept;
    /** The sum of the macros' offsets. */
    float getMacroOffset() const noexcept;

protected:
    /** The host value plus the macro offset, limited to 0..1 and converted into the real range. */
    float toRealValueWithOffset(float normalised) const;

    std::array<std::atomic<float>, numMacros> macroOffsets{};
};
