#include "OscWavetableSub.h"

#include "FixedPoint.h"
#include "WavetableData.h"

#include <algorithm>

namespace dsp
{

OscWavetableSub::OscWavetableSub()
{
    const auto& data = WavetableData::get();
    table = data.samples;
    setPitchWord(0);
}

OscWavetableSub::PitchFactors OscWavetableSub::setPitchWord(int word)
{
    const auto& data = WavetableData::get();

    const int p = std::min(word, limitWord - 1);
    pitchWord = p;
    // Octaves below Nyquist, as a whole number rounded up (at least 1) and a 32-bit fraction.
    const std::int64_t d = static_cast<std::int64_t>(p) - limitWord;
    int k = static_cast<int>((65535 - d) >> 16);
    const auto u = static_cast<std::uint32_t>(static_cast<std::uint64_t>(d) << 16);
    std::uint32_t m = fixed::pow2Fraction(u);
    const PitchFactors factors{m, k};

    // More than 12 octaves down, the top level plays with a smaller step.
    if (k > WavetableData::highestLevel)
    {
        const int extra = k - WavetableData::highestLevel;
        m = extra >= 32 ? 0u : (m >> extra);
        k = WavetableData::highestLevel;
    }

    // Every level has the same size, so the phase never needs rescaling on a level change.
    level = k;
    log2Size = data.levelLog2Size[level];
    size = data.levelSize[level];
    mask = size - 1;
    levelSamples = table + data.levelStart[level];
    increment = static_cast<std::uint64_t>(m) << (log2Size - k);
    recomputePulsePhase();
    return factors;
}

void OscWavetableSub::setPulse(std::uint32_t width, std::int16_t offsetLevel)
{
    pulseWord = width;
    pulseOffsetLevel = offsetLevel;
    recomputePulsePhase();
}

std::uint32_t OscWavetableSub::getCyclePosition() const
{
    return static_cast<std::uint32_t>(phase >> log2Size);
}

void OscWavetableSub::setCyclePosition(std::uint32_t position)
{
    phase = toPhase(position);
    recomputePulsePhase();
}

void OscWavetableSub::recomputePulsePhase()
{
    // Only the index bits below log2Size count, so the unsigned difference reads the same
    // table position as a signed one would.
    pulsePhase = phase - (static_cast<std::uint64_t>(pulseWord) << log2Size);
}

namespace
{
// The four-point read, free of the object so that a render loop keeps everything it needs in registers.
// The shifts are arithmetic, the floor that fixed::shiftRight spells out for any compiler.
inline std::int32_t oscReadAt(const std::int16_t* samples, std::uint64_t mask, std::uint64_t at)
{
    const auto i = static_cast<int>((at >> 32) & mask);
    const auto f = static_cast<std::int64_t>(static_cast<std::uint32_t>(at));
    const std::int32_t xm = samples[i - 1];
    const std::int32_t x0 = samples[i];
    const std::int32_t x1 = samples[i + 1];
    const std::int32_t x2 = samples[i + 2];

    const std::int32_t c1 = (x1 - xm) / 2;
    const std::int32_t c3 = x0 + c1 + (x2 - x0) / 2 + x0 - 2 * x1;
    const std::int32_t c2 = x1 - c3 - x0 - c1;

    std::int64_t acc = ((f * c3) >> 32) + c2;
    acc = ((f * acc) >> 32) + c1;
    acc = (f * acc) >> 32;
    return x0 + static_cast<std::int32_t>(acc);
}
} // namespace

std::int32_t OscWavetableSub::read(std::uint64_t at) const
{
    return oscReadAt(levelSamples, static_cast<std::uint64_t>(mask), at);
}

void OscWavetableSub::render(const Int16Bus& sawOut, const Int16Bus& pulseOut, int start, int n)
{
    // The state lives in locals for the loop: the buses' stores could otherwise alias it, and every sample
    // would store and reload it. The same reads and steps as renderSample.
    const std::int16_t* const samples = levelSamples;
    const auto m = static_cast<std::uint64_t>(mask);
    const std::int32_t offset = pulseOffsetLevel;
    const std::uint64_t step = increment;
    std::uint64_t p = phase;
    std::uint64_t q = pulsePhase;
    for (int j = start; j < start + n; ++j)
    {
        const std::int32_t y = oscReadAt(samples, m, p);
        sawOut.set(j, fixed::toInt16(y));
        pulseOut.set(j, fixed::toInt16(y + offset - oscReadAt(samples, m, q)));
        p += step;
        q += step;
    }
    phase = p;
    pulsePhase = q;
}

void OscWavetableSub::renderSaw(const Int16Bus& sawOut, int start, int n)
{
    const std::int16_t* const samples = levelSamples;
    const auto m = static_cast<std::uint64_t>(mask);
    const std::uint64_t step = increment;
    std::uint64_t p = phase;
    for (int j = start; j < start + n; ++j)
    {
        sawOut.set(j, fixed::toInt16(oscReadAt(samples, m, p)));
        p += step;
    }
    skip(n);
}

void OscWavetableSub::skip(int n)
{
    // Unsigned steps wrap as n single steps would.
    const std::uint64_t moved = increment * static_cast<std::uint64_t>(n > 0 ? n : 0);
    phase += moved;
    pulsePhase += moved;
}

} // namespace dsp
