/*
 * Moves a value in a straight line to its target, with a per-sample step that setTarget computes
 * once and advance applies. A step of zero means the value is at rest, so every path that ends a
 * move stores zero.
 */
#include "AtomicLinearRamp.h"

namespace dsp
{

AtomicLinearRamp::AtomicLinearRamp(float timeInSeconds, float rate)
    : time(timeInSeconds)
    , sampleRate(rate)
{
}

void AtomicLinearRamp::setTarget(float x)
{
    const float t = time.load();
    if (t == 0.0f)
    {
        start.exchange(x);
        target.exchange(x);
        current.exchange(x);
        increment.exchange(0.0);
        return;
    }
    const float from = static_cast<float>(current.load());
    start.exchange(from);
    target.exchange(x);
    // From 0 to 1 in 0.1 s at 44100 Hz, the step is 1/4410.
    increment.exchange(static_cast<double>(x - from) / static_cast<double>(t * sampleRate.load()));
}

void AtomicLinearRamp::jumpTo(float x)
{
    start.exchange(x);
    target.exchange(x);
    current.exchange(x);
    increment.exchange(0.0);
}

void AtomicLinearRamp::advance(int n)
{
    const double inc = increment.load();
    if (inc == 0.0)
        return;
    const double moved = current.load() + n * inc;
    const float goal = target.load();
    // Multiplying by the step makes one test serve rising and falling moves.
    if ((moved - goal) * inc >= 0.0)
    {
        current.exchange(goal);
        start.exchange(goal);
        increment.exchange(0.0);
    }
    else
    {
        current.exchange(moved);
    }
}

void AtomicLinearRamp::setSampleRate(float newSampleRate)
{
    const float old = sampleRate.load();
    // Doubling the rate halves the step.
    increment.exchange(increment.load() * old / newSampleRate);
    sampleRate.exchange(newSampleRate);
}

} // namespace dsp
