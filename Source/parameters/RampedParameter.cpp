/*
 * Turns host notifications into ramp targets and hands the ramp to the owner's callback one step
 * per call. A notification only sets the target; processPendingChange takes the steps.
 */
#include "RampedParameter.h"

RampedParameter::RampedParameter()
{
    for (auto& offset : macroOffsets)
        offset.store(0.0f);
    smoother.current = smoother.lastTarget = 0.0f;
    smoother.target.store(0.0f);
    smoother.stepsLeft = 0;
    smoother.markChanged();
}

void RampedParameter::parameterValueChanged(int, float newValue)
{
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    // The owner's next parameter update picks the change up.
    setTarget(toRealValueWithOffset(newValue));
}

void RampedParameter::attachToParameter(const ParameterIndex& parameters, const juce::String& id)
{
    Parameter::attachToParameter(parameters, id);

    // The owner's real rate follows with its next setSampleRate; until then ramps are sized for 48 kHz.
    smoother.rampTime = rampSeconds;
    smoother.setSampleRate(48000.0f);

    if (hostParameter == nullptr)
        return;

    // The current and target values start equal with no steps left, so the handle begins on the
    // host's value instead of ramping to it from 0.
    const float value = toRealValue(hostParameter->getValue());
    smoother.current = smoother.lastTarget = value;
    smoother.target.store(value);
    smoother.stepsLeft = 0;
    smoother.markChanged();
}

void RampedParameter::processPendingChange(float)
{
    // Steps left count too, so a ramp goes on without a new change.
    if ((smoother.hasChange() || smoother.stepsLeft > 0) && hasValueCallback())
        callValueCallback(getNextValue());
}

void RampedParameter::setSampleRate(float newSampleRate)
{
    smoother.setSampleRate(newSampleRate);
}

void RampedParameter::setMacroOffset(int macroIndex, float offset) noexcept
{
    // Storing an offset sets no target; the sum is read at the next conversion. An index of 7
    // lands on macro 3.
    macroOffsets[static_cast<size_t>(juce::jlimit(0, numMacros - 1, macroIndex))].store(offset);
}

float RampedParameter::getMacroOffset() const noexcept
{
    float sum = 0.0f;
    for (const auto& offset : macroOffsets)
        sum += offset.load();
    return sum;
}

float RampedParameter::toRealValueWithOffset(float normalised) const
{
    // A host value of 0.75 with offsets adding up to 0.5 is held at 1.
    return toRealValue(juce::jlimit(0.0f, 1.0f, normalised + getMacroOffset()));
}
