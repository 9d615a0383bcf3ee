#pragma once

#include <vector>

namespace dsp
{

/** The reverb's predelay: an integer delay of up to one second. Sized in prepare (audio stopped). */
class PredelayLine
{
public:
    void prepare(float sampleRate);
    void clear();

    /** n samples from in to out (which may be the same array), delayed by delaySeconds (held to 0 .. one
        second, truncated to whole samples). */
    void process(const float* in, float* out, int n, float delaySeconds);

    int getMaxDelay() const noexcept { return maxDelay; }

private:
    std::vector<float> ring;
    int capacity = 0;
    int writeIndex = 0;
    float sampleRate = 44100.0f;
    int maxDelay = 0;
};

} // namespace dsp
