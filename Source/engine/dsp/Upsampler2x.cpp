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
    // The state lives in locals for the loop: the output pointer could otherwise alias it, and every
    // sample would store and reload it.
    Section a = evenFirst, b = evenSecond, c = odd;
    for (int i = 0; i < numInputs; ++i)
    {
        const float x = in[i];
        out[2 * i] = b.process(a.process(x));
        out[2 * i + 1] = c.process(x);
    }
    evenFirst = a;
    evenSecond = b;
    odd = c;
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
