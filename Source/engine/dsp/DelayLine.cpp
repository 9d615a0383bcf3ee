#include "DelayLine.h"

#include "BlockOperations.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dsp
{

namespace
{
// Every delayed sample carries this offset, so that a decaying echo never reaches the denormal range.
constexpr float antiDenormal = 1.0e-20f;
constexpr double fixedOne = 4294967296.0; // 2^32: read positions are 32.32 fixed-point numbers
constexpr float segmentReciprocal = 0.0078125f;

std::int64_t toFixed(double position)
{
    return static_cast<std::int64_t>(std::floor(position * fixedOne));
}

void jump(AtomicLinearRamp& ramp)
{
    const float time = ramp.getTime();
    ramp.setTime(0.0f);
    ramp.setTarget(ramp.getTarget());
    ramp.setTime(time);
}
} // namespace

DelayLine::DelayLine()
    : outputRamp(static_cast<float>(segmentLength), 1.0f)
    , feedbackRamp(static_cast<float>(segmentLength), 1.0f)
{
    bufferSampleRate = sampleRate;
    feedbackRamp.setTime(0.0f);
    feedbackRamp.setTarget(0.5f);
    feedbackRamp.setTime(static_cast<float>(segmentLength));
}

int DelayLine::setMaximumDelay(float seconds)
{
    maxDelaySeconds = seconds;
    const int result = resize();
    maxDelaySamples = static_cast<int>(std::ceil(sampleRate * seconds));
    return result;
}

int DelayLine::setSampleRate(float newSampleRate)
{
    sampleRate = bufferSampleRate = newSampleRate;
    // A new level takes a segment, and no less than 10 ms: at high rates a segment alone let the echoes
    // come in with a step.
    outputRamp.setTime(std::max(static_cast<float>(segmentLength), shortestLevelSeconds * newSampleRate));
    fadeInLength = std::max(segmentLength, static_cast<int>(shortestLevelSeconds * newSampleRate));
    const int result = resize();
    maxDelaySamples = static_cast<int>(std::ceil(maxDelaySeconds * newSampleRate));
    return result;
}

int DelayLine::resize()
{
    if (!(maxDelaySeconds > 0.0f) || !(bufferSampleRate > 0.0f))
        return 0;
    const auto needed = static_cast<double>(headroom) + std::ceil(static_cast<double>(bufferSampleRate) *
                                                                  static_cast<double>(maxDelaySeconds));
    if (needed > static_cast<double>(1 << 30))
        return -1;
    int newSize = 1;
    while (newSize < static_cast<int>(needed))
        newSize <<= 1;
    if (newSize != size)
    {
        try
        {
            storage = ZeroedPages<float>(static_cast<std::size_t>(newSize) + 1);
        }
        catch (const std::bad_alloc&)
        {
            // The old ring, if any, stays in use.
            return -1;
        }
        size = newSize;
        mask = size - 1;
        data = storage.data();
        writeIndex = 0;
        // A new ring holds nothing but silence.
        silenceWritten = size;
        clearRemaining = std::min(clearRemaining, size);
    }
    return 0;
}

void DelayLine::setFeedback(float gain)
{
    feedbackRamp.setTarget(gain);
}

void DelayLine::setLevel(float x)
{
    level = x;
    outputRamp.setTarget(enabled ? x : 0.0f);
}

void DelayLine::setEnabled(bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    outputRamp.setTarget(enabled ? level : 0.0f);
}

void DelayLine::clear()
{
    // A ring that took nothing but silence since it was made or last emptied holds nothing to clear; a
    // new one has not even taken memory yet.
    if (silenceWritten < size)
        std::fill(storage.begin(), storage.end(), 0.0f);
    // The whole ring now holds silence.
    silenceWritten = size;
    jump(outputRamp);
    jump(feedbackRamp);
    previousDelaySamples = delaySamples;
    writeIndex = 0;
    clearRemaining = 0;
    segmentPosition = 0;
    rate = previousRate = 1.0f;
    readMode = 0;
    chunkLength = 0;
    fadeInNext = false;
    fadeInPosition = fadeInLength;
}

void DelayLine::clearAhead(int k)
{
    clearRemaining -= k;
    if (clearRemaining <= 0)
    {
        clearRemaining = 0;
        fadeInNext = true;
    }
    if (size == 0)
        return;
    // A ring that holds nothing but silence (a new one has not even taken memory yet) is clear already.
    if (silenceWritten >= size)
    {
        writeIndex = (writeIndex + k) & mask;
        return;
    }
    int left = std::min(k, size);
    int index = writeIndex;
    while (left > 0)
    {
        const int piece = std::min(left, size - index);
        std::fill_n(data + index, piece, 0.0f);
        left -= piece;
        index = (index + piece) & mask;
    }
    writeIndex = (writeIndex + k) & mask;
}

int DelayLine::prepareChunk()
{
    if (clearRemaining > 0)
        clearAhead(clearRemaining);

    if (segmentPosition == 0)
    {
        previousDelaySamples = delaySamples;
        previousRate = rate;
        delaySamples = time * sampleRate;
        if (delaySamples == previousDelaySamples)
        {
            readMode = 0;
            rate = 1.0f;
        }
        else
        {
            const float glideRate = 1.0f - (delaySamples - previousDelaySamples) * segmentReciprocal;
            if (std::fabs(glideRate) <= 2.01f)
            {
                readMode = 1;
                rate = glideRate;
            }
            else
            {
                readMode = 2;
                const float drift = (1.0f - previousRate) * static_cast<float>(segmentLength);
                const auto lowest = static_cast<float>(segmentLength);
                const auto highest = static_cast<float>(maxDelaySamples);
                if (previousDelaySamples + drift < lowest || previousDelaySamples + drift > highest)
                    previousRate = 1.0f;
                if (delaySamples - drift < lowest || delaySamples - drift > highest)
                    rate = 1.0f;
            }
        }
    }

    const int inSegment = segmentLength - segmentPosition;
    if (size == 0)
        return inSegment;
    return std::min(inSegment, size - writeIndex);
}

float DelayLine::sampleAt(std::int64_t position) const noexcept
{
    const int index = static_cast<int>((position >> 32) & mask);
    const auto fraction = static_cast<float>(static_cast<double>(position & 0xffffffffLL) / fixedOne);
    const float a = data[index];
    const float b = data[(index + 1) & mask];
    return a + (b - a) * fraction;
}

void DelayLine::advanceSegment(int count) noexcept
{
    segmentPosition += count;
    if (segmentPosition >= segmentLength)
        segmentPosition = 0;
}

void DelayLine::readChunk(float* out, int count)
{
    if (size == 0)
    {
        std::fill_n(out, count, 0.0f);
        if (readMode != 0)
            advanceSegment(count);
        return;
    }

    if (readMode == 0)
    {
        const auto k = static_cast<int>(std::ceil(delaySamples));
        const float fraction = static_cast<float>(k) - delaySamples;
        int i = writeIndex - k;
        for (int j = 0; j < count; ++j, ++i)
        {
            const float a = data[i & mask];
            const float b = data[(i + 1) & mask];
            out[j] = a + (b - a) * fraction + antiDenormal;
        }
        return;
    }

    const auto position = static_cast<double>(segmentPosition);
    if (readMode == 1)
    {
        std::int64_t head =
            toFixed(writeIndex - static_cast<double>(previousDelaySamples) + (rate - 1.0) * position);
        const auto step = toFixed(rate);
        for (int j = 0; j < count; ++j, head += step)
            out[j] = sampleAt(head) + antiDenormal;
    }
    else
    {
        std::int64_t headA =
            toFixed(writeIndex - static_cast<double>(previousDelaySamples) + (previousRate - 1.0) * position);
        std::int64_t headB = toFixed(writeIndex - static_cast<double>(delaySamples) +
                                     (rate - 1.0) * (position - segmentLength));
        const auto stepA = toFixed(previousRate);
        const auto stepB = toFixed(rate);
        float u = static_cast<float>(segmentPosition) * segmentReciprocal;
        for (int j = 0; j < count; ++j, headA += stepA, headB += stepB, u += segmentReciprocal)
        {
            const float a = sampleAt(headA);
            const float b = sampleAt(headB);
            out[j] = a + (b - a) * u + antiDenormal;
        }
    }
    advanceSegment(count);
}

void DelayLine::writeChunk(float* io, const float* wet)
{
    silenceWritten = 0;
    const int count = chunkLength;
    if (count <= 0)
        return;

    if (size == 0)
    {
        outputRamp.advance(count);
        feedbackRamp.advance(count);
        chunkLength = 0;
        return;
    }

    float* ring = data + writeIndex;
    // After a clear, what is written fades in over 10 ms (at least a segment), chunk after chunk: the echoes
    // of it then come in without a step, however short the chunks.
    if (fadeInNext)
    {
        fadeInPosition = 0;
        fadeInNext = false;
    }
    if (fadeInPosition < fadeInLength)
    {
        const float step = 1.0f / static_cast<float>(fadeInLength);
        int i = 0;
        for (; i < count && fadeInPosition < fadeInLength; ++i, ++fadeInPosition)
            ring[i] = io[i] * (static_cast<float>(fadeInPosition) * step);
        if (i < count)
            copyBlock(ring + i, io + i, count - i);
    }
    else
    {
        copyBlock(ring, io, count);
    }

    const float g0 = feedbackRamp.getCurrent();
    feedbackRamp.advance(count);
    addBlockWithRamp(ring, wet, count, g0, feedbackRamp.getCurrent());

    const float h0 = outputRamp.getCurrent();
    outputRamp.advance(count);
    addBlockWithRamp(io, wet, count, h0, outputRamp.getCurrent());

    writeIndex = (writeIndex + count) & mask;
    chunkLength = 0;
}

int DelayLine::getReachSamples() const noexcept
{
    const float longest = std::max({delaySamples, previousDelaySamples, time * sampleRate});
    const float limited = std::min(std::max(longest, 0.0f), static_cast<float>(maxDelaySamples));
    // A head that glides or crossfades moves up to a segment's drift beyond its delay; interpolation reads
    // one more sample.
    return static_cast<int>(std::ceil(limited)) + 3 * segmentLength + 2;
}

bool DelayLine::isOutputActive() const
{
    return std::fabs(outputRamp.getCurrent() + outputRamp.getTarget()) >= 1.0e-9f;
}

void DelayLine::skipChunk()
{
    const int count = chunkLength;
    if (readMode != 0)
        advanceSegment(count);
    if (count <= 0)
        return;
    if (size > 0)
        writeSilence(count);
    feedbackRamp.advance(count);
    outputRamp.advance(count);
    chunkLength = 0;
}

bool DelayLine::isSettledForSilence() const noexcept
{
    // With the head at rest (read mode 0) the segment never moves on, so every prepareChunk finds the
    // segment's start, takes the unchanged time up again and keeps the head at rest.
    return size > 0 && clearRemaining == 0 && chunkLength == 0 && readMode == 0 && segmentPosition == 0 &&
           rate == 1.0f && previousRate == 1.0f && delaySamples == previousDelaySamples &&
           time * sampleRate == delaySamples && !outputRamp.isRamping() && !feedbackRamp.isRamping();
}

void DelayLine::skipSettled(int n) noexcept
{
    // Chunk by chunk, the ring takes silence until a whole ring of it has been written; taking it in one
    // step clears the same samples, and any cleared again already held silence.
    if (n > 0)
        writeSilence(n);
}

void DelayLine::writeSilence(int n) noexcept
{
    if (silenceWritten < size)
    {
        writeIndex = clearRing(data, size, writeIndex, n);
        silenceWritten = std::min(size, silenceWritten + n);
    }
    else
    {
        writeIndex = (writeIndex + n) & mask;
    }
    fadeInNext = false;
    fadeInPosition = fadeInLength;
}

void DelayLine::advanceIdle(int n)
{
    outputRamp.advance(n);
    feedbackRamp.advance(n);
    if (clearRemaining > 0)
        clearAhead(std::min(clearRemaining, 4 * n));
}

} // namespace dsp
