#pragma once

#include "LinearRamp.h"

namespace dsp
{

/** A 0-or-1 switch that slides between its two states, for click-free switching.

    fadeTime is the switch's speed at the 44.1 kHz reference rate: a full switch takes
    1 / (44100 x fadeTime) seconds (the default 0.02 gives 50 samples at 44.1 kHz), and it
    takes that same time at every sample rate. Audio thread only. */
class SwitchCrossfade
{
public:
    static constexpr double referenceRate = 44100.0;

    SwitchCrossfade();
    virtual ~SwitchCrossfade() = default;

    /** Slides towards 1 (on) or 0 (off). */
    void setTarget(bool on);

    /** Remembers the present value as the previous one, then moves n samples on. */
    void advance(int n);

    float getCurrent() const { return static_cast<float>(ramp.current); }
    float getPrevious() const { return previous; }
    float getTarget() const { return ramp.target; }
    bool isRamping() const { return ramp.step != 0.0; }

    /** Samples until the target is reached, 0 at rest. */
    int samplesToTarget() const;

    void jumpToTarget();

    void setFadeTime(double seconds);
    void setSampleRate(double rate);
    double getFadeTime() const { return fadeTime; }
    double getSampleRate() const { return sampleRate; }

private:
    void updateRampTime();

    double sampleRate = 44100.0;
    double fadeTime = 0.02;
    LinearRamp ramp;
    float previous = 0.0f;
};

} // namespace dsp
