#pragma once

#include "engine/AudioProcessorBase.h"
#include "engine/TK_GeneratorStage.h"
#include "engine/TK_SampleHoldStage.h"
#include "engine/VintageMod.h"
#include "engine/XModRig.h"
#include "engine/dsp/Int16Bus.h"

#include <memory>
#include <numeric>
#include <vector>

namespace test
{
// Period of a slow modulation of a curve: mean spacing of its upward crossings of its mean, with hysteresis
// so that measurement noise does not count.
inline double modulationPeriod(const std::vector<double>& time, const std::vector<double>& value,
                               double hysteresis)
{
    const double mean = std::accumulate(value.begin(), value.end(), 0.0) / static_cast<double>(value.size());
    double first = -1.0, last = -1.0;
    int count = 0;
    bool armed = false;
    for (std::size_t i = 1; i < value.size(); ++i)
    {
        if (value[i] < mean - hysteresis)
            armed = true;
        if (armed && value[i - 1] < mean && value[i] >= mean)
        {
            const double f = (mean - value[i - 1]) / (value[i] - value[i - 1]);
            const double t = time[i - 1] + f * (time[i] - time[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
            armed = false;
        }
    }
    return count < 2 ? 0.0 : (last - first) / (count - 1);
}

/** The instrument's parameter tree (with a macro manager and the time unit at 120 bpm) and a voice's
    signal block, for stages built on them. Host changes made by the test run on the message thread. */
struct VoiceParameterHost
{
    VoiceParameterHost()
        : buses(std::make_unique<AudioProcessorBase::SignalBuses>())
    {
    }

    juce::AudioProcessorValueTreeState& tree() { return *parameters.host.tree; }
    qelt::TimeUnit& timeUnit() { return parameters.host.timeUnit; }
    MacroManager& macros() { return parameters.macros; }

    /** Sets a host parameter to a value of its own range, as the editor does. */
    void set(const juce::String& id, float value) { parameters.set(id, value); }
    float valueOf(const juce::String& id) const { return parameters.valueOf(id); }

    /** Sample i of a 16-bit bus (2 to 7), 1.0 = 16384. */
    double int16Sample(int bus, int i) const
    {
        return dsp::Int16Bus((*buses)[static_cast<std::size_t>(bus)].data()).get(i) / 16384.0;
    }
    double floatSample(int bus, int i) const
    {
        return (*buses)[static_cast<std::size_t>(bus)][static_cast<std::size_t>(i)];
    }

    XModRig parameters;
    std::unique_ptr<AudioProcessorBase::SignalBuses> buses;
};

/** A voice's generator stage, built and driven as the voice does it: built with the voice's rate, then
    given twice that rate and the voice's buses; per control sub-block the queued parameters, the pending
    pulse widths, then twice the sub-block's samples rendered. */
struct GeneratorStageRig : VoiceParameterHost
{
    enum Bus
    {
        sawA = 2,
        pulseA = 3,
        sawB = 4,
        pulseB = 5,
        sawSub = 6,
        squareSub = 7,
        noise = 8
    };

    explicit GeneratorStageRig(float voiceRate, int voiceIndex = 0, float constructionRate = 48000.0f)
        : vintage(voiceIndex)
        , stage(tree(), macros(), constructionRate, timeUnit(), vintage)
    {
        stage.setSampleRate(2.0f * voiceRate);
        stage.setSignalBuses(buses.get());
    }

    double rate() const { return stage.getSignal().getSampleRate(); }

    double sample(int bus, int i) const { return bus == noise ? floatSample(bus, i) : int16Sample(bus, i); }

    /** One control sub-block of n samples at the voice's rate; `modulate` runs where the voice sets its
        FM and PWM. */
    template <typename Modulate> void subBlock(int n, Modulate&& modulate)
    {
        stage.processQueuedParameters(n);
        modulate();
        stage.applyPendingPulseWidths();
        stage.renderBlock(2 * n);
    }
    void subBlock(int n)
    {
        subBlock(n, [] {});
    }

    /** Lets the queued parameters and their ramps settle without keeping the signal. */
    void settle(int subBlocks = 40)
    {
        for (int i = 0; i < subBlocks; ++i)
            subBlock(32);
    }

    /** Renders seconds of one bus at the oscillators' rate, in sub-blocks of 32 voice samples. */
    std::vector<double> render(int bus, double seconds)
    {
        return render(bus, seconds, [] {});
    }
    template <typename Modulate> std::vector<double> render(int bus, double seconds, Modulate&& modulate)
    {
        const auto total = static_cast<std::size_t>(seconds * rate());
        std::vector<double> out;
        out.reserve(total);
        while (out.size() < total)
        {
            subBlock(32, modulate);
            for (int i = 0; i < 64 && out.size() < total; ++i)
                out.push_back(sample(bus, i));
        }
        return out;
    }

    VintageMod vintage;
    TK_GeneratorStage stage;
};

/** A voice's sample-and-hold stage on the voice's buses, built with one rate and prepared for another as a
    host does. */
struct SampleHoldStageRig : VoiceParameterHost
{
    explicit SampleHoldStageRig(float voiceRate, float constructionRate = 48000.0f)
        : stage(tree(), constructionRate, timeUnit(), macros())
    {
        stage.setSampleRate(voiceRate);
        stage.setSignalBuses(buses.get());
    }

    /** Writes a constant into a whole 16-bit input bus (2, 3 or 5), 1.0 = 16384. */
    void fillInt16(int bus, double value)
    {
        const dsp::Int16Bus view((*buses)[static_cast<std::size_t>(bus)].data());
        for (int i = 0; i < AudioProcessorBase::signalBusSize; ++i)
            view.set(i, static_cast<std::int16_t>(value * 16384.0));
    }
    void fillNoise(float value)
    {
        auto& bus = (*buses)[8];
        std::fill(bus.begin(), bus.end(), value);
    }

    /** One control sub-block of n samples at the voice's rate; returns the output. */
    float subBlock(int n, bool trigger)
    {
        stage.processQueuedParameters(n);
        return stage.process(2 * n, trigger);
    }

    TK_SampleHoldStage stage;
};

} // namespace test
