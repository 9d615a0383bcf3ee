#include "ReverbLfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
    // The phase must land on exactly the number render's steps reach. While the phase stays inside one
    // binade, each step rounds to the same multiple of that binade's ulp (unless the increment lies exactly
    // half-way between two, which is checked), so those steps are taken together; near a binade's top,
    // at the wrap and for any other increment the steps are taken one by one, as render takes them.
    const float increment = rateHz * incrementScale;
    int left = n;
    while (left > 0)
    {
        if (increment > 0.0f && phase >= std::numeric_limits<float>::min() && phase < 1.0f)
        {
            // The phase's binade [top / 2, top) and its ulp, from the exponent bits.
            std::uint32_t bits = 0;
            std::memcpy(&bits, &phase, sizeof bits);
            const std::uint64_t exponentBits = (bits >> 23) & 0xffu;
            double top = 0.0, ulp = 0.0;
            const std::uint64_t topBits = (exponentBits + 1 - 127 + 1023) << 52;
            const std::uint64_t ulpBits = (exponentBits - 23 - 127 + 1023) << 52;
            std::memcpy(&top, &topBits, sizeof top);
            std::memcpy(&ulp, &ulpBits, sizeof ulp);
            const double start = phase;
            const double step = static_cast<double>(phase + increment) - start;
            const double last = top - 2.0 * ulp;
            if (step > 0.0 && std::abs(static_cast<double>(increment) - step) < 0.5 * ulp &&
                start + step <= last)
            {
                auto k =
                    static_cast<int>(std::min(std::floor((last - start) / step), static_cast<double>(left)));
                while (k > 0 && start + static_cast<double>(k) * step > last)
                    --k;
                if (k > 0)
                {
                    phase = static_cast<float>(start + static_cast<double>(k) * step);
                    left -= k;
                    continue;
                }
            }
        }
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
        --left;
    }
}

} // namespace dsp
