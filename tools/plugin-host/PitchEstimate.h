#pragma once

// Where a played note sounds, measured on a rendered signal; shared by plugin-host and the factory
// library's test so that both report the same figure.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace pitch
{
constexpr double twoPi = 6.283185307179586;

// The part of x[begin, end) in which a note sounds: from 50 ms after begin (past the attack's click) to the
// last 50 ms frame within 30 dB of the loudest one, at least a quarter second; Hann-windowed.
inline std::vector<double> soundingWindow(const std::vector<double>& x, std::size_t begin, std::size_t end,
                                          double rate)
{
    const auto frame = static_cast<std::size_t>(0.05 * rate);
    begin = std::min(end, begin + frame);
    std::vector<double> levels;
    for (auto i = begin; i + frame <= end; i += frame)
    {
        double sum = 0.0;
        for (auto k = i; k < i + frame; ++k)
            sum += x[k] * x[k];
        levels.push_back(sum);
    }
    const auto loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    std::size_t frames = 0;
    for (std::size_t f = 0; f < levels.size(); ++f)
        if (levels[f] > loudest * 1.0e-3)
            frames = f + 1;
    const auto shortest = static_cast<std::size_t>(0.25 * rate);
    const auto last = std::min(end, begin + std::max(frames * frame, shortest));

    std::vector<double> windowed;
    const auto n = static_cast<double>(last - begin);
    for (auto i = begin; i < last; ++i)
    {
        const auto k = static_cast<double>(i - begin);
        windowed.push_back(x[i] * (0.5 - 0.5 * std::cos(twoPi * (k + 0.5) / n)));
    }
    return windowed;
}

// Amplitude of the component at hz in an already windowed signal.
inline double amplitudeAt(const std::vector<double>& windowed, double hz, double rate)
{
    std::complex<double> sum = 0.0, phasor = 1.0;
    const auto step = std::polar(1.0, -twoPi * hz / rate);
    for (const auto v : windowed)
    {
        sum += v * phasor;
        phasor *= step;
    }
    return std::abs(sum);
}

// The pitch of a harmonic sound near hz, in cents from hz: the fundamental within 60 cents of hz whose first
// six harmonics (those below 10 kHz) are together strongest, found on a five-cent grid and refined to half a
// cent. Summing the harmonics keeps two oscillators tuned a few cents apart, whose beating skews any single
// component's peak, from pulling the estimate.
inline double centsNear(const std::vector<double>& windowed, double hz, double rate)
{
    auto score = [&](double cents)
    {
        const auto f0 = hz * std::exp2(cents / 1200.0);
        double sum = 0.0;
        for (int h = 1; h <= 6 && h * f0 < 10000.0; ++h)
            sum += amplitudeAt(windowed, h * f0, rate);
        return sum;
    };
    auto best = [&](double from, double to, double step)
    {
        double bestCents = from, bestScore = -1.0;
        for (double c = from; c <= to + 1.0e-9; c += step)
        {
            const auto s = score(c);
            if (s > bestScore)
            {
                bestScore = s;
                bestCents = c;
            }
        }
        return bestCents;
    };
    const auto coarse = best(-60.0, 60.0, 5.0);
    return best(coarse - 5.0, coarse + 5.0, 0.5);
}
} // namespace pitch
