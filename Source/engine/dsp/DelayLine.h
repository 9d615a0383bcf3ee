#pragma once

#include "AtomicLinearRamp.h"
#include "parameters/ZeroedPages.h"

#include <cstdint>

namespace dsp
{

/**
    One channel of the echo: a power-of-two ring, an output level and a feedback gain that each move to a
    new value over 128 samples, and a read head that follows delay-time changes without clicks.

    Time is divided into 128-sample segments and a new delay time is taken up only where a segment starts.
    Within the segment the head then either stays put (time unchanged), glides at a constant rate that
    lands exactly on the new delay at the segment's end (for moves of -129 to +385 samples, a brief
    pitch bend), or, for larger moves, crossfades from the old head to one at the new delay.

    The caller drives it in chunks: prepareChunk gives the longest chunk that stays inside one segment and
    inside the ring, readChunk fetches the delayed signal, writeChunk writes the input (plus the feedback
    from the wet signal it is handed) into the ring and adds the wet signal at the output level to the
    input/output block.

    Storage is sized in setMaximumDelay and setSampleRate (audio stopped); everything else runs on the
    audio thread without allocating. The ramps' fields are atomic, so levels may be set from elsewhere.
*/
class DelayLine
{
public:
    static constexpr int segmentLength = 128;
    /** The shortest time the output level takes to a new value. */
    static constexpr float shortestLevelSeconds = 0.01f;

    DelayLine();
    virtual ~DelayLine() = default;

    /** Sizes the ring for delays up to `seconds`; 0, or -1 when the storage cannot be had (the line then
        stays silent until a later size succeeds). */
    int setMaximumDelay(float seconds);
    int setSampleRate(float newSampleRate);

    void setTime(float seconds) noexcept { time = seconds; }
    void setFeedback(float gain);
    void setLevel(float x);
    void setEnabled(bool shouldBeEnabled);

    /** Silences the ring and lands every glide and ramp at once. */
    void clear();
    /** Has the whole ring cleared at the next chunk; the first chunk written after it fades in. */
    void requestClear() noexcept { clearRemaining = size; }

    int prepareChunk();
    void readChunk(float* out, int count);
    void writeChunk(float* io, const float* wet);

    bool isOutputActive() const;
    /** How far back, in samples, the read heads can reach from now: the delays the present segment
        moves between and the one waiting for the next. */
    int getReachSamples() const noexcept;
    /** What a chunk would do to the ramps and a pending clear, without touching audio. */
    void advanceIdle(int n);
    /** readChunk and writeChunk of a silent chunk, for a ring that holds only silence where it can be
        read: the head, segment and ramps move on as they would, the written stretch becomes silence, and
        nothing is read or added to the output. */
    void skipChunk();
    /** No clear pending and both ramps on their targets: advanceIdle changes nothing. */
    bool isAtRest() const noexcept
    {
        return clearRemaining == 0 && !outputRamp.isRamping() && !feedbackRamp.isRamping();
    }
    /** Whether chunks of silence would only move the head and write silence: no clear pending, the delay
        time taken up and unchanged, the head at rest, both ramps on their targets. */
    bool isSettledForSilence() const noexcept;
    /** prepareChunk and skipChunk over n samples of chunks, for a settled line (isSettledForSilence()):
        the same ring and head in one step, whatever the chunks' lengths. */
    void skipSettled(int n) noexcept;

    float getTime() const noexcept { return time; }
    float getLevel() const noexcept { return level; }
    bool isEnabled() const noexcept { return enabled; }
    int getSegmentPosition() const noexcept { return segmentPosition; }
    int getSize() const noexcept { return size; }
    int getReadMode() const noexcept { return readMode; }
    float getRate() const noexcept { return rate; }
    float getDelaySamples() const noexcept { return delaySamples; }
    float getOutputLevel() const { return outputRamp.getCurrent(); }
    float getFeedbackGain() const { return feedbackRamp.getCurrent(); }
    int getChunkLength() const noexcept { return chunkLength; }
    void setChunkLength(int count) noexcept { chunkLength = count; }

private:
    int resize();
    void clearAhead(int k);
    float sampleAt(std::int64_t position) const noexcept;
    void advanceSegment(int count) noexcept;
    /** Silence over the next n > 0 samples of a ring that has storage; the head moves past them. */
    void writeSilence(int n) noexcept;

    // Zero pages until the delay writes them: a delay that has not played holds no memory for its ring.
    ZeroedPages<float> storage;
    float* data = nullptr;
    float bufferSampleRate = 0.0f;
    float maxDelaySeconds = 0.0f;
    int headroom = segmentLength;
    int size = 0;
    int mask = 0;
    float sampleRate = 44100.0f;
    float time = 0.5f;
    float level = 0.0f;
    AtomicLinearRamp outputRamp;
    AtomicLinearRamp feedbackRamp;
    int writeIndex = 0;
    int clearRemaining = 0;
    // Silence written in a row by skipChunk; after a whole ring of it only the head moves.
    int silenceWritten = 0;
    int segmentPosition = 0;
    int maxDelaySamples = 0;
    int chunkLength = 0;
    float delaySamples = 128.0f;
    float previousDelaySamples = 128.0f;
    float rate = 1.0f;
    float previousRate = 1.0f;
    int readMode = 0;
    bool enabled = false;
    bool fadeInNext = false;
    // The fade of what is written after a clear: where it stands and how long it lasts, in samples.
    int fadeInPosition = segmentLength;
    int fadeInLength = segmentLength;
};

} // namespace dsp
