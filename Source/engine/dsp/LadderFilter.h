#pragma once

namespace dsp
{

/** Four one-pole stages with saturating feedback from the last stage, run at four times the
    sample rate. The feedback sits on a small offset (the stage output plus 1/8) so that its
    curve is asymmetric, and each stage state is soft-limited above 1 in magnitude. An output
    gain that rises with the resonance makes up for the passband loss it causes. */
class LadderFilter
{
public:
    LadderFilter();

    /** The rate the ladder runs at (four times the voice's rate). */
    void setSampleRate(float rate);
    void setResonance(float r) { resonance = r; }

    /** Once-per-block coefficients with the exact tangent. */
    void setCutoff(float hz);
    /** Per-sample coefficients with a polynomial tangent. */
    void setCutoffFast(float hz);

    float processSample(float x);

    /** In place. */
    void process(float* block, int n)
    {
        for (int i = 0; i < n; ++i)
            block[i] = processSample(block[i]);
    }

    void reset();

    float getOutputGain() const { return outputGain; }
    float getOutputGainTarget() const { return outputGainTarget; }

private:
    void setFeedbackAndGain(float tau, float feedbackScale);

    float rate = 176400.0f;
    float cutoff = 1000.0f;
    float resonance = 0.0f;
    float previousInput = 0.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    float A = 0.0f, B = 0.0f;
    float k = 0.0f;
    float outputGainTarget = 1.0f;
    float outputGain = 1.0f;
    float smoothing = 1.0f / 256.0f;
};

} // namespace dsp
