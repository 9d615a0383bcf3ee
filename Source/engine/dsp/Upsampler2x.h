#pragma once

#include <vector>

namespace dsp
{

/** Doubles the rate with a three-coefficient polyphase half-band IIR: each input gives an
    even output through the allpass chain of coefficients 0 and 2 and an odd output through
    the allpass of coefficient 1. */
class Upsampler2x
{
public:
    static constexpr int numCoefficients = 3;

    void setCoefficients(const std::vector<double>& coefficients);

    /** out[2i] and out[2i + 1] from in[i]; out must not overlap in. */
    void process(float* out, const float* in, int numInputs);

    void clearBuffers();

private:
    struct Section
    {
        float coefficient = 0.0f;
        float inputHistory = 0.0f;
        float outputHistory = 0.0f;

        float process(float x)
        {
            const float y = (x - outputHistory) * coefficient + inputHistory;
            inputHistory = x;
            outputHistory = y;
            return y;
        }
    };

    // Even path first section, even path second section, odd path.
    Section evenFirst, evenSecond, odd;
};

} // namespace dsp
