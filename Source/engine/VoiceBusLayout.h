#pragma once

/** The layout of the signal block that the voices share: 15 buses of 8192 floats, bus n
    starting at float n x 8192. The voices use the block one after another, so a stage may
    reuse a bus as scratch space once the data it held has been consumed. The oscillator
    buses hold 16-bit samples (full scale 16384) in their first half. */
namespace voicebus
{
constexpr int count = 15;
constexpr int length = 8192;

enum Index
{
    left = 0,
    right = 1,
    vco1Saw = 2,
    vco1Pulse = 3,
    vco2Saw = 4,
    vco2Pulse = 5,
    subA = 6,
    subB = 7,
    noise = 8,
    sampleHoldMix = 9,
    mixer = 10,
    adsr = 11,
    ar = 12,
    voiceOutput = 14
};

/** The first float of bus `index` in a block that starts at `block`. */
inline float* bus(float* block, int index)
{
    return block + index * length;
}
} // namespace voicebus
