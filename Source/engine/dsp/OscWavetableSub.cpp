#include "OscWavetableSub.h"

#include "FixedPoint.h"
#include "WavetableData.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZORVAN_OSC_WIDE_READS 1
#endif

#include <atomic>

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

// Where a run reads: the level's first cycle sample, the index mask and the phase step per sample.
struct OscLevel
{
    const std::int16_t* samples;
    std::uint64_t mask;
    std::uint64_t step;
};

#if defined(__SSE2__)
// Every intermediate of a read fits 32 bits (the table's samples are 16-bit, each coefficient and partial sum
// stays below 2^20 in size), so four reads run in the 32-bit lanes of one register and give oscReadAt's
// results to the bit: the integer sums wrap alike, and each product's upper half is exactly the scalar
// shift's floor.

// floor(f * c / 2^32) per lane, for f unsigned and c signed. The unsigned product of a negative c's bits is
// f * 2^32 too large, so f comes off its upper half there. fOdd: f's odd lanes moved to the even ones.
inline __m128i oscLanesMulHigh(__m128i f, __m128i fOdd, __m128i c)
{
    const __m128i even = _mm_mul_epu32(f, c);
    const __m128i odd = _mm_mul_epu32(fOdd, _mm_srli_epi64(c, 32));
    // The upper halves as lanes 0, 2, 1, 3, then in order.
    const __m128i upper = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(even), _mm_castsi128_ps(odd), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i ordered = _mm_shuffle_epi32(upper, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_sub_epi32(ordered, _mm_and_si128(f, _mm_srai_epi32(c, 31)));
}

// (d / 2) per lane, rounded toward zero as C's division is.
inline __m128i oscLanesHalf(__m128i d)
{
    return _mm_srai_epi32(_mm_add_epi32(d, _mm_srli_epi32(d, 31)), 1);
}

inline __m128i oscLanesLoad(const std::int16_t* samples, std::uint64_t mask, std::uint64_t at)
{
    const auto i = static_cast<std::ptrdiff_t>((at >> 32) & mask);
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i - 1));
}

// Four reads, at p, p + step, p + 2 step and p + 3 step; f holds their fractions.
inline __m128i oscLanesRead(const std::int16_t* samples, std::uint64_t mask, std::uint64_t s, std::uint64_t p,
                            __m128i f)
{
    // Each load holds one read's xm, x0, x1, x2; the unpacks turn the four into one register per point.
    const __m128i v0 = oscLanesLoad(samples, mask, p);
    const __m128i v1 = oscLanesLoad(samples, mask, p + s);
    const __m128i v2 = oscLanesLoad(samples, mask, p + 2 * s);
    const __m128i v3 = oscLanesLoad(samples, mask, p + 3 * s);
    const __m128i a = _mm_unpacklo_epi16(v0, v1);
    const __m128i b = _mm_unpacklo_epi16(v2, v3);
    const __m128i before = _mm_unpacklo_epi32(a, b); // xm of the four reads, then x0
    const __m128i after = _mm_unpackhi_epi32(a, b);  // x1, then x2
    const __m128i xm = _mm_srai_epi32(_mm_unpacklo_epi16(before, before), 16);
    const __m128i x0 = _mm_srai_epi32(_mm_unpackhi_epi16(before, before), 16);
    const __m128i x1 = _mm_srai_epi32(_mm_unpacklo_epi16(after, after), 16);
    const __m128i x2 = _mm_srai_epi32(_mm_unpackhi_epi16(after, after), 16);

    const __m128i c1 = oscLanesHalf(_mm_sub_epi32(x1, xm));
    const __m128i c3 = _mm_sub_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(x0, x0), c1), oscLanesHalf(_mm_sub_epi32(x2, x0))),
        _mm_add_epi32(x1, x1));
    const __m128i c2 = _mm_sub_epi32(_mm_sub_epi32(x1, c3), _mm_add_epi32(x0, c1));

    const __m128i fOdd = _mm_srli_epi64(f, 32);
    __m128i acc = _mm_add_epi32(oscLanesMulHigh(f, fOdd, c3), c2);
    acc = _mm_add_epi32(oscLanesMulHigh(f, fOdd, acc), c1);
    acc = oscLanesMulHigh(f, fOdd, acc);
    return _mm_add_epi32(x0, acc);
}

// The fractions of the reads at p, p + step, p + 2 step and p + 3 step.
inline __m128i oscLanesFractions(std::uint64_t p, std::uint64_t step)
{
    const auto fraction = [](std::uint64_t at) { return static_cast<int>(static_cast<std::uint32_t>(at)); };
    return _mm_set_epi32(fraction(p + 3 * step), fraction(p + 2 * step), fraction(p + step), fraction(p));
}

inline __m128i oscLanesFourSteps(std::uint64_t step)
{
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(4 * step)));
}

// The four 16-bit samples in the low half of v, from index on. As shifts of one 64-bit word, the four stores
// become one.
inline void oscLanesStore(const Int16Bus& bus, int index, __m128i v)
{
    std::uint64_t bits;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&bits), v);
    for (int k = 0; k < 4; ++k)
        bus.set(index + k, static_cast<std::int16_t>(bits >> (16 * k)));
}
#endif

// The runs give, sample for sample and bit for bit, what oscReadAt gives at each phase. Where the processor
// has SSE2 they read four phases at once in 32-bit integer lanes; the last samples of a run (and every
// sample elsewhere) take the one-at-a-time read.
void oscSawRun(const OscLevel& level, std::uint64_t p, const Int16Bus& sawBus, int start, int n)
{
    // Locals, which the buses' stores cannot alias: the loop keeps them in registers.
    const std::int16_t* const samples = level.samples;
    const std::uint64_t mask = level.mask;
    const std::uint64_t step = level.step;
    const Int16Bus out = sawBus;
    int j = start;
    const int end = start + n;
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128i f = oscLanesFractions(p, step);
        const __m128i fStep = oscLanesFourSteps(step);
        // Eight samples a turn, two independent groups of four whose work overlaps.
        for (; j + 8 <= end; j += 8)
        {
            // The saturating pack is toInt16's clamp.
            const __m128i g = _mm_add_epi32(f, fStep);
            const __m128i y = oscLanesRead(samples, mask, step, p, f);
            const __m128i z = oscLanesRead(samples, mask, step, p + 4 * step, g);
            const __m128i packed = _mm_packs_epi32(y, z);
            oscLanesStore(out, j, packed);
            oscLanesStore(out, j + 4, _mm_unpackhi_epi64(packed, packed));
            p += 8 * step;
            f = _mm_add_epi32(g, fStep);
        }
        if (j + 4 <= end)
        {
            oscLanesStore(out, j, _mm_packs_epi32(oscLanesRead(samples, mask, step, p, f), f));
            p += 4 * step;
            j += 4;
        }
    }
#endif
    for (; j < end; ++j)
    {
        out.set(j, fixed::toInt16(oscReadAt(samples, mask, p)));
        p += step;
    }
}

void oscSawAndPulseRun(const OscLevel& level, std::uint64_t p, std::uint64_t q, std::int32_t offset,
                       const Int16Bus& sawBus, const Int16Bus& pulseBus, int start, int n)
{
    const std::int16_t* const samples = level.samples;
    const std::uint64_t mask = level.mask;
    const std::uint64_t step = level.step;
    const Int16Bus sawOut = sawBus;
    const Int16Bus pulseOut = pulseBus;
    int j = start;
    const int end = start + n;
#if defined(__SSE2__)
    if (n >= 4)
    {
        __m128i f = oscLanesFractions(p, step);
        __m128i g = oscLanesFractions(q, step);
        const __m128i fStep = oscLanesFourSteps(step);
        const __m128i lift = _mm_set1_epi32(offset);
        for (; j + 4 <= end; j += 4)
        {
            const __m128i y = oscLanesRead(samples, mask, step, p, f);
            const __m128i pulse =
                _mm_sub_epi32(_mm_add_epi32(y, lift), oscLanesRead(samples, mask, step, q, g));
            const __m128i packed = _mm_packs_epi32(y, pulse);
            oscLanesStore(sawOut, j, packed);
            oscLanesStore(pulseOut, j, _mm_unpackhi_epi64(packed, packed));
            p += 4 * step;
            q += 4 * step;
            f = _mm_add_epi32(f, fStep);
            g = _mm_add_epi32(g, fStep);
        }
    }
#endif
    for (; j < end; ++j)
    {
        const std::int32_t y = oscReadAt(samples, mask, p);
        sawOut.set(j, fixed::toInt16(y));
        pulseOut.set(j, fixed::toInt16(y + offset - oscReadAt(samples, mask, q)));
        p += step;
        q += step;
    }
}

#if defined(ZORVAN_OSC_WIDE_READS)
// Where the processor has AVX2, eight reads at once: the four-read code above on each half of a 256-bit
// register (AVX2's unpacks, shuffles and 32-bit multiplies work on the two halves apart), so every read is
// oscReadAt's to the bit. The lower half holds the reads at p .. p + 3 step, the upper p + 4 step ..
// p + 7 step.
#define OSC_WIDE __attribute__((target("avx2")))

OSC_WIDE inline __m256i oscWideMulHigh(__m256i f, __m256i fOdd, __m256i c)
{
    const __m256i even = _mm256_mul_epu32(f, c);
    const __m256i odd = _mm256_mul_epu32(fOdd, _mm256_srli_epi64(c, 32));
    const __m256i upper = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(odd), _MM_SHUFFLE(3, 1, 3, 1)));
    const __m256i ordered = _mm256_shuffle_epi32(upper, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm256_sub_epi32(ordered, _mm256_and_si256(f, _mm256_srai_epi32(c, 31)));
}

OSC_WIDE inline __m256i oscWideHalf(__m256i d)
{
    return _mm256_srai_epi32(_mm256_add_epi32(d, _mm256_srli_epi32(d, 31)), 1);
}

// The four samples around the read at `low` in the lower half, those around `high` in the upper one.
OSC_WIDE inline __m256i oscWideLoad(const std::int16_t* samples, std::uint64_t mask, std::uint64_t low,
                                    std::uint64_t high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(oscLanesLoad(samples, mask, low)),
                                   oscLanesLoad(samples, mask, high), 1);
}

OSC_WIDE inline __m256i oscWideRead(const std::int16_t* samples, std::uint64_t mask, std::uint64_t s,
                                    std::uint64_t p, __m256i f)
{
    const __m256i v0 = oscWideLoad(samples, mask, p, p + 4 * s);
    const __m256i v1 = oscWideLoad(samples, mask, p + s, p + 5 * s);
    const __m256i v2 = oscWideLoad(samples, mask, p + 2 * s, p + 6 * s);
    const __m256i v3 = oscWideLoad(samples, mask, p + 3 * s, p + 7 * s);
    const __m256i a = _mm256_unpacklo_epi16(v0, v1);
    const __m256i b = _mm256_unpacklo_epi16(v2, v3);
    const __m256i before = _mm256_unpacklo_epi32(a, b);
    const __m256i after = _mm256_unpackhi_epi32(a, b);
    const __m256i xm = _mm256_srai_epi32(_mm256_unpacklo_epi16(before, before), 16);
    const __m256i x0 = _mm256_srai_epi32(_mm256_unpackhi_epi16(before, before), 16);
    const __m256i x1 = _mm256_srai_epi32(_mm256_unpacklo_epi16(after, after), 16);
    const __m256i x2 = _mm256_srai_epi32(_mm256_unpackhi_epi16(after, after), 16);

    const __m256i c1 = oscWideHalf(_mm256_sub_epi32(x1, xm));
    const __m256i c3 = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(x0, x0), c1),
                                                         oscWideHalf(_mm256_sub_epi32(x2, x0))),
                                        _mm256_add_epi32(x1, x1));
    const __m256i c2 = _mm256_sub_epi32(_mm256_sub_epi32(x1, c3), _mm256_add_epi32(x0, c1));

    const __m256i fOdd = _mm256_srli_epi64(f, 32);
    __m256i acc = _mm256_add_epi32(oscWideMulHigh(f, fOdd, c3), c2);
    acc = _mm256_add_epi32(oscWideMulHigh(f, fOdd, acc), c1);
    acc = oscWideMulHigh(f, fOdd, acc);
    return _mm256_add_epi32(x0, acc);
}

OSC_WIDE inline __m256i oscWideFractions(std::uint64_t p, std::uint64_t step)
{
    const auto fraction = [](std::uint64_t at) { return static_cast<int>(static_cast<std::uint32_t>(at)); };
    return _mm256_set_epi32(fraction(p + 7 * step), fraction(p + 6 * step), fraction(p + 5 * step),
                            fraction(p + 4 * step), fraction(p + 3 * step), fraction(p + 2 * step),
                            fraction(p + step), fraction(p));
}

// Two registers of eight 32-bit reads as sixteen 16-bit samples in order, each clamped as toInt16 clamps: the
// pack interleaves the halves (the first's lower four, the second's lower four, then the upper ones), the
// permute puts them back.
OSC_WIDE inline __m256i oscWidePack(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), _MM_SHUFFLE(3, 1, 2, 0));
}

OSC_WIDE void oscSawRunWide(const OscLevel& level, std::uint64_t p, const Int16Bus& sawBus, int start, int n)
{
    const std::int16_t* const samples = level.samples;
    const std::uint64_t mask = level.mask;
    const std::uint64_t step = level.step;
    const Int16Bus out = sawBus;
    int j = start;
    const int end = start + n;
    if (n >= 8)
    {
        __m256i f = oscWideFractions(p, step);
        const __m256i fStep = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(8 * step)));
        // Sixteen samples a turn, two independent groups of eight whose work overlaps.
        for (; j + 16 <= end; j += 16)
        {
            const __m256i g = _mm256_add_epi32(f, fStep);
            const __m256i y = oscWideRead(samples, mask, step, p, f);
            const __m256i z = oscWideRead(samples, mask, step, p + 8 * step, g);
            _mm256_storeu_si256(static_cast<__m256i*>(out.at(j)), oscWidePack(y, z));
            p += 16 * step;
            f = _mm256_add_epi32(g, fStep);
        }
        if (j + 8 <= end)
        {
            const __m256i y = oscWideRead(samples, mask, step, p, f);
            _mm_storeu_si128(static_cast<__m128i*>(out.at(j)), _mm256_castsi256_si128(oscWidePack(y, y)));
            p += 8 * step;
            j += 8;
        }
    }
    // The rest runs in the four-read code, which must not find the registers' upper halves in use.
    _mm256_zeroupper();
    oscSawRun(level, p, sawBus, j, end - j);
}

OSC_WIDE void oscSawAndPulseRunWide(const OscLevel& level, std::uint64_t p, std::uint64_t q,
                                    std::int32_t offset, const Int16Bus& sawBus, const Int16Bus& pulseBus,
                                    int start, int n)
{
    const std::int16_t* const samples = level.samples;
    const std::uint64_t mask = level.mask;
    const std::uint64_t step = level.step;
    const Int16Bus sawOut = sawBus;
    const Int16Bus pulseOut = pulseBus;
    int j = start;
    const int end = start + n;
    if (n >= 8)
    {
        __m256i f = oscWideFractions(p, step);
        __m256i g = oscWideFractions(q, step);
        const __m256i fStep = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(8 * step)));
        const __m256i lift = _mm256_set1_epi32(offset);
        for (; j + 8 <= end; j += 8)
        {
            const __m256i y = oscWideRead(samples, mask, step, p, f);
            const __m256i pulse =
                _mm256_sub_epi32(_mm256_add_epi32(y, lift), oscWideRead(samples, mask, step, q, g));
            const __m256i packed = oscWidePack(y, pulse);
            _mm_storeu_si128(static_cast<__m128i*>(sawOut.at(j)), _mm256_castsi256_si128(packed));
            _mm_storeu_si128(static_cast<__m128i*>(pulseOut.at(j)), _mm256_extracti128_si256(packed, 1));
            p += 8 * step;
            q += 8 * step;
            f = _mm256_add_epi32(f, fStep);
            g = _mm256_add_epi32(g, fStep);
        }
    }
    _mm256_zeroupper();
    oscSawAndPulseRun(level, p, q, offset, sawBus, pulseBus, j, end - j);
}

#undef OSC_WIDE

bool processorReadsWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

// Eight reads at once where the processor has the instructions for them: settled when the library loads, so
// the audio thread only ever reads it (tests may switch it).
#if defined(ZORVAN_OSC_WIDE_READS)
std::atomic<bool> wideReadsAllowed{processorReadsWide()};
#else
std::atomic<bool> wideReadsAllowed{false};
#endif

bool readsWide()
{
    return wideReadsAllowed.load(std::memory_order_relaxed);
}

} // namespace

bool OscWavetableSub::allowWideReads(bool allowed)
{
#if defined(ZORVAN_OSC_WIDE_READS)
    wideReadsAllowed.store(allowed && processorReadsWide(), std::memory_order_relaxed);
#else
    (void)allowed;
#endif
    return readsWide();
}

std::int32_t OscWavetableSub::read(std::uint64_t at) const
{
    return oscReadAt(levelSamples, static_cast<std::uint64_t>(mask), at);
}

void OscWavetableSub::render(const Int16Bus& sawOut, const Int16Bus& pulseOut, int start, int n)
{
    const OscLevel run{levelSamples, static_cast<std::uint64_t>(mask), increment};
#if defined(ZORVAN_OSC_WIDE_READS)
    if (readsWide())
        oscSawAndPulseRunWide(run, phase, pulsePhase, pulseOffsetLevel, sawOut, pulseOut, start, n);
    else
#endif
        oscSawAndPulseRun(run, phase, pulsePhase, pulseOffsetLevel, sawOut, pulseOut, start, n);
    skip(n);
}

void OscWavetableSub::renderSaw(const Int16Bus& sawOut, int start, int n)
{
    const OscLevel run{levelSamples, static_cast<std::uint64_t>(mask), increment};
#if defined(ZORVAN_OSC_WIDE_READS)
    if (readsWide())
        oscSawRunWide(run, phase, sawOut, start, n);
    else
#endif
        oscSawRun(run, phase, sawOut, start, n);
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
