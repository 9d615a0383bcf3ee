#pragma once

#include <cstdint>

namespace dsp
{

/** The band-limited sawtooth tables that every oscillator of every voice reads: 13 levels of
    one 4096-sample cycle each, 16-bit, one level per octave of playing pitch. Level 12 holds
    every harmonic of the cycle; level L below it holds only what stays under the Nyquist
    frequency when the oscillator plays between 2^-L and 2^-(L-1) of it. Every level has one
    guard sample before and two after, copies of the cycle's wrap, so a cubic read never
    wraps.

    Built once per process, on first use, and read-only afterwards; `get` is safe from any
    number of threads. */
struct WavetableData
{
    static constexpr int highestLevel = 12;
    static constexpr int numLevels = highestLevel + 1;
    static constexpr int log2TableSize = 12;
    static constexpr int tableSize = 1 << log2TableSize;
    static constexpr int guardBefore = 1;
    static constexpr int guardAfter = 2;
    static constexpr int levelStride = tableSize + guardBefore + guardAfter;
    static constexpr int totalSamples = numLevels * levelStride;

    std::int16_t samples[totalSamples];
    int levelStart[numLevels];
    int levelSize[numLevels];
    int levelLog2Size[numLevels];

    /** The level's first cycle sample; index -1 and indices up to size + 1 are readable. */
    const std::int16_t* level(int l) const { return samples + levelStart[l]; }

    static const WavetableData& get();
};

/** Band-limited step residuals for hard sync: 256 rows, one per 1/256 of a sample of
    sub-sample position, of 16 taps, 16384 = 1.0. Row r is a Hann-windowed band-limited unit
    step minus the ideal step, with the discontinuity r/256 of a sample before tap 8. */
struct StepResidualTable
{
    static constexpr int numTaps = 16;
    static constexpr int log2Rows = 8;
    static constexpr int numRows = 1 << log2Rows;

    std::int16_t taps[numRows * numTaps];

    const std::int16_t* row(int r) const { return taps + r * numTaps; }

    static const StepResidualTable& get();
};

} // namespace dsp
