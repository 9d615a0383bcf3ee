#include "ModulatedDelayLine.h"

#include "BlockOperations.h"

#include <algorithm>

namespace dsp
{

void ModulatedDelayLine::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    maxDelay = static_cast<int>(static_cast<double>(newSampleRate) * maxDelaySeconds);
    capacity = maxDelay + 2;
    std::vector<float>(static_cast<std::size_t>(capacity), 0.0f).swap(ring);
    writeIndex = 0;
    lastOutput = 0.0f;
}

void ModulatedDelayLine::clear()
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    lastOutput = 0.0f;
}

void ModulatedDelayLine::writeSilence(int n)
{
    if (capacity < 4)
        return;
    if (silenceWritten < capacity)
    {
        writeIndex = clearRing(ring.data(), capacity, writeIndex, n);
        silenceWritten = std::min(capacity, silenceWritten + std::max(n, 0));
    }
    else if (n > 0)
    {
        // Called for every line and piece while the reverb sleeps: no division where a piece is shorter
        // than the ring.
        writeIndex += n < capacity ? n : n % capacity;
        if (writeIndex >= capacity)
            writeIndex -= capacity;
    }
    lastOutput = 0.0f;
}

float ModulatedDelayLine::process(float u, float delaySeconds)
{
    if (capacity < 4)
        return 0.0f;

    float* r = ring.data();
    r[writeIndex] = u;

    float d = delaySeconds * lengthFactor * sampleRate;
    d = std::min(std::max(d, 0.0f), static_cast<float>(maxDelay));
    float position = static_cast<float>(writeIndex) - d;
    if (position < 0.0f)
        position += static_cast<float>(capacity);
    auto k = static_cast<int>(position);
    const float f = position - static_cast<float>(k);
    if (k >= capacity)
        k -= capacity;

    const int km1 = k == 0 ? capacity - 1 : k - 1;
    const int k1 = k + 1 >= capacity ? k + 1 - capacity : k + 1;
    const int k2 = k + 2 >= capacity ? k + 2 - capacity : k + 2;
    const float ym1 = r[km1];
    const float y0 = r[k];
    const float y1 = r[k1];
    const float y2 = r[k2];

    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    const float out = ((c3 * f + c2) * f + c1) * f + y0;

    lastOutput = out;
    if (++writeIndex >= capacity)
        writeIndex = 0;
    return out;
}

} // namespace dsp
