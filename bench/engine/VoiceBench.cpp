#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "engine/Synthesiser.h"
#include "processor/AudioThread.h"
#include "processor/MacroManager.h"
#include "processor/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void setParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* p = tree.getParameter(id);
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

/** The synthesiser with its sixteen voices on the instrument's parameter tree, prepared at 48 kHz, with a
    warm two-oscillator sound: both oscillators, the sub-oscillator, a filter under an envelope and an LFO,
    and the ADSR on the amplifier, sustaining. */
struct SynthBench
{
    SynthBench()
        : tree(processor.getParameterTree())
        , macros(tree)
        , buses(std::make_unique<AudioProcessorBase::SignalBuses>())
        , synth(tree, 48000.0f, processor.getTimeUnit(), macros)
    {
        for (int i = 0; i < 16; ++i)
            synth.addVoice(new SynthVoice(i, *buses, tree, 48000.0f, processor.getTimeUnit(), macros,
                                          synth.getLastAllocatedVoice()));
        synth.addSound(new SynthSound());
        synth.initVoices();
        synth.setCurrentPlaybackSampleRate(sampleRate);
        synth.setSampleRate(static_cast<float>(sampleRate));
        for (auto* voice : synth.getVoiceList())
            voice->setMaxSubBlock(32);

        using namespace ParamIDs;
        setParameter(tree, KeyboardMode, 3.0f);
        setParameter(tree, Polyphony, 16.0f);
        setParameter(tree, VCO1Amp, 0.3f);
        setParameter(tree, VCO1Shape, 1.0f);
        setParameter(tree, VCO2Amp, 0.3f);
        setParameter(tree, VCO2FreqFine, 0.08f);
        setParameter(tree, SubOscAmp, 0.2f);
        setParameter(tree, VCFFreq, 1500.0f);
        setParameter(tree, VCFResonance, 0.3f);
        setParameter(tree, VCFEnvModDepth, 0.3f);
        setParameter(tree, VCFEnvModSource, 1.0f);
        setParameter(tree, VCFLfoModDepth, 0.1f);
        setParameter(tree, VCAModSource, 1.0f);
        setParameter(tree, ADSRSustain, 0.7f);
        buffer.setSize(2, blockSize);
        render({});
    }

    void render(const juce::MidiBuffer& midi)
    {
        buffer.clear();
        synth.renderNextBlock(buffer, midi, 0, buffer.getNumSamples());
    }

    void play(int voices)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < voices; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, 40 + 3 * i, static_cast<juce::uint8>(100)), 0);
        render(midi);
    }

    Zorvan3AudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree;
    MacroManager macros;
    std::unique_ptr<AudioProcessorBase::SignalBuses> buses;
    Synthesiser synth;
    juce::AudioBuffer<float> buffer;
};

/** Runs the benchmark's loop over 256-sample blocks and reports what share of one core the rendering takes
    per second of audio as the counter "core" (0.01 is 1 %), from the process's CPU time. */
template <typename Render> void renderBlocks(benchmark::State& state, Render&& render)
{
    const std::clock_t start = std::clock();
    for (auto _ : state)
        render();
    const double cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / sampleRate;
    state.counters["core"] = benchmark::Counter(audioSeconds > 0.0 ? cpuSeconds / audioSeconds : 0.0);
}

// 256-sample blocks through the synthesiser with the argument's number of voices sounding (the others render
// their LFOs and silence, as they always do).
void synthesiserVoices(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    SynthBench bench;
    const AudioThread::Scope audio;
    bench.play(static_cast<int>(state.range(0)));
    renderBlocks(state,
                 [&bench]
                 {
                     bench.render({});
                     benchmark::DoNotOptimize(bench.buffer.getReadPointer(0));
                 });
}
BENCHMARK(synthesiserVoices)->Arg(0)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

// One sounding voice whose control sub-blocks are at most the argument long: 1 is the worst case of the
// running-minimum rule, a whole block after an LFO boundary one sample in.
void subBlockLength(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    SynthBench bench;
    for (auto* voice : bench.synth.getVoiceList())
        voice->setMaxSubBlock(static_cast<int>(state.range(0)));
    const AudioThread::Scope audio;
    bench.play(1);
    renderBlocks(state,
                 [&bench]
                 {
                     bench.render({});
                     benchmark::DoNotOptimize(bench.buffer.getReadPointer(0));
                 });
}
BENCHMARK(subBlockLength)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// Eight sounding voices with the LFO at the argument's rate in Hz: at 20 Hz a half period ends every 1200
// samples, and the rest of the block that holds it runs in sub-blocks as short as the boundary was far in.
void lfoBoundaries(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    SynthBench bench;
    setParameter(bench.tree, ParamIDs::LFOFreq, static_cast<float>(state.range(0)));
    const AudioThread::Scope audio;
    bench.play(8);
    renderBlocks(state,
                 [&bench]
                 {
                     bench.render({});
                     benchmark::DoNotOptimize(bench.buffer.getReadPointer(0));
                 });
}
BENCHMARK(lfoBoundaries)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
} // namespace
