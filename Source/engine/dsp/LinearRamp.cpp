/*
 * Moves a value linearly to its target, with a step of zero marking rest. setTarget sets the step,
 * advance applies it until arrival, and the rate and time setters rescale it mid-move.
 */
#include "LinearRamp.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

void LinearRamp::setTarget(float x)
{
    if (rampTime == 0.0f)
    {
        current = x;
        target = x;
        step = 0.0;
        return;
    }
    // Independent of the distance: 0.005 s at 48000 Hz gives 1/240 per sample.
    step = 1.0 / static_cast<double>(rampTime * sampleRate);
    target = x;
}

void LinearRamp::advance(int n)
{
    if (step == 0.0)
        return;
    const double goal = target;
    if (current < goal)
        current = std::min(current + n * step, goal);
    else if (current > goal)
        current = std::max(current - n * step, goal);
    // Exact equality is reachable because min and max return goal itself on overshoot.
    if (current == goal)
        step = 0.0;
}

void LinearRamp::setSampleRate(float newSampleRate)
{
    if (newSampleRate > 0.0f)
        step = step * (sampleRate / newSampleRate);
    sampleRate = newSampleRate;
}

void LinearRamp::setRampTime(float seconds)
{
    if (seconds == 0.0f)
    {
        // Rescaling by old / 0 would turn a resting ramp's step into NaN.
        jumpToTarget();
    }
    else
    {
        step = step * (rampTime / seconds);
    }
    rampTime = seconds;
}

int LinearRamp::samplesToTarget() const
{
    if (step == 0.0)
        return 0;
    // Rounded up because a partial last step still takes a sample: 0.5 at 0.2 gives 3.
    return static_cast<int>(std::ceil(std::fabs(static_cast<double>(target) - current) / std::fabs(step)));
}

void LinearRamp::jumpToTarget()
{
    current = target;
    step = 0.0;
}

} // namespace dsp
