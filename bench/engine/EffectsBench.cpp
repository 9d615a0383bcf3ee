#include "processor/BenchInstance.h"
#include "engine/TK_DelayStage.h"
#include "engine/TK_DistortionStage.h"
#include "engine/TK_OutputAmpStage.h"
#include "engine/TK_ReverbStage.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr int subBlock = 32;

/** A stereo buffer of noise, the input every effect sub-block starts from. */
juce::AudioBuffer<float> noiseBuffer(int n)
{
    juce::AudioBuffer<float> buffer(2, n);
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i, uniform(generator));
    return buffer;
}

/** Runs one stage's sub-block call over and over on fresh noise (the copy is timed too); items are
    samples. */
template <typename Process> void runSubBlocks(benchmark::State& state, Process&& process)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto source = noiseBuffer(subBlock);
    juce::AudioBuffer<float> buffer(2, subBlock);
    for (auto _ : state)
    {
        // Copying 2 x 32 samples costs little next to a stage; pausing the timer would cost more.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, source, ch, 0, subBlock);
        process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * subBlock);
}

// One 32-sample sub-block of the distortion at full drive with its drive modulated, both channels side by
// side (together 1, the stage's default) or channel after channel (0).
void distortionSubBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    TK_DistortionStage stage(tree, sampleRate, processor.getTimeUnit(), macros);
    stage.prepareDistortion(sampleRate);
    stage.setChannelsInLockstep(state.range(0) != 0);
    using namespace ParamIDs;
    bench::setParameter(tree, DistState, 1.0f);
    bench::setParameter(tree, DistGain, 1.0f);
    bench::setParameter(tree, DistTone, 0.5f);
    bench::setParameter(tree, DistGain + XModSuffixes::LfoDepth, 0.3f);
    stage.noteOnAllModulators(60, 1.0f);
    runSubBlocks(state, [&](auto& buffer) { stage.processDistortionBlock(0, subBlock, buffer); });
}
BENCHMARK(distortionSubBlock)->ArgName("together")->Arg(0)->Arg(1);

// One 32-sample sub-block of the delay with feedback, in crossover mode or not (the arg).
void delaySubBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    auto buses = std::make_unique<AudioProcessorBase::SignalBuses>();
    TK_DelayStage stage(tree, sampleRate, processor.getTimeUnit(), macros);
    stage.setSignalBuses(buses.get());
    stage.setSampleRate(sampleRate);
    using namespace ParamIDs;
    bench::setParameter(tree, DelayState, 1.0f);
    bench::setParameter(tree, DelayFeedback, 0.6f);
    bench::setParameter(tree, DelayPPMode, static_cast<float>(state.range(0)));
    runSubBlocks(state, [&](auto& buffer) { stage.processDelayBlock(0, subBlock, buffer); });
}
BENCHMARK(delaySubBlock)->Arg(0)->Arg(1);

// One 32-sample sub-block of the reverb with its modulation running.
void reverbSubBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    TK_ReverbStage stage(tree, sampleRate, processor.getTimeUnit(), macros);
    stage.setSampleRate(sampleRate);
    using namespace ParamIDs;
    bench::setParameter(tree, ReverbState, 1.0f);
    bench::setParameter(tree, ReverbMix, 0.4f);
    bench::setParameter(tree, ReverbDecay, 0.8f);
    bench::setParameter(tree, ReverbModDepth, 0.5f);
    runSubBlocks(state, [&](auto& buffer) { stage.processReverbBlock(0, subBlock, buffer); });
}
BENCHMARK(reverbSubBlock);

// The output stage over one 256-sample host block.
void outputBlock(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bench::PrivateFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    MacroManager macros(tree);
    TK_OutputAmpStage stage(tree, sampleRate, processor.getTimeUnit(), macros, nullptr);
    stage.setSampleRate(sampleRate);
    bench::setParameter(tree, ParamIDs::OutputAmp, 0.8f);
    const auto source = noiseBuffer(256);
    juce::AudioBuffer<float> buffer(2, 256);
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, source, ch, 0, 256);
        stage.processOutputBlock(buffer, 256);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(outputBlock);
} // namespace
