#include "engine/GeneratorStage.h"
#include "engine/TK_GeneratorStage.h"
#include "engine/VintageMod.h"
#include "engine/dsp/Int16Bus.h"
#include "engine/dsp/OscSyncWavetableSub.h"
#include "engine/dsp/OscWavetableSub.h"

#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "processor/BenchInstance.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// One control sub-block of 32 samples at the voice's rate is 64 at the oscillators' rate.
constexpr int blockAtTwiceTheRate = 64;
constexpr int busLength = 8192;

// Oscillator A and a hard-synced oscillator B, the pair of one voice, for one 2x-rate block.
void oscillatorPair(benchmark::State& state)
{
    const bool sync = state.range(0) != 0;
    std::vector<float> block(static_cast<std::size_t>(4 * busLength));
    const dsp::Int16Bus sawA(block.data()), pulseA(block.data() + busLength),
        sawB(block.data() + 2 * busLength), pulseB(block.data() + 3 * busLength);

    dsp::OscWavetableSub a;
    dsp::OscSyncWavetableSub b;
    const int limit = 1178000; // about half of 88.2 kHz
    a.setLimitWord(limit);
    b.setLimitWord(limit);
    a.setPitchWord(45 * 5461);
    b.setMasterPitch(a.getPitchWord(), a.getIncrement());
    b.setSlavePitchWord(45 * 5461 + 85000);
    a.setPulse(0x60000000u, 0);
    b.realign(a.getCyclePosition());

    for (auto _ : state)
    {
        a.render(sawA, pulseA, 0, blockAtTwiceTheRate);
        if (sync)
            b.render(sawB, pulseB, 0, blockAtTwiceTheRate);
        else
            b.getSlave().render(sawB, pulseB, 0, blockAtTwiceTheRate);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockAtTwiceTheRate);
}
BENCHMARK(oscillatorPair)->ArgName("sync")->Arg(0)->Arg(1);

// The whole generator of one voice: three oscillators and the coloured noise.
void generatorBlock(benchmark::State& state)
{
    std::vector<float> block(static_cast<std::size_t>(15 * busLength));
    GeneratorStage generator;
    generator.setSignalBuses(block.data());
    generator.setSampleRate(88200.0f);
    generator.setNoteWord(45 * 5461);
    generator.setVco2NoteWord(45 * 5461);
    generator.setVco2TuneSemitones(7.3f);
    generator.setSubTuneSemitones(-12.0f);
    generator.setSyncOn(state.range(0) != 0);

    for (auto _ : state)
    {
        generator.applyPendingPulseWidths();
        generator.renderBlock(blockAtTwiceTheRate);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockAtTwiceTheRate);
}
BENCHMARK(generatorBlock)->ArgName("sync")->Arg(0)->Arg(1);

// The generator stage of one voice as the voice drives it per control sub-block of 32 samples: queued
// parameters with a vibrato LFO and a pulse-width envelope running, FM and PWM modulation, pending widths,
// then the 2x-rate block of three oscillators and the coloured noise.
void generatorStageBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    VintageMod vintage(0);
    auto buses = std::make_unique<AudioProcessorBase::SignalBuses>();

    const auto set = [&](const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set(ParamIDs::VCO1FreqFine + XModSuffixes::LfoDepth, 0.3f);
    set(ParamIDs::VCO2PulseWidth + XModSuffixes::EnvAmp, 0.5f);
    set(ParamIDs::VCO2FreqCoarse, 7.0f);
    set(ParamIDs::VCO1PwmDepth, 0.5f);
    set(ParamIDs::VCO1FmEnvDepth, 0.1f);
    set(ParamIDs::VCOSync, state.range(0) != 0 ? 1.0f : 0.0f);

    TK_GeneratorStage stage(tree, macros, 44100.0f, processor.getTimeUnit(), vintage);
    stage.setSampleRate(88200.0f);
    stage.setSignalBuses(buses.get());
    stage.setNotePitch(45 * 5461);
    stage.setVco2NotePitch(45 * 5461);
    stage.noteOnAllModulators(45, 1.0f);

    float phase = 0.0f;
    for (auto _ : state)
    {
        stage.processQueuedParameters(blockAtTwiceTheRate / 2);
        phase = phase < 1.0f ? phase + 0.01f : -1.0f;
        stage.setVco1Modulation(phase, 0.5f);
        stage.setPwmOffset(0, stage.getPwmDepth(0) * phase);
        stage.applyPendingPulseWidths();
        stage.renderBlock(blockAtTwiceTheRate);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockAtTwiceTheRate);
}
BENCHMARK(generatorStageBlock)->ArgName("sync")->Arg(0)->Arg(1);

} // namespace
