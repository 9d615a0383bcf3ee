#include "SvfOversampler.h"

#include <cmath>

namespace dsp
{

void SvfOversampler::prepare(int newFactor, double sampleRate)
{
    factor = newFactor;
    const auto c = static_cast<float>(3.141592653589793 / (2.0 * factor * sampleRate));
    up.a = down.a = 2.0f * std::sin(cornerHz * c);
    reset();
}

void SvfOversampler::reset()
{
    up.reset();
    down.reset();
}

void SvfOversampler::upsample(const float* in, float* out, int count)
{
    const int total = count * factor;
    for (int i = 0; i < total; ++i)
        out[i] = 0.0f;
    const auto gain = static_cast<float>(factor);
    for (int j = 0; j < count; ++j)
        out[j * factor] = gain * in[j];
    up.run(out, total);
}

void SvfOversampler::downsample(float* samples, int count)
{
    down.run(samples, count);
}

void SvfOversampler::Cascade::run(float* samples, int count)
{
    for (int s = 0; s < numSections; ++s)
    {
        float lp = lowPass[static_cast<std::size_t>(s)];
        float bp = bandPass[static_cast<std::size_t>(s)];
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            lp += a * bp;
            float hp = x - lp - bp;
            bp += a * hp;
            lp += a * bp;
            hp = x - lp - bp;
            bp += a * hp;
            samples[i] = lp;
        }
        lowPass[static_cast<std::size_t>(s)] = lp;
        bandPass[static_cast<std::size_t>(s)] = bp;
    }
}

void SvfOversampler::Cascade::reset()
{
    lowPass.fill(0.0f);
    bandPass.fill(0.0f);
}

} // namespace dsp
