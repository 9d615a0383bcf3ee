#pragma once

#include "engine/Filter.h"
#include "engine/VoiceBusLayout.h"
#include "engine/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/** A Filter in a signal block of its own, fed block by block from a function of the
    twice-rate sample index, as the mixer stage feeds it. */
struct FilterRig
{
    explicit FilterRig(float rate = 48000.0f, int type = 0)
        : sampleRate(rate)
        , block(static_cast<std::size_t>(voicebus::count * voicebus::length), 0.0f)
        , filter(std::make_unique<Filter>())
    {
        filter->setSignalBuses(block.data());
        filter->setSampleRate(rate);
        filter->setType(type);
        filter->reset();
    }

    /** Cutoff and resonance applied at once, without a glide or a type fade. */
    void set(float cutoff, float resonance)
    {
        filter->setCutoff(cutoff);
        filter->setResonance(resonance);
        filter->settle();
    }

    /** Renders `outputs` base-rate samples in blocks of blockSize; `input` gives the
        twice-rate input by index, `modulation` (if any) the sample-and-hold mix. */
    std::vector<float> run(const std::function<float(long)>& input, int outputs, int blockSize = 32,
                           const std::function<float(long)>& modulation = {})
    {
        std::vector<float> out(static_cast<std::size_t>(outputs));
        float* mix = voicebus::bus(block.data(), voicebus::mixer);
        float* sampleHold = voicebus::bus(block.data(), voicebus::sampleHoldMix);
        for (int pos = 0; pos < outputs; pos += blockSize)
        {
            const int n = std::min(blockSize, outputs - pos);
            for (int j = 0; j < 2 * n; ++j)
            {
                const long index = 2L * (position + pos) + j;
                mix[j] = input(index);
                if (modulation)
                    sampleHold[j] = modulation(index);
            }
            filter->process(out.data() + pos, n);
        }
        position += outputs;
        return out;
    }

    /** A sine of the given frequency (Hz) and amplitude at the twice rate. */
    std::function<float(long)> sine(double frequency, double amplitude = 0.1) const
    {
        const double w = 2.0 * 3.141592653589793 * frequency / (2.0 * sampleRate);
        return [w, amplitude](long i)
        { return static_cast<float>(amplitude * std::sin(w * static_cast<double>(i))); };
    }

    /** Steady-state gain of the filter for a sine, in dB. */
    double gainDb(double frequency, double amplitude = 0.1, double settleSeconds = 0.15,
                  double measureSeconds = 0.1)
    {
        const int settle = static_cast<int>(settleSeconds * sampleRate);
        const int window = static_cast<int>(measureSeconds * sampleRate);
        auto tone = frequency == 0.0 ? std::function<float(long)>([amplitude](long)
                                                                  { return static_cast<float>(amplitude); })
                                     : sine(frequency, amplitude);
        const auto out = run(tone, settle + window);
        std::vector<float> tail(out.begin() + settle, out.end());
        return measure::gainToDb(measure::toneAmplitude(tail, 0, tail.size(), frequency, sampleRate) / amplitude);
    }

    float sampleRate;
    std::vector<float> block;
    std::unique_ptr<Filter> filter;
    long position = 0;
};
