#pragma once

#include "parameters/ZeroedPages.h"

namespace dsp
{

/**
    A delay line of up to one second read at a fractional, per-sample delay with 4-point cubic Hermite
    interpolation: one line of the reverb's feedback network, whose delays move with the reverb's
    modulation. Sized in prepare (audio stopped); process runs on the audio thread.
*/
class ModulatedDelayLine
{
public:
    static constexpr double maxDelaySeconds = 1.0;
    /** The longest run readAhead reads. */
    static constexpr int maxRun = 64;

    void prepare(float sampleRate);
    /** Empties the ring: a ring that took only silence since it was last emptied (endSilence marks the
        end of that) is left as it is. */
    void clear();
    /** n silent inputs whose outputs are not wanted: silence is written and the head moves on. Once a
        whole ring of silence has been written, the ring is silent and only the head moves. */
    void writeSilence(int n)
    {
        // A silent ring, called for every line while the reverb sleeps: only the head moves.
        if (silenceWritten >= capacity && capacity >= 4 && n > 0 && n < capacity)
        {
            writeIndex += n;
            if (writeIndex >= capacity)
                writeIndex -= capacity;
            lastOutput = 0.0f;
            return;
        }
        writeSilenceIntoRing(n);
    }
    /** process is about to write sound again. */
    void endSilence() noexcept { silenceWritten = 0; }

    /** Writes u and returns the signal delaySeconds ago (held to 0 .. one second). */
    float process(float u, float delaySeconds);

    /** The outputs n process calls would give at these delays (one a sample), read before any of their
        inputs are written: possible, and done, only where every sample they read is already in the line
        (the delays stay at least four samples longer than the run so far) and n <= maxRun. Returns false,
        having changed nothing, where they do not. */
    bool readAhead(const float* delaySeconds, float* out, int n) const noexcept;
    /** Writes the n inputs of the run readAhead gave, moving the head on as n process calls would;
        lastRead is the run's last output. */
    void writeAhead(const float* in, int n, float lastRead) noexcept;

    int getMaxDelay() const noexcept { return maxDelay; }
    float getSampleRate() const noexcept { return sampleRate; }
    float getLastOutput() const noexcept { return lastOutput; }

private:
    void writeSilenceIntoRing(int n);
    float delayInSamples(float delaySeconds) const noexcept;
    /** The cubic read d samples behind the write position w. */
    float readBehind(const float* r, int w, float d) const noexcept;

    // Zero pages until the reverb writes them: a reverb that has not played holds no memory for its lines.
    ZeroedPages<float> ring;
    int capacity = 0;
    int writeIndex = 0;
    int silenceWritten = 0;
    float sampleRate = 44100.0f;
    int maxDelay = 0;
    float lengthFactor = 1.0f;
    float lastOutput = 0.0f;
};

} // namespace dsp
