#pragma once

#include "engine/SignalAnalysis.h" // measure::pi

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

// Measurements on rendered signals: spectra, levels and zero-crossing frequencies.
namespace measure
{
// In-place radix-2 FFT; the size must be a power of two.
inline void fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto u = x[i + k];
                const auto v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Power spectrum (bins 0..n/2) of the first n samples under a 4-term Blackman-Harris window
// (side lobes below -92 dB), normalised so that a full-scale sine's peak bin reads about 0 dB.
inline std::vector<double> powerSpectrum(const std::vector<double>& x, std::size_t n)
{
    std::vector<std::complex<double>> buffer(n);
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowSum += w;
        buffer[i] = x[i] * w;
    }
    fft(buffer);
    std::vector<double> power(n / 2 + 1);
    const double norm = 2.0 / windowSum;
    for (std::size_t k = 0; k <= n / 2; ++k)
        power[k] = std::norm(buffer[k] * norm);
    return power;
}

inline double powerToDb(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-30));
}

// Peak power within +-halfWidth bins of a frequency.
inline double peakNear(const std::vector<double>& power, double hz, double binHz, int halfWidth)
{
    const int centre = static_cast<int>(std::lround(hz / binHz));
    double peak = 0.0;
    for (int k = std::max(0, centre - halfWidth);
         k <= std::min<int>(static_cast<int>(power.size()) - 1, centre + halfWidth); ++k)
        peak = std::max(peak, power[static_cast<std::size_t>(k)]);
    return peak;
}

// Strongest bin in [lowHz, highHz] that lies more than guardBins from every harmonic of f0:
// what is neither the tone nor its overtones.
inline double strongestNonHarmonic(const std::vector<double>& power, double binHz, double f0, double lowHz,
                                   double highHz, int guardBins)
{
    double peak = 0.0;
    const double harmonicBins = f0 / binHz;
    for (std::size_t k = static_cast<std::size_t>(std::ceil(lowHz / binHz));
         k < power.size() && static_cast<double>(k) * binHz <= highHz; ++k)
    {
        const double h = std::round(static_cast<double>(k) / harmonicBins);
        if (std::abs(static_cast<double>(k) - h * harmonicBins) <= guardBins)
            continue;
        peak = std::max(peak, power[k]);
    }
    return peak;
}

// Frequency from upward zero crossings (linear interpolation between samples).
inline double zeroCrossingFrequency(const std::vector<double>& x, double sampleRate, std::size_t skip = 0)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(skip, 1); i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0 && x[i] >= 0.0)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2)
        return 0.0;
    return sampleRate * static_cast<double>(count - 1) / (last - first);
}

inline double cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

} // namespace measure
