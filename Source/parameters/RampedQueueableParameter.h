#pragma once

#include "RampedParameter.h"

/**
    A ramped handle that is delivered through its owner's queues instead of the owner's per-block update:
    a change puts it into a queue, and while its ramp runs it puts itself back into the second queue after
    each delivery, so it is processed again on the owner's next queue pass until the ramp ends.
*/
class RampedQueueableParameter : public RampedParameter
{
public:
    RampedQueueableParameter();

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void attachToParameter(const ParameterIndex& parameters, const juce::String& parameterID) override;
    void processPendingChange(float numSamples) override;

    /** One step of the ramp; final, so that a delivery, which takes a step each time, calls it directly. */
    float getNextValue() final { return smoother.next(); }
};
