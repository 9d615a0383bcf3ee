#pragma once

namespace dsp
{

/** A two-pole filter that runs in groups of four sub-samples, each group with its own
    cutoff coefficient and damping (interpolated across the group). */
class IFilter2PoleType1
{
public:
    virtual ~IFilter2PoleType1() = default;

    /** Deletes the object. */
    virtual void release() = 0;

    /** in and out hold 4 x numGroups samples and may be the same array. */
    virtual void process(const float* in, float* out, const float* cutoff, const float* damping,
                         int numGroups) = 0;
    virtual void reset() = 0;
    /** Linear input gain. */
    virtual void setInputGain(float gain) = 0;
    /** Weights of the low-, band- and high-pass outputs in the result. */
    virtual void setOutputMix(float lowPass, float bandPass, float highPass) = 0;

    void setInputGainDb(float db);
    /** Stores the output gain and applies it to the stored raw weights. */
    void setOutputGainDb(float db);
    /** Stores the raw weights and applies the stored output gain to them. */
    void setOutputMixRaw(float lowPass, float bandPass, float highPass);

protected:
    float rawLowPass = 1.0f, rawBandPass = 0.0f, rawHighPass = 0.0f;
    float outputGainDb = 0.0f;

private:
    void applyOutputMix();
};

/** A nonlinear state-variable filter: both integrators saturate, the high-pass node is
    clipped and the clipped excess, itself soft-thresholded, is fed back. The integrator
    states rest at an offset so that the clipping is asymmetric. */
class Filter2PoleType1 final : public IFilter2PoleType1
{
public:
    Filter2PoleType1() { reset(); }

    void release() override { delete this; }
    void process(const float* in, float* out, const float* cutoff, const float* damping,
                 int numGroups) override;
    void reset() override;
    void setInputGain(float gain) override { inputGain = gain; }
    void setOutputMix(float lowPass, float bandPass, float highPass) override;

private:
    float inputGain = 1.0f;
    float mixLowPass = 1.0f, mixBandPass = 0.0f, mixHighPass = 0.0f;
    float coefficient = 0.0f, dampingValue = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    float lp = 0.0f, hp = 0.0f, bp = 0.0f;
    float excess = 0.0f;
};

/** Passes the signal through unchanged. */
class Filter2PoleType1Bypass final : public IFilter2PoleType1
{
public:
    void release() override { delete this; }
    void process(const float* in, float* out, const float* cutoff, const float* damping,
                 int numGroups) override;
    void reset() override {}
    void setInputGain(float) override {}
    void setOutputMix(float, float, float) override {}
};

/** Type 2 gives the bypass, any other the filter; null when no memory could be had.
    Allocates: construction time only. */
IFilter2PoleType1* createFilter2PoleType1(int type);

} // namespace dsp
