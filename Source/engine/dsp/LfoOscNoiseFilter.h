#pragma once

namespace dsp
{

/** Smoothing of the filtered-noise shapes, which take one random step per 256 samples
    through one-pole low-passes whose -3 dB point lies at the LFO frequency. */
struct LfoNoiseFilter
{
    static constexpr int samplesPerStep = 256;

    float coefficient = 0.0f;
    /** Turns a centred 31-bit draw into a step whose size keeps the output's spread
        roughly the same at every period. */
    float scale = 0.0f;

    void update(float sampleRate, float period);
};

} // namespace dsp
