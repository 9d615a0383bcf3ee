#pragma once

#include "ExpSegment.h"

namespace dsp
{

/** A value moving from start to target along an exponential progress curve that runs from
    0 to 1 in about `time` seconds (the progress aims one epsilon beyond 1 and is cut off
    there). Used for portamento and for smoothing cutoffs and gains. Audio thread only. */
class ExpGlide
{
public:
    ExpGlide();

    /** Recomputes the progress curve after a change of sample rate, time or epsilon; a
        glide under way continues from where it is at the new speed. */
    void updateGlideCoefficient();

    void setSampleRate(float newSampleRate);
    void setTime(float seconds);
    void setEpsilon(float newEpsilon);

    /** Starts a glide from the present value to x. */
    void setTarget(float x);
    /** Sets start and target to x without a glide. */
    void setImmediate(float x);
    /** Ends the glide on its target. */
    void jumpToTarget();

    void advance(int n) { progress.advance(n); }

    float getValue() const { return start + (target - start) * progress.value(); }
    float getTarget() const { return target; }
    float getStart() const { return start; }
    bool isGliding() const;

    float getSampleRate() const { return sampleRate; }
    float getTime() const { return time; }
    float getEpsilon() const { return epsilon; }

private:
    float sampleRate = 44100.0f;
    float time = 0.1f;
    float start = 0.0f;
    float target = 0.0f;
    float epsilon = 0.01f;
    ExpSegment progress;
};

} // namespace dsp
