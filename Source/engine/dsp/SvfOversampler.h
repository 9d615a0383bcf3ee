#pragma once

#include <array>

namespace dsp
{

/**
    Integer-factor resampling with a cascade of four state-variable low-passes in each direction.

    Each section is a Chamberlin state-variable filter with damping 1, iterated twice per sample so that it
    runs at twice the oversampled rate and stays stable with its corner at 17.5 kHz. Upsampling stuffs
    zeros between the input samples (scaled by the factor, so the level is kept) and filters them; down-
    sampling filters in place and leaves the picking of every factor-th sample to the caller. Audio thread,
    apart from prepare.
*/
class SvfOversampler
{
public:
    static constexpr int numSections = 4;
    static constexpr float cornerHz = 17500.0f;

    /** Sets the factor and the coefficients for the base rate, and clears the states. */
    void prepare(int newFactor, double sampleRate);

    void reset();

    /** out receives count x factor samples. */
    void upsample(const float* in, float* out, int count);

    /** Filters count oversampled samples in place. */
    void downsample(float* samples, int count);

    int getFactor() const noexcept { return factor; }
    float getUpCoefficient() const noexcept { return up.a; }

private:
    struct Cascade
    {
        float a = 0.0f;
        std::array<float, numSections> lowPass{};
        std::array<float, numSections> bandPass{};

        void run(float* samples, int count);
        void reset();
    };

    int factor = 2;
    Cascade up;
    Cascade down;
};

} // namespace dsp
