/*
 * Blends from start to target by a progress segment running from 0 to 1, so retuning the curve
 * never touches the two end values.
 */
#include "ExpGlide.h"

#include <cmath>

namespace dsp
{

ExpGlide::ExpGlide()
{
    progress.goal = 1.0f;
    updateGlideCoefficient();
    start = 0.0f;
    target = 0.0f;
    progress.restart(1.0f);
}

void ExpGlide::updateGlideCoefficient()
{
    progress.threshold = epsilon;
    // The distance shrinks to epsilon of itself in `time`: 0.01 over 0.1 s at 44100 Hz gives
    // 0.01^(1/4410), about 0.99896. A time of zero gives 0, which ends the glide at the next
    // advance.
    progress.coefficient = time > 0.0f ? std::exp(std::log(epsilon) / (time * sampleRate)) : 0.0f;
    progress.goal = 1.0f;
    progress.restart(progress.value());
    progress.computeLength();
}

void ExpGlide::setSampleRate(float newSampleRate)
{
    sampleRate = newSampleRate;
    updateGlideCoefficient();
}

void ExpGlide::setTime(float seconds)
{
    time = seconds;
    updateGlideCoefficient();
}

void ExpGlide::setEpsilon(float newEpsilon)
{
    epsilon = newEpsilon;
    updateGlideCoefficient();
}

void ExpGlide::setTarget(float x)
{
    // Read before target and progress change, or the value would jump.
    start = getValue();
    target = x;
    progress.restart(0.0f);
    progress.computeLength();
}

void ExpGlide::setImmediate(float x)
{
    start = x;
    target = x;
    progress.restart(1.0f);
}

void ExpGlide::jumpToTarget()
{
    start = target;
    progress.restart(1.0f);
}

bool ExpGlide::isGliding() const
{
    return !(start == target || std::fabs(progress.distance) <= progress.threshold);
}

} // namespace dsp
