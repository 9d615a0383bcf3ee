#include "StaticParameter.h"

StaticParameter::StaticParameter()
{
    smoother.current = smoother.lastTarget = 0.0f;
    smoother.target.store(0.0f);
    smoother.stepsLeft = 0;
    smoother.markChanged();
}

void StaticParameter::parameterValueChanged(int, float newValue)
{
    if (isHostParameterLocked() || !isUsableNormalisedValue(newValue))
        return;

    const float value = toRealValue(newValue);
    // Pending is cleared only after the value callback ran: both flags clear, the last target was delivered.
    // A stepped parameter's step that stays is no change either: a host moving between two positions of one
    // step, or sending the step again, must not restart what a change starts (the filter type's crossfade).
    if ((skipsRepeatedValues || stepped) && !pending.load() && !smoother.hasChange() &&
        smoother.target.load() == value)
        return;

    setTarget(value);
    pending.store(true);
    deliverFromCallingThread();
}

void StaticParameter::processPendingChange(float)
{
    if (smoother.hasChange() || pending.load())
    {
        if (hasValueCallback())
            callValueCallback(getNextValue());
        pending.store(false, std::memory_order_release);
    }
}
