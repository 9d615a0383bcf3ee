#pragma once

#include "engine/dsp/Biquad.h"

#include <cstdint>

/** The voice's noise source: a 32-bit linear congruential generator whose bits become float
    samples directly (sign from bit 31, seven mantissa bits from bits 16 to 22, the exponent of
    0.5), so every raw sample is +-(0.5 + j/256), j = 0..127. One of two biquad colours shapes
    it:

    - colour A, corner 200 Hz: (1/6 + s/2) / ((1 + s)(1 + rhoA s)), gain 1/6 at low
      frequencies, flat at 1/2 from 200 Hz to 6 kHz, falling above;
    - colour B, corner 430 Hz: (1 + s/3) / ((1 + s)(1 + rhoB s)), unity at low frequencies,
      flat at 1/3 from about 1.3 kHz to 4 kHz, falling above.

    rho places the second pole (6 kHz and 4 kHz) in the prewarped frequency scale of the
    bilinear transform; it is recomputed with every sample rate, so the colours keep their
    corners at every rate. */
class NoiseGen
{
public:
    NoiseGen();
    virtual ~NoiseGen() = default;

    /** Redesigns both colours for the rate (the generator runs at twice the voice's rate). */
    void setSampleRate(float rate);
    float getSampleRate() const { return sampleRate; }

    /** Colour B when true, else colour A. */
    void setNoiseColour(bool colourB);
    bool isColourB() const { return colour == &colourBFilter; }

    /** n raw samples. */
    void generate(float* out, int n);
    /** n raw samples filtered by the colour in use. */
    void process(float* out, int n);
    /** Moves the sequence on by n samples without writing them, for a block whose noise nobody reads. The
        colour catches up when the noise is next processed: from the skipped samples themselves, or, after
        more than it remembers (16 ms), from rest over the last 16 ms of them, which leaves it where a run
        over all of them would within e^-20 of the noise's size. */
    void skip(int n);

    /** Clears both colours' histories; the generator's sequence runs on. */
    void reset();
    /** The sequence from its first value again, and both colours cleared: as built. */
    void startAfresh();

    /** The colour filter in use, for the per-sample path. */
    dsp::Biquad& getColour() { return *colour; }

private:
    void catchUp();

    float sampleRate = 44100.0f;
    std::uint32_t seed = 1;
    // The samples skipped since the noise was last processed, and the sequence's state where they began.
    std::uint64_t skipped = 0;
    std::uint32_t skippedFrom = 1;
    // What the colours remember: 16 ms at the rate.
    std::uint64_t colourMemory = 706;
    std::uint32_t exponentBits = 0x3F000000u;
    dsp::Biquad colourAFilter;
    dsp::Biquad colourBFilter;
    dsp::Biquad* colour = &colourAFilter;
};
