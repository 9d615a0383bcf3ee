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

    /** A new size is reached across the call, and at most this fast: the whole range (0..2) in this time. */
    static constexpr float sizeGlideSeconds = 0.05f;

    void prepare(float sampleRate);

    /** The longest line's length at a size (0..2), before modulation. */
    static double longestLineSeconds(float size);

    /** process for n silent inputs whose outputs are not wanted, in a network whose lines give silence
        where they are read: the size glides and silence is written into every line. */
    void advanceSilent(float size, int n);
    float getCurrentSize() const noexcept { return currentSize; }
    /** Whether a call at this size would find the size on it, with no glide to move. */
    bool isSettledAt(float size) const noexcept { return startAtTarget || currentSize == size; }
    /** The loudest line output of the last sample processed. */
    float getLoudestLineOutput() const noexcept;

    /** Empties the lines; the next call starts at its size without gliding. */
    void clear();

    /** x in place over n samples: size s (0..2, glided towards), per-sample feedback gains g and modulation
        m (seconds), damping c (-1..1), and an offset b (seconds) that sets the two channels' lines apart. */
    void process(float* x, float size, const float* gains, const float* modulation, float damping,
                 float offset, int n);

private:
    /** Samples the network handles at once: each line's reads for a run come first where its delays allow.
        A table holds one value a line and sample of a run. */
    static constexpr int runLength = ModulatedDelayLine::maxRun;
    using RunTable = std::array<std::array<float, runLength>, numLines>;

    static float coefficientFor(float cutoff, float radianStep);
    /** One run of n <= runLength samples at these line delays (seconds). */
    void processRun(float* x, const float* gains, const RunTable& delays, int n);

    std::array<ModulatedDelayLine, numLines> lines;
    float highPassState = 0.0f;
    float lowPassState = 0.0f;
    float highPassCoefficient = 0.0f;
    float lowPassCoefficient = 0.0f;
    float highPassCutoff = -1.0f;
    float lowPassCutoff = -1.0f;
    float radianStep = 0.0f;
    float sizeScale = 1.0f;
    float currentSize = 0.0f;
    float sizeStep = 0.0f;
    bool startAtTarget = true;
    std::array<float, numLines> outputs{};
};

} // namespace dsp
