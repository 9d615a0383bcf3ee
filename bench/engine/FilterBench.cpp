/*
 * Measures the cost of one sub-block of voice processing, first for the filter alone and then for
 * the complete mixer stage. Both benchmarks allocate one zeroed block of floats, hand its address
 * to the object under test and then reach single buses inside it through voicebus::bus. Settings
 * and test signals are prepared before the timed loop, so the loop holds little besides the
 * processing call.
 */
#include "engine/Filter.h"
#include "engine/MixerStage.h"
#include "engine/VoiceBusLayout.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// One control sub-block of the voice filter: args are the filter type, the sub-block length
// and whether the cutoff is modulated per sample by the sample-and-hold mix.
void filterBlock(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const bool perSample = state.range(2) != 0;

    std::vector<float> block(static_cast<std::size_t>(voicebus::count * voicebus::length));
    Filter filter;
    filter.setSignalBuses(block.data());
    filter.setSampleRate(48000.0f);
    filter.setType(type);
    filter.reset();
    filter.setCutoff(2000.0f);
    filter.setResonance(0.7f);
    filter.setModulationDepth(perSample ? 1.0f : 0.0f);

    // The fixed seed gives every run the same noise, which keeps timings comparable between filter
    // types.
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // Both inputs hold two samples for each output sample: n = 32 means 64 values in and 32 out.
    std::vector<float> input(static_cast<std::size_t>(2 * n)), modulation(static_cast<std::size_t>(2 * n));
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        input[i] = noise(gen);
        modulation[i] = 0.5f * noise(gen);
    }
    std::vector<float> out(static_cast<std::size_t>(n));
    float* mix = voicebus::bus(block.data(), voicebus::mixer);
    float* sampleHold = voicebus::bus(block.data(), voicebus::sampleHoldMix);
    for (auto _ : state)
    {
        // The filter uses some buses as scratch space: refill its inputs every time.
        std::copy(input.begin(), input.end(), mix);
        // Both copies are inside the timed loop and so count in the result; they also run when
        // perSample is 0, which keeps that overhead equal in both cases.
        std::copy(modulation.begin(), modulation.end(), sampleHold);
        filter.process(out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output samples, so the rates for n = 32 and n = 64 compare directly.
    state.SetItemsProcessed(state.iterations() * n);
}
// The product gives 3 * 2 * 2 = 12 runs.
BENCHMARK(filterBlock)->ArgNames({"type", "n", "perSample"})->ArgsProduct({{0, 1, 2}, {32, 64}, {0, 1}});

// The whole mixer stage for one sub-block: four sources, filter, high-pass and VCA.
void mixerBlock(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const int n = 32;
    std::vector<float> block(static_cast<std::size_t>(voicebus::count * voicebus::length));
    MixerStage mixer;
    mixer.setSignalBuses(block.data());
    mixer.setSampleRate(48000.0f);
    mixer.setFilterType(static_cast<float>(type));
    mixer.setCutoff(2000.0f);
    mixer.setResonance(0.5f);
    mixer.setHighPassCutoff(40.0f);
    mixer.setVco1Level(0.5f);
    mixer.setVco2Level(0.5f);
    mixer.setSubLevel(0.5f);
    mixer.setNoiseLevel(0.5f);
    mixer.setVcaGain(0.0f);
    mixer.setVcaModAmount(1.0f);
    mixer.reset();
    for (int b : {voicebus::vco1Pulse, voicebus::vco2Saw, voicebus::subA})
    {
        // The source buses carry 16-bit samples in float storage: 2 * n = 64 of them fill the room
        // of 32 floats.
        auto* s = reinterpret_cast<std::int16_t*>(voicebus::bus(block.data(), b));
        for (int i = 0; i < 2 * n; ++i)
            s[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * (b + 1) * i));
    }
    for (int i = 0; i < n; ++i)
        voicebus::bus(block.data(), voicebus::ar)[i] = 0.8f;
    for (auto _ : state)
    {
        mixer.process(0, n);
        benchmark::DoNotOptimize(voicebus::bus(block.data(), voicebus::voiceOutput));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(mixerBlock)->ArgName("type")->DenseRange(0, 2);
} // namespace
