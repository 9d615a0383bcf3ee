#pragma once

namespace dsp
{

/** A low-frequency waveform run at control rate: the owner advances it by the samples of
    each control sub-block and reads its value in between. Phases are in cycles, 0..1. */
class LfoOscInterface
{
public:
    virtual ~LfoOscInterface() = default;

    virtual void setSampleRate(float rate) = 0;
    /** Length of one cycle in seconds. */
    virtual void setPeriod(float seconds) = 0;
    virtual void setPhase(double phase) = 0;
    /** A shape-specific setting; ignored by shapes without one. */
    virtual void setParameter(int index, float value) = 0;
    virtual bool hasParameter(int index) const = 0;
    virtual void advance(int numSamples) = 0;
    virtual float getValue() const = 0;
    virtual double getPhase() const = 0;
    /** Restarts the shape's random or event state; nothing to do for the periodic ones. */
    virtual void reset() = 0;
};

} // namespace dsp
