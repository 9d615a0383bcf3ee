#include "FFTReal.h"

#include <juce_dsp/juce_dsp.h>

#include <map>
#include <mutex>

namespace dsp
{

FFTReal::FFTReal(int order)
    : size(1 << order)
    , fft(std::make_unique<juce::dsp::FFT>(order))
    , work(static_cast<std::size_t>(2 * size))
{
}

FFTReal::~FFTReal() = default;

std::shared_ptr<FFTReal> FFTReal::shared(int order)
{
    static std::mutex lock;
    static std::map<int, std::weak_ptr<FFTReal>> instances;

    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = instances[order];
    auto instance = slot.lock();
    if (instance == nullptr)
    {
        instance = std::make_shared<FFTReal>(order);
        slot = instance;
    }
    return instance;
}

void FFTReal::forward(const float* in, float* re, float* im)
{
    std::copy(in, in + size, work.begin());
    std::fill(work.begin() + size, work.end(), 0.0f);
    fft->performRealOnlyForwardTransform(work.data(), true);
    for (int h = 0; h <= size / 2; ++h)
    {
        re[h] = work[static_cast<std::size_t>(2 * h)];
        im[h] = work[static_cast<std::size_t>(2 * h + 1)];
    }
}

void FFTReal::inverse(const float* re, const float* im, float* out)
{
    const int half = size / 2;
    for (int h = 0; h <= half; ++h)
    {
        work[static_cast<std::size_t>(2 * h)] = re[h];
        work[static_cast<std::size_t>(2 * h + 1)] = (h == 0 || h == half) ? 0.0f : im[h];
    }
    // The upper half mirrors the lower one (conjugate), as the real transform expects.
    for (int h = half + 1; h < size; ++h)
    {
        work[static_cast<std::size_t>(2 * h)] = re[size - h];
        work[static_cast<std::size_t>(2 * h + 1)] = -im[size - h];
    }
    fft->performRealOnlyInverseTransform(work.data());
    // JUCE's inverse divides by N; the unscaled sum is wanted here. N is a power of two, so
    // the product is exact.
    const float n = static_cast<float>(size);
    for (int i = 0; i < size; ++i)
        out[i] = work[static_cast<std::size_t>(i)] * n;
}

} // namespace dsp
