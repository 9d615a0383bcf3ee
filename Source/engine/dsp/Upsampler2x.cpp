#include "Upsampler2x.h"

#include <cstddef>

namespace dsp
{

void Upsampler2x::setCoefficients(const std::vector<double>& coefficients)
{
    if (coefficients.size() < static_cast<std::size_t>(numCoefficients))
        return;
    evenFirst.coefficient = static_cast<float>(coefficients[0]);
    evenSecond.coefficient = static_cast<float>(coefficients[2]);
    odd.coefficient = static_cast<float>(coefficients[1]);
}

void Upsampler2x::process(float* out, const float* in, int numInputs)
{
    for (int i = 0; i < numInputs; ++i)
    {
        const float x = in[i];
        out[2 * i] = evenSecond.process(evenFirst.process(x));
        out[2 * i + 1] = odd.process(x);
    }
}

void Upsampler2x::clearBuffers()
{
    for (Section* s : {&evenFirst, &evenSecond, &odd})
    {
        s->inputHistory = 0.0f;
        s->outputHistory = 0.0f;
    }
}

} // namespace dsp
