#pragma once

#include <memory>
#include <vector>

namespace juce
{
namespace dsp
{
class FFT;
}
} // namespace juce

namespace dsp
{

/** A real-input FFT of 2^order points with plain, unscaled transforms in both directions:
    forward gives the real and imaginary parts of harmonics 0 to N/2 of the discrete Fourier
    transform; inverse sums those harmonics back (the Hermitian half implied), so forward
    followed by inverse multiplies by N. Used while building tables, never on the audio
    thread. Instances of one size are shared: `shared` hands out reference-counted copies. */
class FFTReal
{
public:
    explicit FFTReal(int order);
    ~FFTReal();

    FFTReal(const FFTReal&) = delete;
    FFTReal& operator=(const FFTReal&) = delete;

    /** One transform of the given size for everyone who holds it; made on first request and
        freed with its last holder. Thread-safe. */
    static std::shared_ptr<FFTReal> shared(int order);

    int getSize() const { return size; }

    /** in: N samples; re, im: N/2 + 1 values each. */
    void forward(const float* in, float* re, float* im);
    /** re, im: N/2 + 1 values each (im[0] and im[N/2] are ignored); out: N samples. */
    void inverse(const float* re, const float* im, float* out);

private:
    int size;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> work;
};

} // namespace dsp
