#pragma once

#include <cstdint>

namespace dsp
{
namespace lfomath
{

/** Cubic quarter sine on 0..1/4: q(0) = 0, q'(0) = 2 pi, q(1/4) = 1, q'(1/4) = 0. */
inline double quarterSine(double t)
{
    return t * (6.283185307179586 - t * (2.26548245743669 + t * 27.46903508512662));
}

/** A full sine cycle over x in 0..1 from the mirrored quarter wave. */
inline float cubicSine(double x)
{
    double y;
    if (x < 0.25)
        y = quarterSine(x);
    else if (x < 0.5)
        y = quarterSine(0.5 - x);
    else if (x < 0.75)
        y = -quarterSine(x - 0.5);
    else
        y = -quarterSine(1.0 - x);
    return static_cast<float>(y);
}

/** Cubic half cosine on 0..1/2: h(0) = 0, h'(0) = pi, h(1/2) = 1, h'(1/2) = 0. */
inline double halfCosine(double t)
{
    return t * (3.141592653589793 - t * (0.5663706143591725 + t * 3.4336293856408275));
}

/** 31-bit linear congruential generator: seed x 0xC1C64E6D + 12345 modulo 2^32, bit 31 cleared. */
inline std::int32_t nextRandom(std::int32_t seed)
{
    const std::uint32_t next = static_cast<std::uint32_t>(seed) * 0xC1C64E6Du + 12345u;
    return static_cast<std::int32_t>(next & 0x7FFFFFFFu);
}

/** Offset that centres a draw of nextRandom around 0. */
constexpr std::int32_t randomCentre = 1073741823;

} // namespace lfomath
} // namespace dsp
