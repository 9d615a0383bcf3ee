// What a new instance costs: the processor built (and its first settings read), then taken apart. Hosts
// build one per plug-in slot and scan, and the test suites build thousands.
#include "processor/BenchInstance.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Construction alone; the instance is taken apart outside the timed part (it writes the settings file).
void processorConstruction(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    for (auto _ : state)
    {
        processor = std::make_unique<Zorvan3AudioProcessor>();
        benchmark::DoNotOptimize(processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(processorConstruction)->Unit(benchmark::kMillisecond);

// Built and taken apart, as a test or a host's scan does it.
void processorLifetime(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    for (auto _ : state)
    {
        Zorvan3AudioProcessor processor;
        benchmark::DoNotOptimize(&processor);
    }
}
BENCHMARK(processorLifetime)->Unit(benchmark::kMillisecond);
} // namespace
