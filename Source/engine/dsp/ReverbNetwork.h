#pragma once

#include "ModulatedDelayLine.h"

#include <array>

namespace dsp
{

/**
    One channel of the reverb: eight modulated delay lines (7 to 31 ms at size 0, up to nine times longer)
    fed back through an 8 x 8 Hadamard matrix, with a high-pass and a low-pass one-pole on line 0 in the
    loop (the damping). The output is line 0's damped signal.

    Sized in prepare (audio stopped); process runs on the audio thread, in place.
*/
class ReverbNetwork
{
public:
    static constexpr int numLines = 8;

    void prepare(float sampleRate);
    void clear();

    /** x in place over n samples: size s (0..2), per-sample feedback gains g and modulation m (seconds),
        damping c (-1..1), and an offset b (seconds) that sets the two channels' lines apart. */
    void process(float* x, float size, const float* gains, const float* modulation, float damping,
                 float offset, int n);

private:
    static float coefficientFor(float cutoff, float radianStep);

    std::array<ModulatedDelayLine, numLines> lines;
    float highPassState = 0.0f;
    float lowPassState = 0.0f;
    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 0.0f;
    float highPassCutoff = -1.0f;
    float lowPassCutoff = -1.0f;
    float radianStep = 0.0f;
    float sizeScale = 1.0f;
    std::array<float, numLines> outputs{};
};

} // namespace dsp
