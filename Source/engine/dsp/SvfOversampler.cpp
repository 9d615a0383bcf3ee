/*
 * Raises and lowers the sample rate around work done at the higher rate, with one filter cascade
 * per direction. prepare must come first, since it sets the shared coefficient and clears both
 * states. The states carry over between calls, so consecutive blocks join without a break; Pair
 * borrows them for two channels and returns them in store.
 */
#include "SvfOversampler.h"

#include <cmath>

namespace dsp
{

void SvfOversampler::prepare(int newFactor, double sampleRate)
{
    factor = newFactor;
    // The extra 2 is there because each section iterates twice per sample: at 44100 Hz and factor
    // 2 the filters run at 176400 Hz, giving a coefficient of about 0.613.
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
    // The whole output is zeroed before the input is read, so in and out must not overlap.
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
    // Sample by sample through all four sections: each section's recursion is a long chain of dependent
    // operations, and running the sections side by side lets the processor overlap them.
    float lp0 = lowPass[0], lp1 = lowPass[1], lp2 = lowPass[2], lp3 = lowPass[3];
    float bp0 = bandPass[0], bp1 = bandPass[1], bp2 = bandPass[2], bp3 = bandPass[3];
    const float k = a;
    for (int i = 0; i < count; ++i)
    {
        float x = section(k, samples[i], lp0, bp0);
        x = section(k, x, lp1, bp1);
        x = section(k, x, lp2, bp2);
        samples[i] = section(k, x, lp3, bp3);
    }
    lowPass = {lp0, lp1, lp2, lp3};
    bandPass = {bp0, bp1, bp2, bp3};
}

SvfOversampler::Pair::Pair(SvfOversampler& left, SvfOversampler& right, Direction direction) noexcept
    : leftCascade(direction == Direction::up ? left.up : left.down)
    , rightCascade(direction == Direction::up ? right.up : right.down)
    , k(FloatPair::of(leftCascade.a, rightCascade.a))
{
    // These are copies: until store is called, the oversamplers still hold the states from before
    // the pair ran.
    for (std::size_t s = 0; s < numSections; ++s)
    {
        lowPass[s] = FloatPair::of(leftCascade.lowPass[s], rightCascade.lowPass[s]);
        bandPass[s] = FloatPair::of(leftCascade.bandPass[s], rightCascade.bandPass[s]);
    }
}

void SvfOversampler::Pair::store() noexcept
{
    for (std::size_t s = 0; s < numSections; ++s)
    {
        leftCascade.lowPass[s] = lowPass[s].left();
        rightCascade.lowPass[s] = lowPass[s].right();
        leftCascade.bandPass[s] = bandPass[s].left();
        rightCascade.bandPass[s] = bandPass[s].right();
    }
}

void SvfOversampler::Cascade::reset()
{
    lowPass.fill(0.0f);
    bandPass.fill(0.0f);
}

} // namespace dsp
