#include "engine/TK_ReverbStage.h"

#include "engine/PatchManagerOf.h"

TK_ReverbStage::TK_ReverbStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                               qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
{
}

TK_ReverbStage::~TK_ReverbStage() = default;

void TK_ReverbStage::setSampleRate(float newSampleRate)
{
    XModdedProcessor::setSampleRate(newSampleRate);
}

void TK_ReverbStage::resetReverb()
{
    resetRequested.exchange(false);
}

void TK_ReverbStage::processReverbBlock(int, int numSamples, juce::AudioBuffer<float>&)
{
    jassert(numSamples <= maxBlockSize);
    processQueuedParameters(numSamples);
    if (resetRequested.load())
        resetReverb();
}

void TK_ReverbStage::loadReverbPreset(int) {}
