#include "engine/TK_ControlStage.h"
#include "engine/TK_MixerStage.h"
#include "engine/TK_SampleHoldStage.h"
#include "engine/dsp/Int16Bus.h"
#include "engine/VoiceBusLayout.h"
#include "parameters/AudioThread.h"
#include "processor/BenchInstance.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
// One control sub-block of a sounding voice's control and mixer stages, as the voice drives them: control
// step, both stages' parameters (the cutoff under a running XMod LFO), envelopes, filter modulation from
// the ADSR, then mix, filter, high-pass and VCA. The arg is the filter type.
void voiceStagesSubBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    const int n = 32;
    const float fs = 48000.0f;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    auto buses = std::make_unique<AudioProcessorBase::SignalBuses>();
    TK_ControlStage control(tree, 0, fs, processor.getTimeUnit(), macros);
    TK_MixerStage mixer(tree, fs, processor.getTimeUnit(), macros);
    control.setSignalBuses(buses.get());
    mixer.setSignalBuses(buses.get());
    control.setSampleRate(fs);
    mixer.setSampleRate(fs);

    using namespace ParamIDs;
    bench::setParameter(tree, FilterType, static_cast<float>(state.range(0)));
    bench::setParameter(tree, VCFFreq, 2000.0f);
    bench::setParameter(tree, VCFResonance, 0.5f);
    bench::setParameter(tree, VCFEnvModDepth, 0.3f);
    bench::setParameter(tree, VCFEnvModSource, 1.0f);
    bench::setParameter(tree, VCFFreq + XModSuffixes::LfoDepth, 0.2f);
    bench::setParameter(tree, VCO1Amp, 0.5f);
    bench::setParameter(tree, VCO2Amp, 0.5f);
    bench::setParameter(tree, SubOscAmp, 0.5f);
    bench::setParameter(tree, NoiseAmp, 0.5f);
    bench::setParameter(tree, VCAModAmount, 1.0f);
    bench::setParameter(tree, ADSRSustain, 0.7f);

    const AudioThread::Scope audio;
    control.noteOnAllModulators(60, 1.0f);
    mixer.noteOnAllModulators(60, 1.0f);
    control.getControl().requestGateOn();

    float* block = buses->front().data();
    const int sourceBuses[] = {voicebus::vco1Pulse, voicebus::vco2Saw, voicebus::subA};
    std::int16_t sources[3][2 * n];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2 * n; ++i)
            sources[k][i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * (k + 1) * i));
    for (auto _ : state)
    {
        // The generator writes the sources every sub-block; the filter uses their buses as scratch space.
        for (int k = 0; k < 3; ++k)
            std::copy(sources[k], sources[k] + 2 * n,
                      reinterpret_cast<std::int16_t*>(voicebus::bus(block, sourceBuses[k])));
        auto& clock = control.getControl();
        clock.controlClockSubBlockLength(true);
        control.processQueuedParameters(n);
        mixer.processQueuedParameters(n);
        clock.renderEnvelopes(n);
        FilterModulation::Sources modulation;
        modulation.lfoCosine = clock.getCosOut();
        modulation.adsrLast = voicebus::bus(block, voicebus::adsr)[n - 1];
        modulation.arLast = voicebus::bus(block, voicebus::ar)[n - 1];
        if (mixer.getFilterUpdateCount() != 0)
            mixer.applyFilterModulation(modulation, n);
        mixer.process(0, n);
        benchmark::DoNotOptimize(voicebus::bus(block, voicebus::voiceOutput));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(voiceStagesSubBlock)->ArgName("type")->DenseRange(0, 2);

// One control sub-block of a sounding voice's sample-and-hold, as the voice drives it: queued parameters
// with the output lag under a running XMod LFO, then the 64-sample mix of VCO1's sawtooth and the noise at
// twice the rate, held at every other sub-block and followed by the lag.
void sampleHoldSubBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    const int n = 32;
    const float fs = 48000.0f;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    auto buses = std::make_unique<AudioProcessorBase::SignalBuses>();
    TK_SampleHoldStage stage(tree, fs, processor.getTimeUnit(), macros);
    stage.setSignalBuses(buses.get());
    stage.setSampleRate(fs);

    using namespace ParamIDs;
    bench::setParameter(tree, SHSource1, 1.0f);
    bench::setParameter(tree, SHLevel1, 0.7f);
    bench::setParameter(tree, SHSource2, 1.0f);
    bench::setParameter(tree, SHLevel2, 0.5f);
    bench::setParameter(tree, SHOutputLag, 0.01f);
    bench::setParameter(tree, SHOutputLag + XModSuffixes::LfoDepth, 0.3f);

    // VCO1's sawtooth (bus 2) and the noise (bus 8), as the generator leaves them.
    const dsp::Int16Bus saw((*buses)[2].data());
    for (int i = 0; i < 2 * n; ++i)
    {
        saw.set(i, static_cast<std::int16_t>(16000.0 * std::sin(0.1 * i)));
        (*buses)[8][static_cast<size_t>(i)] = static_cast<float>(std::cos(0.37 * i));
    }

    const AudioThread::Scope audio;
    stage.noteOnAllModulators(60, 1.0f);
    bool trigger = false;
    for (auto _ : state)
    {
        stage.processQueuedParameters(n);
        trigger = !trigger;
        benchmark::DoNotOptimize(stage.process(2 * n, trigger));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(sampleHoldSubBlock);
} // namespace
