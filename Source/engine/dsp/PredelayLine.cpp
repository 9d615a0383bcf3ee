#include "PredelayLine.h"

#include "BlockOperations.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

void PredelayLine::prepare(float newSampleRate)
{
    // At the rate the line already has, the ring it holds is only emptied.
    if (newSampleRate == sampleRate && !ring.empty())
    {
        clear();
        return;
    }
    sampleRate = newSampleRate;
    maxDelay = static_cast<int>(newSampleRate);
    // One more sample than the longest delay: a delay between two samples reads both.
    capacity = maxDelay + 2;
    ring = ZeroedPages<float>(static_cast<std::size_t>(capacity));
    silenceWritten = capacity;
    glideStep = static_cast<float>(maxDelay) / std::max(1.0f, glideSeconds * newSampleRate);
    writeIndex = 0;
    startAtTarget = true;
}

float PredelayLine::targetFor(float delaySeconds) const noexcept
{
    return static_cast<float>(std::min(std::max(static_cast<int>(delaySeconds * sampleRate), 0), maxDelay));
}

float PredelayLine::takeTarget(float delaySeconds)
{
    const float target = targetFor(delaySeconds);
    if (startAtTarget)
    {
        delay = target;
        startAtTarget = false;
    }
    return target;
}

void PredelayLine::advanceSilent(int n, float delaySeconds)
{
    if (capacity < 2 || n <= 0)
        return;
    const float target = takeTarget(delaySeconds);
    if (silenceWritten < capacity)
    {
        writeIndex = clearRing(ring.data(), capacity, writeIndex, n);
        silenceWritten = std::min(capacity, silenceWritten + n);
    }
    else
    {
        writeIndex += n < capacity ? n : n % capacity;
        if (writeIndex >= capacity)
            writeIndex -= capacity;
    }
    if (delay != target)
        delay = glideAfter(delay, target, glideStep, n);
}

void PredelayLine::clear()
{
    // A whole ring of silence written since the last sound leaves nothing to empty.
    if (silenceWritten < capacity)
        std::fill(ring.begin(), ring.end(), 0.0f);
    // The whole ring now holds silence.
    silenceWritten = capacity;
    writeIndex = 0;
    startAtTarget = true;
}

void PredelayLine::process(const float* in, float* out, int n, float delaySeconds)
{
    if (capacity < 2)
    {
        std::copy_n(in, n, out);
        return;
    }
    const float target = takeTarget(delaySeconds);
    silenceWritten = 0;

    // A new delay is reached across the whole call, and no faster than the glide allows: automation that
    // arrives call by call then moves the delay on without a step.
    const float start = delay;
    const float distance = target - start;
    const float increment =
        distance == 0.0f ? 0.0f : distance / std::max(static_cast<float>(n), std::abs(distance) / glideStep);

    float* r = ring.data();
    for (int i = 0; i < n; ++i)
    {
        if (delay != target)
        {
            const float moved = increment * static_cast<float>(i + 1);
            delay = std::abs(moved) >= std::abs(distance) ? target : start + moved;
        }

        r[writeIndex] = in[i];
        const int whole = static_cast<int>(delay);
        const float fraction = delay - static_cast<float>(whole);
        int readIndex = writeIndex - whole;
        if (readIndex < 0)
            readIndex += capacity;
        float y = r[readIndex];
        if (fraction != 0.0f)
        {
            const int before = readIndex == 0 ? capacity - 1 : readIndex - 1;
            y += (r[before] - y) * fraction;
        }
        out[i] = y;
        if (++writeIndex >= capacity)
            writeIndex = 0;
    }
}

} // namespace dsp
