#pragma once

#include "Parameter.h"

/**
    A handle that delivers each new value as it is, without a ramp: switches, modes and values whose owner
    smooths them itself.

    After binding, the first delivery hands over the present value even when nothing has changed.
*/
class StaticParameter : public Parameter
{
public:
    StaticParameter();

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void processPendingChange(float numSamples) override;
};
