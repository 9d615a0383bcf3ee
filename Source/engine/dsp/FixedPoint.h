#pragma once

#include <cstdint>

namespace dsp
{
namespace fixed
{

/** Arithmetic (flooring) right shift, floor(x / 2^s), written so that negative values are
    well-defined C++: only non-negative values are ever shifted. For x < 0, -(x + 1) is
    non-negative and floor(x / 2^s) = -((-(x + 1)) >> s) - 1. */
inline std::int64_t shiftRight(std::int64_t x, int s)
{
    return x >= 0 ? (x >> s) : -((-(x + 1)) >> s) - 1;
}

inline std::int32_t shiftRight(std::int32_t x, int s)
{
    return x >= 0 ? (x >> s) : -((-(x + 1)) >> s) - 1;
}

/** 2^31 x 2^(u / 2^32) for a 32-bit fraction u of an octave, from the quartic
    P(x) = 1 + (52 x + 18 x^2 + 4 x^3 + x^4) / 75, exact at both ends and within 0.09 cent
    between; Horner's scheme in 32.32 fixed point. The result lies in [2^31, 2^32]. */
inline std::uint32_t pow2Fraction(std::uint32_t u)
{
    const std::uint64_t x = u;
    std::uint64_t r = (x * 28633115u) >> 32;
    r = ((r + 114532461u) * x) >> 32;
    r = ((r + 515396075u) * x) >> 32;
    r = ((r + 1488921996u) * x) >> 32;
    return static_cast<std::uint32_t>(r + 0x80000000u);
}

/** Saturates an int to the 16-bit sample range. */
inline std::int16_t toInt16(std::int32_t v)
{
    return static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

} // namespace fixed
} // namespace dsp
