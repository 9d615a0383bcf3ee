#pragma once

#include "engine/SynthVoice.h"
#include "engine/Synthesiser.h"
#include "parameters/ParameterIDs.h"
#include "patches/PatchTrees.h"
#include "platform/PlatformFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Points the instrument's folders into a temporary folder for its life: a benchmark never reads or writes
    the real settings file or patch folders. */
class PrivateFolders
{
public:
    PrivateFolders()
        : PrivateFolders(juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("zorvan3-bench", {}, false))
    {
    }
    /** In a folder of the caller's, emptied first: the same paths from one run to the next. */
    explicit PrivateFolders(const juce::File& folder)
        : root(folder)
    {
        root.deleteRecursively();
        root.createDirectory();
        platform::setFolderEnvironment(platform::getFolderEnvironmentInside(root));
    }
    ~PrivateFolders()
    {
        platform::resetFolderEnvironment();
        root.deleteRecursively();
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    const juce::File root;
};

/** Every parameter's value as a new instance has it; made once, in folders of its own, before any benchmark
    points the instrument's folders elsewhere. */
inline const juce::ValueTree& instrumentParameterData()
{
    static const auto parameterData = []
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        PrivateFolders folders;
        Zorvan3AudioProcessor processor;
        return PatchTrees::getParameterData(processor.getParameterTree());
    }();
    return parameterData;
}

/** A new instance prepared at 48 kHz for 256-sample blocks, with a warm two-oscillator sound: both
    oscillators, the sub-oscillator, a filter under an envelope and the LFO, the ADSR on the amplifier,
    sustaining, sixteen voices of "Poly". */
class Instance
{
public:
    Instance()
    {
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor->prepareToPlay(sampleRate, blockSize);

        using namespace ParamIDs;
        set(KeyboardMode, 3.0f);
        set(Polyphony, 16.0f);
        set(VCO1Amp, 0.13f);
        set(VCO1Shape, 1.0f);
        set(VCO2Amp, 0.115f);
        set(VCO2Shape, 1.0f);
        set(VCO2FreqFine, 0.04f);
        set(SubOscAmp, 0.045f);
        set(VCFFreq, 900.0f);
        set(VCFResonance, 0.22f);
        set(VCFEnvModDepth, 0.25f);
        set(VCFEnvModSource, 1.0f);
        set(VCFLfoModDepth, 0.05f);
        set(KeyboardTrackSwitch, 1.0f);
        set(KbrdTrack, 0.5f);
        set(VCAModSource, 1.0f);
        set(ADSRSustain, 0.55f);
        buffer.setSize(2, blockSize);
        processBlock();
    }

    void set(const juce::String& id, float value)
    {
        auto* p = processor->getParameterTree().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    Synthesiser& synth() { return processor->getSynthesiser(); }

    /** Starts n notes, three semitones apart, and renders the block that holds them. */
    void play(int n)
    {
        for (int i = 0; i < n; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, 40 + 3 * i, static_cast<juce::uint8>(100)), 0);
        processBlock();
    }

    void processBlock()
    {
        processor->processBlock(buffer, midi);
        midi.clear();
    }

    /** The synthesiser alone, as the processor's block calls it. */
    void renderSynthesiser()
    {
        buffer.clear();
        synth().renderNextBlock(buffer, midi, 0, blockSize);
    }

    PrivateFolders folders;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Sets a parameter of the tree to a plain (not normalised) value, notifying as a host does. */
inline void setParameter(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* p = tree.getParameter(id);
    p->setValueNotifyingHost(p->convertTo0to1(value));
}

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
} // namespace bench
