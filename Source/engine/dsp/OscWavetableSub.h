#pragma once

#include "FixedPoint.h"
#include "Int16Bus.h"

#include <cstdint>

namespace dsp
{

/** One band-limited sawtooth-and-pulse oscillator reading the shared wavetables (see
    WavetableData) with a four-point Catmull-Rom interpolation in fixed point.

    Pitch is an integer word, 65536 per octave, measured against the word of the Nyquist
    frequency (`setLimitWord`); the oscillator picks the table level that keeps every harmonic
    below Nyquist. The pulse is the difference of two sawtooth reads a width apart, lifted by a
    constant so that it swings between -16384 and +16384 at every width. Outputs are 16-bit,
    16384 = 1.0. */
class OscWavetableSub
{
public:
    OscWavetableSub();
    virtual ~OscWavetableSub() = default;

    /** What a pitch update derived, for the sync oscillator: the octave fraction 2^31 x 2^frac
        and the number of octaves below Nyquist, before the level was limited. */
    struct PitchFactors
    {
        std::uint32_t mantissa;
        int octavesBelowNyquist;
    };

    void setLimitWord(int word) { limitWord = word; }
    int getLimitWord() const { return limitWord; }

    /** Clamps the word below Nyquist and recomputes level and increment. */
    PitchFactors setPitchWord(int word);
    int getPitchWord() const { return pitchWord; }

    /** Takes a new pulse width (cycle fraction x 2^32) and the level that re-centres the
        pulse; the second read follows the phase from here on. */
    void setPulse(std::uint32_t width, std::int16_t offsetLevel);
    std::uint32_t getPulseWord() const { return pulseWord; }

    /** The position in the cycle, x 2^32. */
    std::uint32_t getCyclePosition() const;

    /** Moves to a cycle position (x 2^32); the pulse read follows. */
    void setCyclePosition(std::uint32_t position);

    /** One sample of both outputs at the present phase, then a phase step. */
    void renderSample(std::int16_t& saw, std::int16_t& pulse)
    {
        const std::int32_t y = read(phase);
        saw = fixed::toInt16(y);
        pulse = fixed::toInt16(y + pulseOffsetLevel - read(pulsePhase));
        phase += increment;
        pulsePhase += increment;
    }

    /** n samples into two 16-bit buses from index start. */
    void render(const Int16Bus& sawOut, const Int16Bus& pulseOut, int start, int n);
    /** The sawtooth alone, for a block whose pulse nobody reads; the pulse read moves on all the same. */
    void renderSaw(const Int16Bus& sawOut, int start, int n);
    /** n samples' phase steps without output, for a block whose outputs nobody reads. */
    void skip(int n);

    /** Block renders read eight phases at once where the processor has the instructions for it, four
        elsewhere, with the same results. Switches the wider reads off, or on where the processor has them,
        for every oscillator; returns whether they are on. */
    static bool allowWideReads(bool allowed);

    /** The sawtooth and the pulse at a cycle position (x 2^32), without moving. */
    std::int32_t sawAt(std::uint32_t position) const { return read(toPhase(position)); }
    std::int32_t pulseAt(std::uint32_t position) const
    {
        return read(toPhase(position)) + pulseOffsetLevel - read(toPhase(position - pulseWord));
    }

    int getLevel() const { return level; }
    std::uint64_t getIncrement() const { return increment; }

private:
    std::uint64_t toPhase(std::uint32_t position) const
    {
        return static_cast<std::uint64_t>(position) << log2Size;
    }

    std::int32_t read(std::uint64_t at) const;
    void recomputePulsePhase();

    int limitWord = 0;
    int pitchWord = 0;
    std::uint32_t pulseWord = 0x80000000u;
    std::int16_t pulseOffsetLevel = 0;
    int level = 0;
    int log2Size = 12;
    int size = 4096;
    int mask = 4095;
    std::uint64_t phase = 0;
    std::uint64_t pulsePhase = 0;
    std::uint64_t increment = 0;
    // Both reads, sawtooth and pulse, use the same shared tables.
    const std::int16_t* table = nullptr;
    const std::int16_t* levelSamples = nullptr;
};

} // namespace dsp
