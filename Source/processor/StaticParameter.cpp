/*
 * Turns normalised host changes into real-valued targets, and passes the smoother's next value to
 * the callback while a change is flagged.
 */
#include "StaticParameter.h"

StaticParameter::StaticParameter()
{
    smoother.current = smoother.lastTarget = 0.0f;
    smoother.target.store(0.0f);
    smoother.stepsLeft = 0;
    // Raised from the start, so processPendingChange can call back before any host change arrives.
    smoother.changed.store(true);
}

void StaticParameter::parameterValueChanged(int, float newValue)
{
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    setTarget(toRealValue(newValue));
    pending.store(true);
    deliverFromCallingThread();
}

void StaticParameter::processPendingChange(float)
{
    if (smoother.changed.load() || pending.load())
    {
        if (hasValueCallback())
            callValueCallback(getNextValue());
        pending.exchange(false);
    }
}
