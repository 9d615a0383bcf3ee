#include "RampedQueueableParameter.h"

RampedQueueableParameter::RampedQueueableParameter() = default;

void RampedQueueableParameter::parameterValueChanged(int, float newValue)
{
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    const float value = toRealValueWithOffset(newValue);
    // A patch load notifies every parameter, most of them with the value they already have. The change count
    // is read first: once the delivery that took the last target has begun, `settled` tells its outcome.
    if (skipsRepeatedValues && !smoother.hasChange() && settled.load() && smoother.target.load() == value)
        return;

    setTarget(value);
    deliverFromCallingThread();
}

void RampedQueueableParameter::attachToParameter(const ParameterIndex& parameters, const juce::String& id)
{
    RampedParameter::attachToParameter(parameters, id);

    if (hasFirstEnqueue())
    {
        callFirstEnqueue();
        queued = true;
    }
}

void RampedQueueableParameter::processPendingChange(float)
{
    if (skipsRepeatedValues)
        settled.store(false, std::memory_order_relaxed);

    if (hasValueCallback())
        callValueCallback(getNextValue());

    if (smoother.stepsLeft > 0)
        requeueFromDelivery();
    else if (skipsRepeatedValues)
        settled.store(true, std::memory_order_release);
}
