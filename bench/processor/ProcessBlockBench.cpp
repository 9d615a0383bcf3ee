/*
 * Times single processBlock calls on a processor prepared at 48 kHz, for blocks of 64 and 512
 * samples, starting from an empty MIDI buffer.
 */
#include "processor/BenchInstance.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// One host block through the whole processor, as a host's audio thread calls it.
void processBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    const auto blockSize = static_cast<int>(state.range(0));
    Zorvan3AudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, blockSize);
    processor.prepareToPlay(48000.0, blockSize);

    // Neither buffer is refilled between iterations, so whatever one block leaves in them is what
    // the next block receives.
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
BENCHMARK(processBlock)->Arg(64)->Arg(512);
} // namespace
