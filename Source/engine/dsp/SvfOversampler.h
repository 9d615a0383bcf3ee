#pragma once

#include "FloatPair.h"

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

private:
    /** One section, iterated twice: a float per channel, or a FloatPair for two at once. */
    template <typename Value> static Value section(Value k, Value x, Value& lp, Value& bp) noexcept
    {
        lp += k * bp;
        Value hp = x - lp - bp;
        bp += k * hp;
        lp += k * bp;
        hp = x - lp - bp;
        bp += k * hp;
        return lp;
    }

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

public:
    /** Sets the factor and the coefficients for the base rate, and clears the states. */
    void prepare(int newFactor, double sampleRate);

    void reset();

    /** out receives count x factor samples. */
    void upsample(const float* in, float* out, int count);

    /** Filters count oversampled samples in place. */
    void downsample(float* samples, int count);

    int getFactor() const noexcept { return factor; }
    float getUpCoefficient() const noexcept { return up.a; }

    /**
        The cascades of two oversamplers (left and right channel) run side by side, one channel per lane of a
        FloatPair, sample by sample, so a caller can chain them with other per-sample work. Each lane does
        exactly what the one-channel upsample / downsample does. Takes the states on construction; store()
        hands them back.
    */
    class Pair
    {
    public:
        enum class Direction
        {
            up,
            down
        };

        Pair(SvfOversampler& left, SvfOversampler& right, Direction direction) noexcept;

        FloatPair step(FloatPair x) noexcept
        {
            x = section(k, x, lowPass[0], bandPass[0]);
            x = section(k, x, lowPass[1], bandPass[1]);
            x = section(k, x, lowPass[2], bandPass[2]);
            return section(k, x, lowPass[3], bandPass[3]);
        }

        void store() noexcept;

    private:
        Cascade& leftCascade;
        Cascade& rightCascade;
        FloatPair k;
        std::array<FloatPair, numSections> lowPass;
        std::array<FloatPair, numSections> bandPass;
    };
};

} // namespace dsp
