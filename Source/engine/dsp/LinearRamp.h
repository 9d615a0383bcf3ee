#pragma once

namespace dsp
{

/** A value that slides towards its target at a fixed slope of 1 / rampTime per second
    (a change of 0.2 with rampTime 0.005 s takes 1 ms). Audio thread only. */
struct LinearRamp
{
    float rampTime = 10.0f;
    float sampleRate = 44100.0f;
    float target = 0.0f;
    double current = 0.0;
    double step = 0.0;

    /** Heads for x at the ramp's slope; with a ramp time of 0 the value jumps. */
    void setTarget(float x);

    /** Moves n samples on, never past the target; the ramp rests once it is there. */
    void advance(int n);

    /** Keeps the slope per second of a move under way. */
    void setSampleRate(float newSampleRate);

    /** Rescales the slope of a move under way; a ramp time of 0 ends the move on its target. */
    void setRampTime(float seconds);

    /** Ends any move on the target. */
    void jumpToTarget();

    float getCurrent() const { return static_cast<float>(current); }
    bool isRamping() const { return step != 0.0; }
    /** Samples until the move ends on the target, 0 at rest. */
    int samplesToTarget() const;
};

} // namespace dsp
