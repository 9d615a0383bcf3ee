#pragma once

#include "parameters/ZeroedPages.h"

namespace dsp
{

/**
    The reverb's predelay: a delay of up to one second. A new delay is reached by gliding across the call
    (the whole range taking at least 50 ms), read between samples on the way, so an automated predelay moves
    without steps; at rest the delay is a whole number of samples. Sized in prepare (audio stopped).
*/
class PredelayLine
{
public:
    static constexpr float glideSeconds = 0.05f;

    void prepare(float sampleRate);

    /** process for n silent inputs whose outputs are not wanted: the delay glides and silence is written. */
    void advanceSilent(int n, float delaySeconds);
    /** Whether a call at this time would find the delay on its target, with no glide to move. */
    bool isSettledAt(float delaySeconds) const noexcept
    {
        return startAtTarget || delay == targetFor(delaySeconds);
    }
    /** The delay now, in samples (it may still be gliding). */
    float getDelaySamples() const noexcept { return delay; }

    /** Empties the line; the next call starts at its delay without gliding. */
    void clear();

    /** n samples from in to out (which may be the same array), delayed by delaySeconds (held to 0 .. one
        second, truncated to whole samples). */
    void process(const float* in, float* out, int n, float delaySeconds);

    int getMaxDelay() const noexcept { return maxDelay; }

private:
    /** The delay in samples for a time, which a call that starts at its target jumps to. */
    float takeTarget(float delaySeconds);
    float targetFor(float delaySeconds) const noexcept;

    // Zero pages until the reverb writes them.
    ZeroedPages<float> ring;
    int capacity = 0;
    int writeIndex = 0;
    // Silence written in a row by advanceSilent; after a whole ring of it only the head moves.
    int silenceWritten = 0;
    float sampleRate = 44100.0f;
    int maxDelay = 0;
    float delay = 0.0f; // samples, on its way to the latest target
    float glideStep = 1.0f;
    bool startAtTarget = true;
};

} // namespace dsp
