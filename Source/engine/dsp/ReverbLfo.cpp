#include "ReverbLfo.h"

#include <cmath>

namespace dsp
{

ReverbLfo::ReverbLfo()
{
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * static_cast<double>(i) / tableSize));
}

void ReverbLfo::render(float* out, int n, float rateHz)
{
    constexpr auto twoPi = static_cast<float>(2.0 * 3.141592653589793);
    const float increment = rateHz * incrementScale;
    for (int i = 0; i < n; ++i)
    {
        const float q = (phase * twoPi) * tableScale;
        auto k = static_cast<int>(q);
        k = k < 0 ? 0 : (k > tableSize ? tableSize : k);
        const float a = table[static_cast<std::size_t>(k)];
        out[i] = a + (table[static_cast<std::size_t>(k) + 1] - a) * (q - static_cast<float>(k));
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
    }
}

void ReverbLfo::advance(int n, float rateHz)
{
    // Step by step, as render goes: the phase must land on exactly the same number.
    const float increment = rateHz * incrementScale;
    for (int i = 0; i < n; ++i)
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
    }
}

} // namespace dsp
