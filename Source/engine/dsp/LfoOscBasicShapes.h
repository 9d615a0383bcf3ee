#pragma once

#include "LfoOscMath.h"
#include "LfoOscPhasor.h"

#include <cmath>

namespace dsp
{

/** Sine from a cubic quarter wave: 0 at phase 0, +1 at a quarter cycle. */
class LfoOscSin : public LfoOscPhasor
{
public:
    float getValue() const override { return lfomath::cubicSine(phase); }
};

/** +1 at phase 0, -1 at half a cycle, linear in between. */
class LfoOscTriangle : public LfoOscPhasor
{
public:
    float getValue() const override { return static_cast<float>(std::fabs(4.0 * phase - 2.0) - 1.0); }
};

/** +1 for the first half of the cycle, -1 for the second. */
class LfoOscSquare : public LfoOscPhasor
{
public:
    float getValue() const override { return phase < 0.5 ? 1.0f : -1.0f; }
};

/** Rising ramp from -1 to +1. */
class LfoOscSaw : public LfoOscPhasor
{
public:
    float getValue() const override { return static_cast<float>(2.0 * phase - 1.0); }
};

/** Cubic -cos(pi x): -1 at phase 0, 0 at half a cycle, +1 at the end of the cycle. */
class LfoOscHalfCos : public LfoOscPhasor
{
public:
    float getValue() const override
    {
        const double y = phase >= 0.5 ? lfomath::halfCosine(phase - 0.5) : -lfomath::halfCosine(0.5 - phase);
        return static_cast<float>(y);
    }
};

} // namespace dsp
