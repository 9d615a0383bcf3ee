#include "parameters/AudioThread.h"
#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

namespace
{
// 256-sample blocks through the synthesiser at 48 kHz with the argument's number of voices sounding (the
// others render their LFOs and silence, as they always do).
void synthesiserVoices(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    const AudioThread::Scope audio;
    instance.play(static_cast<int>(state.range(0)));
    bench::renderBlocks(state,
                        [&instance]
                        {
                            instance.renderSynthesiser();
                            benchmark::DoNotOptimize(instance.buffer.getReadPointer(0));
                        });
}
BENCHMARK(synthesiserVoices)->Arg(0)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

// Sounding voices (second argument) whose control sub-blocks are at most the first argument long: 1 is the
// worst case of the running-minimum rule, a whole block after an LFO boundary one sample in. The voices'
// LFOs run in step unless retriggered, so all of them meet such a boundary in the same block.
void subBlockLength(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    for (auto* voice : instance.synth().getVoiceList())
        voice->setMaxSubBlock(static_cast<int>(state.range(0)));
    const AudioThread::Scope audio;
    instance.play(static_cast<int>(state.range(1)));
    bench::renderBlocks(state,
                        [&instance]
                        {
                            instance.renderSynthesiser();
                            benchmark::DoNotOptimize(instance.buffer.getReadPointer(0));
                        });
}
BENCHMARK(subBlockLength)
    ->ArgsProduct({{1, 2, 8, 32, 64}, {1, 16}})
    ->ArgNames({"samples", "voices"})
    ->Unit(benchmark::kMicrosecond);

// Eight sounding voices with the LFO at the argument's rate in Hz: at 20 Hz a half period ends every 1200
// samples, and the rest of the block that holds it runs in sub-blocks as short as the boundary was far in.
void lfoBoundaries(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    instance.set(ParamIDs::LFOFreq, static_cast<float>(state.range(0)));
    const AudioThread::Scope audio;
    instance.play(8);
    bench::renderBlocks(state,
                        [&instance]
                        {
                            instance.renderSynthesiser();
                            benchmark::DoNotOptimize(instance.buffer.getReadPointer(0));
                        });
}
BENCHMARK(lfoBoundaries)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
} // namespace
