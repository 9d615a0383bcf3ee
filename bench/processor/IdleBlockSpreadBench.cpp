#include "parameters/AudioThread.h"
#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <numeric>
#include <vector>

namespace
{
double idleSpreadThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

// Every effect on, and blocks enough for the tails of the first block's sound to end.
void settleIdleWithEffects(bench::Instance& instance)
{
    instance.set(ParamIDs::DistState, 1.0f);
    instance.set(ParamIDs::DelayState, 1.0f);
    instance.set(ParamIDs::ReverbState, 1.0f);
    for (int b = 0; b < 400; ++b)
        instance.processBlock();
}

// The CPU time of each block of an idle instance (every effect on, no note, no tail) over ten seconds of
// blocks: its median, 99th and 99.9th percentiles and worst. The slowest blocks' numbers go to the error
// stream: a piece of work of the instrument's own that comes every so many blocks shows as a fixed interval
// between them, the machine's interruptions as no pattern.
void idleBlockSpread(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    const AudioThread::Scope audio;
    settleIdleWithEffects(instance);

    constexpr std::size_t blocks = 1875;
    std::vector<double> times(blocks);
    for (auto _ : state)
    {
        for (auto& t : times)
        {
            const double start = idleSpreadThreadMicroseconds();
            instance.processBlock();
            t = idleSpreadThreadMicroseconds() - start;
        }
    }

    std::vector<std::size_t> order(blocks);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    const auto at = [&](double q)
    { return times[order[static_cast<std::size_t>(q * static_cast<double>(blocks - 1))]]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["worst_us"] = at(1.0);
    std::cerr << "slowest blocks (index: us):";
    for (std::size_t i = blocks; i > blocks - 10; --i)
        std::cerr << " " << order[i - 1] << ": " << times[order[i - 1]];
    std::cerr << "\n";
}
BENCHMARK(idleBlockSpread)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The same idle instance block after block without the clock around each block: the average cost of a
// block with every effect asleep.
void idleEffectsOn(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    const AudioThread::Scope audio;
    settleIdleWithEffects(instance);
    bench::renderBlocks(state,
                        [&instance]
                        {
                            instance.processBlock();
                            benchmark::DoNotOptimize(instance.buffer.getReadPointer(0));
                        });
}
BENCHMARK(idleEffectsOn)->Unit(benchmark::kMicrosecond);
} // namespace
