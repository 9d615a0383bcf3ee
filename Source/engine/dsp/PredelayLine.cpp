#include "PredelayLine.h"

#include <algorithm>

namespace dsp
{

void PredelayLine::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    maxDelay = static_cast<int>(newSampleRate);
    capacity = maxDelay + 1;
    std::vector<float>(static_cast<std::size_t>(capacity), 0.0f).swap(ring);
    writeIndex = 0;
}

void PredelayLine::clear()
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
}

void PredelayLine::process(const float* in, float* out, int n, float delaySeconds)
{
    if (capacity < 1)
    {
        std::copy_n(in, n, out);
        return;
    }
    const int delay = std::min(std::max(static_cast<int>(delaySeconds * sampleRate), 0), maxDelay);
    float* r = ring.data();
    for (int i = 0; i < n; ++i)
    {
        r[writeIndex] = in[i];
        int readIndex = writeIndex - delay;
        if (readIndex < 0)
            readIndex += capacity;
        out[i] = r[readIndex];
        if (++writeIndex >= capacity)
            writeIndex = 0;
    }
}

} // namespace dsp
