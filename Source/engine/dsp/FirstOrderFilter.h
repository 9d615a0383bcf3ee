#pragma once

namespace dsp
{

/** A first-order section from the analog prototype H(s) = (B0 + B1 s) / (A0 + A1 s), s
    normalised to the corner frequency, by the bilinear transform prewarped at the corner. */
class FirstOrderFilter
{
public:
    FirstOrderFilter() { updateCoefficients(); }

    void setPrototype(float numerator0, float numerator1, float denominator0, float denominator1);
    void setSampleRate(float rate);
    void setFrequency(float hz);

    float processSample(float x)
    {
        const float y = b0 * x + b1 * inputHistory - a1 * outputHistory;
        inputHistory = x;
        outputHistory = y;
        return y;
    }

    /** out may be in. */
    void process(float* out, const float* in, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = processSample(in[i]);
    }

    void reset();

private:
    void updateCoefficients();

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float inputHistory = 0.0f, outputHistory = 0.0f;
    float B0 = 1.0f, B1 = 1.0f, A0 = 1.0f, A1 = 1.0f;
    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
};

} // namespace dsp
