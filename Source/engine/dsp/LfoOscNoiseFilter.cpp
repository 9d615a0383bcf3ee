/*
 * Derives a one-pole coefficient and a random-step scale from the sample rate and LFO period.
 */
#include "LfoOscNoiseFilter.h"

#include <algorithm>
#include <cmath>

namespace dsp
{

void LfoNoiseFilter::update(float sampleRate, float period)
{
    const float stepRate = sampleRate / static_cast<float>(samplesPerStep);
    // At 44100 Hz the step rate is about 172.3, capping frequency near 75.4.
    const float frequency = std::min(1.0f / period, stepRate * 7.0f / 16.0f);
    const double c = std::cos(2.0 * 3.141592653589793 * frequency / stepRate);
    const double u = 1.0 - c;
    coefficient = static_cast<float>(std::sqrt(u * u + 2.0 * u) - u);
    scale = std::sqrt(stepRate / (2.0f * frequency)) * 9.31322574615478515625e-10f;
}

} // namespace dsp
