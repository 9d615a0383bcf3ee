#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

/** Measurements on rendered signals for the engine tests. */
namespace measure
{
constexpr double pi = 3.141592653589793;

inline double gainToDb(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-30));
}

/** Amplitude of the component at `frequency` in x[begin, end), from a Hann-windowed
    correlation (so nearby tones and harmonics leak little); frequency 0 gives the mean. */
inline double toneAmplitude(const std::vector<float>& x, std::size_t begin, std::size_t end, double frequency,
                            double rate)
{
    const double w = 2.0 * pi * frequency / rate;
    const double length = static_cast<double>(end - begin);
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    for (std::size_t n = begin; n < end; ++n)
    {
        const double k = static_cast<double>(n - begin);
        const double window = 0.5 - 0.5 * std::cos(2.0 * pi * (k + 0.5) / length);
        sum += window * static_cast<double>(x[n]) * std::polar(1.0, -w * static_cast<double>(n));
        windowSum += window;
    }
    return (frequency == 0.0 ? 1.0 : 2.0) * std::abs(sum) / windowSum;
}

inline double rms(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t n = begin; n < end; ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

inline double peak(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double p = 0.0;
    for (std::size_t n = begin; n < end; ++n)
        p = std::max(p, static_cast<double>(std::fabs(x[n])));
    return p;
}

inline bool allFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

/** Power spectrum of a Hann-windowed stretch of `size` samples (a power of two) from
    `begin`; bin k is at k x rate / size. */
inline std::vector<double> powerSpectrum(const std::vector<float>& x, std::size_t begin, std::size_t size)
{
    std::vector<std::complex<double>> a(size);
    for (std::size_t n = 0; n < size; ++n)
    {
        const double window =
            0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(n) / static_cast<double>(size));
        a[n] = window * static_cast<double>(x[begin + n]);
    }
    // Iterative radix-2 FFT.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= size; len <<= 1)
    {
        const auto root = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (std::size_t i = 0; i < size; i += len)
        {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= root;
            }
        }
    }
    std::vector<double> power(size / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm(a[k]);
    return power;
}

/** Power-weighted mean frequency of a spectrum from powerSpectrum. */
inline double spectralCentroid(const std::vector<double>& power, double rate)
{
    const double binWidth = rate / (2.0 * static_cast<double>(power.size() - 1));
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k)
    {
        weighted += power[k] * static_cast<double>(k) * binWidth;
        total += power[k];
    }
    return weighted / total;
}
} // namespace measure
