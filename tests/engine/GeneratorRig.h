#pragma once

#include "engine/GeneratorStage.h"
#include "engine/dsp/Int16Bus.h"

#include <cmath>
#include <vector>

namespace test
{

// A generator with its own voice bus block, rendering in sub-blocks the way a voice does and
// collecting the seven signals (16-bit ones scaled to 1.0 = 16384).
struct GeneratorRig
{
    static constexpr int busLength = 8192;

    enum Signal
    {
        sawA = 2,
        pulseA = 3,
        sawB = 4,
        pulseB = 5,
        sawSub = 6,
        squareSub = 7,
        noise = 8
    };

    explicit GeneratorRig(double baseRate)
        : block(static_cast<std::size_t>(15 * busLength), 0.0f)
    {
        generator.setSignalBuses(block.data());
        generator.setSampleRate(static_cast<float>(2.0 * baseRate));
    }

    double rate() const { return generator.getSampleRate(); }

    double bus(int signal, int index) const
    {
        if (signal == noise)
            return block[static_cast<std::size_t>(8 * busLength + index)];
        dsp::Int16Bus view(const_cast<float*>(block.data()) + signal * busLength);
        return view.get(index) / 16384.0;
    }

    // Renders `total` samples in sub-blocks; returns the chosen signal.
    std::vector<double> render(int signal, int total, int subBlock = 64)
    {
        std::vector<double> out;
        out.reserve(static_cast<std::size_t>(total));
        while (static_cast<int>(out.size()) < total)
        {
            const int n = std::min(subBlock, total - static_cast<int>(out.size()));
            generator.applyPendingPulseWidths();
            generator.renderBlock(n);
            for (int i = 0; i < n; ++i)
                out.push_back(bus(signal, i));
        }
        return out;
    }

    // Renders and returns two signals side by side.
    void render2(int first, int second, int total, std::vector<double>& a, std::vector<double>& b,
                 int subBlock = 64)
    {
        a.clear();
        b.clear();
        while (static_cast<int>(a.size()) < total)
        {
            const int n = std::min(subBlock, total - static_cast<int>(a.size()));
            generator.applyPendingPulseWidths();
            generator.renderBlock(n);
            for (int i = 0; i < n; ++i)
            {
                a.push_back(bus(first, i));
                b.push_back(bus(second, i));
            }
        }
    }

    std::vector<float> block;
    GeneratorStage generator;
};

// The voice's pitch word of a MIDI key.
inline int keyWord(double key)
{
    return static_cast<int>(static_cast<float>(key) * 5461.3335f);
}

// The frequency a pitch word stands for.
inline double wordFrequency(int word, double a4 = 440.0)
{
    return a4 * std::pow(2.0, word / 65536.0 - 5.75);
}

} // namespace test
