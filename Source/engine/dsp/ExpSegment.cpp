/*
 * Steps an exponential curve whose asymptote lies one threshold past the goal, so that it crosses
 * the goal after a countable number of samples. A restart places the asymptote and the distance to
 * it, and the length is then either counted from these or given by the caller. Advancing and
 * rendering both use up that count, but only advancing snaps to the goal.
 */
#include "ExpSegment.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

void ExpSegment::restart(float from)
{
    offset = goal;
    const float d = from - goal;
    const float magnitude = std::fabs(d);
    // A start this close counts as arrived. The 0.05 cap keeps a large threshold from swallowing a
    // clearly audible move.
    if (magnitude <= 0.05f && magnitude <= threshold)
    {
        distance = 0.0f;
    }
    else if (d > 0.0f)
    {
        offset = goal - threshold;
        distance = from - offset;
    }
    else
    {
        offset = goal + threshold;
        distance = from - offset;
    }
}

void ExpSegment::computeLength()
{
    if (coefficient >= 1.0f)
    {
        samplesLeft = endless;
        return;
    }
    if (distance == 0.0f)
    {
        samplesLeft = 0;
        return;
    }
    // Solves |distance| * coefficient^y = threshold, the point where the value meets the goal.
    const double y = std::log(static_cast<double>(threshold / std::fabs(distance))) /
                     static_cast<double>(std::log(coefficient));
    // A coefficient a hair below 1 (or a zero threshold) would overflow the count.
    if (!(y < 1.0e9))
    {
        // A NaN count also lands here, since the negated comparison is true for it.
        samplesLeft = endless;
        return;
    }
    // ceil(y), formed as the negated arithmetic half of the even-rounded -0.5 - 2y.
    const long twice = std::lrint(-0.5 - 2.0 * y);
    // For y = 2.3, -5.1 rounds to -5, the shift gives -3 and the count is 3; y = 2 gives -4.5, -4,
    // -2 and so 2.
    samplesLeft = -static_cast<int>(twice >> 1);
}

void ExpSegment::advance(int n)
{
    if (n >= samplesLeft)
    {
        distance = goal - offset;
        samplesLeft = 0;
        return;
    }
    if (coefficient != 1.0f)
        distance = distance * powBySquaring(coefficient, n);
    samplesLeft -= n;
}

void ExpSegment::render(float* out, int n)
{
    const int m = std::max(0, std::min(samplesLeft, n));
    // Double precision keeps rounding from building up over the repeated products.
    double d = distance;
    if (coefficient == 1.0f)
    {
        // A level that holds (a sustain): d * 1 is d, so every value is the first, without the chain of
        // multiplications.
        const auto value = static_cast<float>(offset + d);
        for (int i = 0; i < m; ++i)
            out[i] = value;
    }
    else
    {
        for (int i = 0; i < m; ++i)
        {
            out[i] = static_cast<float>(offset + d);
            d = d * coefficient;
        }
    }
    samplesLeft -= m;
    distance = static_cast<float>(d);
    // Already one step past the last value written in the loop.
    const float held = offset + distance;
    for (int i = m; i < n; ++i)
        out[i] = held;
}

void ExpSegment::configure(float newGoal, float newCoefficient, float newThreshold, float from)
{
    goal = newGoal;
    coefficient = newCoefficient;
    threshold = newThreshold;
    restart(from);
    computeLength();
}

void ExpSegment::configureFromCurrent(float newGoal, float newCoefficient, float newThreshold)
{
    configure(newGoal, newCoefficient, newThreshold, value());
}

void ExpSegment::configureWithLength(float newGoal, float newCoefficient, float newThreshold, float from,
                                     int lengthInSamples)
{
    goal = newGoal;
    coefficient = newCoefficient;
    threshold = newThreshold;
    restart(from);
    // The curve need not be at the goal when this count runs out; advance then jumps to it, while
    // render holds what was reached.
    samplesLeft = lengthInSamples;
}

} // namespace dsp
