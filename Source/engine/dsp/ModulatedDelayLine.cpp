#include "ModulatedDelayLine.h"

#include "BlockOperations.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dsp
{

namespace
{
/** The 4-point cubic Hermite through ym1, y0, y1, y2, a fraction f past y0. */
inline float mdlCubic(float ym1, float y0, float y1, float y2, float f)
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}
} // namespace

void ModulatedDelayLine::prepare(float newSampleRate)
{
    // A line is built at a default rate and prepared again for the host's: at the rate it already has, the
    // ring it holds is only emptied.
    if (newSampleRate == sampleRate && !ring.empty())
    {
        clear();
        return;
    }
    sampleRate = newSampleRate;
    maxDelay = static_cast<int>(static_cast<double>(newSampleRate) * maxDelaySeconds);
    capacity = maxDelay + 2;
    ring = ZeroedPages<float>(static_cast<std::size_t>(capacity));
    silenceWritten = capacity;
    writeIndex = 0;
    lastOutput = 0.0f;
}

void ModulatedDelayLine::clear()
{
    // A whole ring of silence written since the last sound leaves nothing to empty.
    if (silenceWritten < capacity)
        std::fill(ring.begin(), ring.end(), 0.0f);
    // The whole ring now holds silence.
    silenceWritten = capacity;
    writeIndex = 0;
    lastOutput = 0.0f;
}

void ModulatedDelayLine::writeSilenceIntoRing(int n)
{
    if (capacity < 4)
        return;
    if (silenceWritten < capacity)
    {
        writeIndex = clearRing(ring.data(), capacity, writeIndex, n);
        silenceWritten = std::min(capacity, silenceWritten + std::max(n, 0));
    }
    else if (n > 0)
    {
        // Called for every line and piece while the reverb sleeps: no division where a piece is shorter
        // than the ring.
        writeIndex += n < capacity ? n : n % capacity;
        if (writeIndex >= capacity)
            writeIndex -= capacity;
    }
    lastOutput = 0.0f;
}

float ModulatedDelayLine::delayInSamples(float delaySeconds) const noexcept
{
    const float d = delaySeconds * lengthFactor * sampleRate;
    return std::min(std::max(d, 0.0f), static_cast<float>(maxDelay));
}

float ModulatedDelayLine::readBehind(const float* r, int w, float d) const noexcept
{
    float position = static_cast<float>(w) - d;
    if (position < 0.0f)
        position += static_cast<float>(capacity);
    auto k = static_cast<int>(position);
    const float f = position - static_cast<float>(k);
    if (k >= capacity)
        k -= capacity;

    const int km1 = k == 0 ? capacity - 1 : k - 1;
    const int k1 = k + 1 >= capacity ? k + 1 - capacity : k + 1;
    const int k2 = k + 2 >= capacity ? k + 2 - capacity : k + 2;
    return mdlCubic(r[km1], r[k], r[k1], r[k2], f);
}

float ModulatedDelayLine::process(float u, float delaySeconds)
{
    if (capacity < 4)
        return 0.0f;

    float* r = ring.data();
    r[writeIndex] = u;
    const float out = readBehind(r, writeIndex, delayInSamples(delaySeconds));

    lastOutput = out;
    if (++writeIndex >= capacity)
        writeIndex = 0;
    return out;
}

bool ModulatedDelayLine::readAhead(const float* delaySeconds, float* out, int n) const noexcept
{
    if (capacity < 4 || n > maxRun)
        return false;
    std::array<float, maxRun> d;
    int tooShort = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto s = static_cast<std::size_t>(i);
        d[s] = delayInSamples(delaySeconds[i]);
        // Sample i reads up to two samples past its position, and process would by then have written
        // the run's first i + 1 inputs: a delay of i + 3 stays behind them, one more sample keeps the
        // position's float rounding clear of them (a NaN counts as too short).
        tooShort |= !(d[s] >= static_cast<float>(i) + 4.0f) ? 1 : 0;
    }
    if (tooShort != 0)
        return false;

    const float* r = ring.data();
    const int w0 = writeIndex;
    const auto headAt = [this, w0](int i) { return w0 + i >= capacity ? w0 + i - capacity : w0 + i; };
    int i = 0;
#if defined(__SSE2__)
    // Four samples at once with readBehind's operations in its order; where a read's four samples are
    // not side by side inside the ring (at its ends), those four go through readBehind.
    const __m128i capacityLanes = _mm_set1_epi32(capacity);
    const __m128i lastHead = _mm_set1_epi32(capacity - 1);
    const __m128i firstWhole = _mm_set1_epi32(1);
    const __m128i lastWhole = _mm_set1_epi32(capacity - 3);
    const __m128 capacityFloat = _mm_set1_ps(static_cast<float>(capacity));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 oneAndHalf = _mm_set1_ps(1.5f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 twoAndHalf = _mm_set1_ps(2.5f);
    for (; i + 4 <= n; i += 4)
    {
        __m128i w = _mm_add_epi32(_mm_set1_epi32(w0 + i), _mm_setr_epi32(0, 1, 2, 3));
        w = _mm_sub_epi32(w, _mm_and_si128(capacityLanes, _mm_cmpgt_epi32(w, lastHead)));
        __m128 position = _mm_sub_ps(_mm_cvtepi32_ps(w), _mm_loadu_ps(d.data() + i));
        // Adding 0 leaves a position >= 0 as it is.
        position = _mm_add_ps(position, _mm_and_ps(capacityFloat, _mm_cmplt_ps(position, _mm_setzero_ps())));
        const __m128i k = _mm_cvttps_epi32(position);
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(k, lastWhole), _mm_cmplt_epi32(k, firstWhole));
        if (_mm_movemask_epi8(outside) != 0)
        {
            for (int j = i; j < i + 4; ++j)
                out[j] = readBehind(r, headAt(j), d[static_cast<std::size_t>(j)]);
            continue;
        }
        const __m128 f = _mm_sub_ps(position, _mm_cvtepi32_ps(k));
        alignas(16) std::array<int, 4> ks;
        _mm_store_si128(reinterpret_cast<__m128i*>(ks.data()), k);
        // Each lane's four samples, turned round so that each register holds one of them for all lanes.
        __m128 ym1 = _mm_loadu_ps(r + ks[0] - 1);
        __m128 y0 = _mm_loadu_ps(r + ks[1] - 1);
        __m128 y1 = _mm_loadu_ps(r + ks[2] - 1);
        __m128 y2 = _mm_loadu_ps(r + ks[3] - 1);
        _MM_TRANSPOSE4_PS(ym1, y0, y1, y2);
        const __m128 c1 = _mm_mul_ps(half, _mm_sub_ps(y1, ym1));
        const __m128 c2 =
            _mm_sub_ps(_mm_add_ps(_mm_sub_ps(ym1, _mm_mul_ps(twoAndHalf, y0)), _mm_mul_ps(two, y1)),
                       _mm_mul_ps(half, y2));
        const __m128 c3 =
            _mm_add_ps(_mm_mul_ps(half, _mm_sub_ps(y2, ym1)), _mm_mul_ps(oneAndHalf, _mm_sub_ps(y0, y1)));
        const __m128 y =
            _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c3, f), c2), f), c1), f), y0);
        _mm_storeu_ps(out + i, y);
    }
#endif
    for (; i < n; ++i)
        out[i] = readBehind(r, headAt(i), d[static_cast<std::size_t>(i)]);
    return true;
}

void ModulatedDelayLine::writeAhead(const float* in, int n, float lastRead) noexcept
{
    if (capacity < 4 || n <= 0 || n > capacity)
        return;
    float* r = ring.data();
    const int first = std::min(n, capacity - writeIndex);
    std::copy_n(in, first, r + writeIndex);
    std::copy_n(in + first, n - first, r);
    writeIndex = n - first > 0 ? n - first : writeIndex + first;
    if (writeIndex >= capacity)
        writeIndex = 0;
    lastOutput = lastRead;
}

} // namespace dsp
