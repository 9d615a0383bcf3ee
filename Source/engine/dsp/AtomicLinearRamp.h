#pragma once

#include <atomic>

namespace dsp
{

/** A value that reaches each new target in a fixed time, whatever the distance.

    Every field is a separate atomic, read and written with single loads and exchanges, so
    a writer on another thread never tears a field; the fields are not updated together,
    so a reader racing a writer may see an old and a new field side by side for one call. */
class AtomicLinearRamp
{
public:
    AtomicLinearRamp() = default;
    AtomicLinearRamp(float timeInSeconds, float rate);

    /** Starts a move from the present value to x that lasts `time` seconds; with a time of
        0 the value jumps. */
    void setTarget(float x);

    /** Stands at x, with no move under way. */
    void jumpTo(float x);

    /** Moves n samples on, stopping exactly on the target. */
    void advance(int n);

    /** Keeps the remaining duration of a move under way in seconds. */
    void setSampleRate(float newSampleRate);
    void setTime(float seconds) { time.exchange(seconds); }

    float getCurrent() const { return static_cast<float>(current.load()); }
    float getTarget() const { return target.load(); }
    float getStart() const { return start.load(); }
    bool isRamping() const { return increment.load() != 0.0; }
    float getTime() const { return time.load(); }
    float getSampleRate() const { return sampleRate.load(); }

private:
    std::atomic<float> time{0.1f};
    std::atomic<float> sampleRate{44100.0f};
    std::atomic<float> start{0.0f};
    std::atomic<float> target{0.0f};
    std::atomic<double> current{0.0};
    std::atomic<double> increment{0.0};
};

} // namespace dsp
