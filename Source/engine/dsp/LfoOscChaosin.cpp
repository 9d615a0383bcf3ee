/*
 * Runs a steady sine whose phase is displaced by events separated by idle waits. advance moves the
 * phase, then counts the wait or moves the event's ramp from -1 to 1 and shapes it into offset.
 * getValue adds phase and offset without changing either.
 */
#include "LfoOscChaosin.h"

#include "FastMath.h"
#include "LfoOscMath.h"

#include <algorithm>

namespace dsp
{

namespace
{
constexpr float twoToMinus31 = 4.656612873077392578125e-10f;
}

void LfoOscChaosin::setSampleRate(float rate)
{
    sampleRate = rate;
    updateTiming();
}

void LfoOscChaosin::setPeriod(float seconds)
{
    period = seconds;
    updateTiming();
}

void LfoOscChaosin::updateTiming()
{
    const float samplesPerPeriod = period * sampleRate;
    increment = 1.0 / static_cast<double>(samplesPerPeriod);
    idleLength = floorToInt(samplesPerPeriod * 0.6666667f + 0.5f);
    // The wait starts over, but an event already running keeps the ramp speed it began with.
    idleCount = 0;
}

std::int32_t LfoOscChaosin::draw()
{
    seed = lfomath::nextRandom(seed);
    return seed;
}

void LfoOscChaosin::startEvent()
{
    idleCount = 0;
    active = true;
    ramp = -1.0f;

    // Maps the draw to -2..2, so the length runs from 2^-2 = 1/4 to 2^2 = 4 periods.
    const float u = static_cast<float>(draw()) * twoToMinus31 * 4.0f - 2.0f;
    const float lengthInPeriods = fastPow2(u);
    rampIncrement = 2.0f / (period * sampleRate * lengthInPeriods);

    mode = (draw() & 0xFF) < 80 ? 1 : 0;
    if (mode == 0)
    {
        const float m = static_cast<float>(draw()) * twoToMinus31;
        amplitude = m * m;
    }
    // A step shorter than one period always goes forwards, and skips this draw.
    if (lengthInPeriods < 1.0f && mode == 1)
        sign = 0;
    else
        sign = draw() & 1;
}

void LfoOscChaosin::advance(int numSamples)
{
    phase += numSamples * increment;
    if (phase >= 1.0)
        phase -= static_cast<double>(static_cast<long long>(phase));

    if (!active)
    {
        // The count stops exactly at idleLength, so the test below also holds for a wait of zero
        // samples.
        idleCount += std::min(idleLength - idleCount, numSamples);
        if (idleCount >= idleLength)
            startEvent();
    }

    // Not an else: an event started just above already moves by this call's samples.
    if (active)
    {
        ramp += static_cast<float>(numSamples) * rampIncrement;
        if (ramp > 1.0f)
        {
            active = false;
            ramp = 0.0f;
            rampIncrement = 0.0f;
            // No jump in the sine: a bump has returned to 0 here, and a step has reached one whole
            // cycle, which equals 0.
            offset = 0.0f;
            idleCount = 0;
        }
        else
        {
            const float r2 = ramp * ramp;
            if (mode == 0)
                offset = (1.0f - r2) * (1.0f - r2) * amplitude;
            else
                offset = ramp * 0.25f * (3.0f - r2) + 0.5f;
            if (sign == 1)
                offset = -offset;
        }
    }
}

float LfoOscChaosin::getValue() const
{
    // offset can be as low as -1; adding a whole cycle keeps the sum non-negative without changing
    // the sine.
    double y = (offset + 1.0f) + phase;
    while (y >= 1.0)
        y -= 1.0;
    return lfomath::cubicSine(y);
}

void LfoOscChaosin::reset()
{
    active = false;
    ramp = 0.0f;
    rampIncrement = 0.0f;
    offset = 0.0f;
    idleCount = 0;
}

} // namespace dsp
