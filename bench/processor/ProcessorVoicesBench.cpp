#include "parameters/AudioThread.h"
#include "processor/BenchInstance.h"

#include <benchmark/benchmark.h>

namespace
{
// 256-sample blocks through the whole processor at 48 kHz with the argument's number of voices sounding:
// the voices, the effects and the output stage, as a host's audio thread calls it.
void processorVoices(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bench::Instance instance;
    const AudioThread::Scope audio;
    instance.play(static_cast<int>(state.range(0)));
    bench::renderBlocks(state,
                        [&instance]
                        {
                            instance.processBlock();
                            benchmark::DoNotOptimize(instance.buffer.getReadPointer(0));
                        });
}
BENCHMARK(processorVoices)->Arg(0)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);
} // namespace
