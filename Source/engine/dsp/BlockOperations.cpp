/*
 * Sample-by-sample loops over float blocks: filling, copying, adding, scaling, crossfading and
 * mixing, plus helpers for a ring, a glide and a peak. No state survives a call, so a caller that
 * moves a gain across several blocks passes each block's end gain as the next one's start, as the
 * delay line does with its ramps. The ramp forms step a local gain by a fixed increment and hand
 * over to their constant-gain versions when nothing moves.
 */
#include "BlockOperations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp
{

void fillBlock(float* out, int n, float value)
{
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

void clearBlock(float* out, int n)
{
    fillBlock(out, n, 0.0f);
}

void copyBlock(float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i];
}

void addBlock(float* out, const float* in, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] += in[i];
}

void addBlockWithGain(float* out, const float* in, int n, float gain)
{
    for (int i = 0; i < n; ++i)
        out[i] += gain * in[i];
}

void addBlockWithRamp(float* out, const float* in, int n, float startGain, float endGain)
{
    if (startGain == endGain)
    {
        addBlockWithGain(out, in, n, startGain);
        return;
    }
    // From 0 to 1 over four samples the gains are 0, 0.25, 0.5 and 0.75. Rounding in the running
    // sum ends with the block, because the next call starts from the gain it is given.
    const float increment = (endGain - startGain) / static_cast<float>(n);
    float gain = startGain;
    for (int i = 0; i < n; ++i)
    {
        out[i] += gain * in[i];
        gain += increment;
    }
}

void copyBlockWithGain(float* out, const float* in, int n, float gain)
{
    for (int i = 0; i < n; ++i)
        out[i] = gain * in[i];
}

void copyBlockWithRamp(float* out, const float* in, int n, float startGain, float endGain)
{
    if (startGain == endGain)
    {
        copyBlockWithGain(out, in, n, startGain);
        return;
    }
    const float increment = (endGain - startGain) / static_cast<float>(n);
    float gain = startGain;
    for (int i = 0; i < n; ++i)
    {
        out[i] = gain * in[i];
        gain += increment;
    }
}

void scaleBlock(float* out, int n, float gain)
{
    for (int i = 0; i < n; ++i)
        out[i] = gain * out[i];
}

void scaleBlockWithRamp(float* out, int n, float startGain, float endGain)
{
    if (startGain == endGain)
    {
        scaleBlock(out, n, startGain);
        return;
    }
    const float increment = (endGain - startGain) / static_cast<float>(n);
    float gain = startGain;
    for (int i = 0; i < n; ++i)
    {
        out[i] = gain * out[i];
        gain += increment;
    }
}

void crossfadeBlocks(float* out, const float* a, const float* b, int n, float startMix, float endMix)
{
    const float increment = (endMix - startMix) / static_cast<float>(n);
    float mix = startMix;
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before out is written, so out may be either of them.
        const float fromA = a[i];
        out[i] = (b[i] - fromA) * mix + fromA;
        mix += increment;
    }
}

void splitBlockWithGains(float* outA, float* outB, const float* in, int n, float gainA, float gainB)
{
    for (int i = 0; i < n; ++i)
    {
        // The local copy keeps the input for the second product when outA is the input array
        // itself.
        const float x = in[i];
        outA[i] = x * gainA;
        outB[i] = x * gainB;
    }
}

void splitBlockWithRamps(float* outA, float* outB, const float* in, int n, float gainA0, float gainB0,
                         float gainA1, float gainB1)
{
    // Both gains must stand still for the shortcut; if only one moves, the other runs through the
    // ramp with an increment of zero.
    if (gainA0 == gainA1 && gainB0 == gainB1)
    {
        splitBlockWithGains(outA, outB, in, n, gainA0, gainB0);
        return;
    }
    const float reciprocal = 1.0f / static_cast<float>(n);
    const float incrementA = (gainA1 - gainA0) * reciprocal;
    const float incrementB = (gainB1 - gainB0) * reciprocal;
    float gainA = gainA0;
    float gainB = gainB0;
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        outA[i] = x * gainA;
        outB[i] = x * gainB;
        gainA += incrementA;
        gainB += incrementB;
    }
}

void mixBlocks2x2WithRamp(float* outL, float* outR, const float* inL, const float* inR, int n,
                          const MixMatrix2x2& from, const MixMatrix2x2& to)
{
    const float reciprocal = 1.0f / static_cast<float>(n);
    const float da = (to.a - from.a) * reciprocal;
    const float db = (to.b - from.b) * reciprocal;
    const float dc = (to.c - from.c) * reciprocal;
    const float dd = (to.d - from.d) * reciprocal;
    MixMatrix2x2 m = from;
    for (int i = 0; i < n; ++i)
    {
        // Both channels are read before either is written, since each output needs both and may
        // overwrite its own input.
        const float left = inL[i];
        const float right = inR[i];
        outL[i] = m.a * left + m.c * right;
        outR[i] = m.d * right + m.b * left;
        m.a += da;
        m.b += db;
        m.c += dc;
        m.d += dd;
    }
}

// Expects index within 0 to size - 1. With size 8, index 6 and n 5 it clears samples 6 and 7, then
// 0 to 2, and returns 3.
int clearRing(float* ring, int size, int index, int n)
{
    if (size <= 0 || n <= 0)
        return index;
    for (int left = std::min(n, size); left > 0;)
    {
        const int piece = std::min(left, size - index);
        std::fill_n(ring + index, piece, 0.0f);
        left -= piece;
        index += piece;
        if (index >= size)
            index = 0;
    }
    // After a full turn the index is back where it began, so only the excess moves it: size 8,
    // index 6, n 19 gives (6 + 3) % 8 = 1.
    return n > size ? (index + (n - size) % size) % size : index;
}

float glideAfter(float start, float target, float maxStep, int n)
{
    // The glide's last sample as the per-sample loops compute it: the distance moved grows with the
    // sample's index and stops on the target.
    const float distance = target - start;
    if (distance == 0.0f || n <= 0)
        return start;
    // The larger divisor gives the smaller step. From 0 to 1 with maxStep 0.01, 50 samples reach
    // 0.5, while 200 samples step by 0.005 and arrive.
    const float increment = distance / std::max(static_cast<float>(n), std::abs(distance) / maxStep);
    const float moved = increment * static_cast<float>(n);
    // Comparing magnitudes serves both directions, and returning target itself keeps rounding from
    // leaving the glide just past it.
    return std::abs(moved) >= std::abs(distance) ? target : start + moved;
}

float peakOfBlock(const float* in, int n)
{
    float peak = 0.0f;
    bool finite = true;
    for (int i = 0; i < n; ++i)
    {
        const float m = std::abs(in[i]);
        peak = std::max(peak, m);
        // std::max keeps the old peak when m is NaN, so this flag has to catch it; the comparison
        // fails for NaN and infinity alike, and either makes the result infinity.
        finite = finite && m <= std::numeric_limits<float>::max();
    }
    return finite ? peak : std::numeric_limits<float>::infinity();
}

} // namespace dsp
