#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
using Call = std::function<void(juce::AudioProcessorParameter&)>;

// What a host asks of a parameter to show and read its value, as validators ask it of every parameter in
// turn: its name, its value as text, the value of that text, and everything a host's parameter list reads.
const Call calls[] = {
    [](juce::AudioProcessorParameter& p) { benchmark::DoNotOptimize(p.getName(512)); },
    [](juce::AudioProcessorParameter& p) { benchmark::DoNotOptimize(p.getText(p.getValue(), 1024)); },
    [](juce::AudioProcessorParameter& p)
    { benchmark::DoNotOptimize(p.getValueForText(p.getText(p.getValue(), 1024))); },
    [](juce::AudioProcessorParameter& p)
    {
        benchmark::DoNotOptimize(p.getName(512));
        benchmark::DoNotOptimize(p.getLabel());
        benchmark::DoNotOptimize(p.getNumSteps());
        benchmark::DoNotOptimize(p.getDefaultValue());
        benchmark::DoNotOptimize(p.getAllValueStrings());
        const auto text = p.getText(p.getValue(), 1024);
        benchmark::DoNotOptimize(p.getValueForText(text));
        benchmark::DoNotOptimize(p.getCurrentValueAsText());
    },
};

// Every parameter, called on a host thread of its own (not the message thread, which runs no loop here: a
// call that waited for it would never return). Reports the mean and the slowest single call, wall time.
void parameterTexts(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    const auto& call = calls[state.range(0)];
    const auto& parameters = instance.processor->getParameters();
    double worst = 0.0, total = 0.0;
    long count = 0;
    for (auto _ : state)
    {
        std::thread host(
            [&]
            {
                for (auto* p : parameters)
                {
                    const auto start = std::chrono::steady_clock::now();
                    call(*p);
                    const std::chrono::duration<double, std::micro> took =
                        std::chrono::steady_clock::now() - start;
                    worst = std::max(worst, took.count());
                    total += took.count();
                    ++count;
                }
            });
        host.join();
    }
    state.counters["parameters"] = static_cast<double>(parameters.size());
    state.counters["mean_us"] = count > 0 ? total / static_cast<double>(count) : 0.0;
    state.counters["worst_us"] = worst;
}
// 0 getName, 1 getText, 2 getValueForText of its own text, 3 what a parameter list reads.
BENCHMARK(parameterTexts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
} // namespace
