/*
 * Sets a ramp target whenever a usable host value arrives and delivers from the calling thread;
 * processPendingChange then hands out one ramp value per call and calls the second enqueue while
 * steps remain.
 */
#include "RampedQueueableParameter.h"

RampedQueueableParameter::RampedQueueableParameter() = default;

void RampedQueueableParameter::parameterValueChanged(int, float newValue)
{
    // A refused value leaves the current target as it is.
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    setTarget(toRealValueWithOffset(newValue));
    deliverFromCallingThread();
}

void RampedQueueableParameter::attachToParameter(juce::AudioProcessorValueTreeState& tree,
                                                 const juce::String& id)
{
    RampedParameter::attachToParameter(tree, id);

    if (hasFirstEnqueue())
    {
        callFirstEnqueue();
        queued = true;
    }
}

void RampedQueueableParameter::processPendingChange(float)
{
    if (hasValueCallback())
        callValueCallback(getNextValue());

    if (smoother.stepsLeft > 0)
        callSecondEnqueue();
}
