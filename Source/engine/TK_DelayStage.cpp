#include "engine/TK_DelayStage.h"

#include "engine/PatchManagerOf.h"

TK_DelayStage::TK_DelayStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                             qelt::TimeUnit& units, MacroManager& macros)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
{
}

TK_DelayStage::~TK_DelayStage() = default;

void TK_DelayStage::setSampleRate(float newSampleRate)
{
    resetDelay();
    XModdedProcessor::setSampleRate(newSampleRate);
}

void TK_DelayStage::setSignalBuses(SignalBuses* buses)
{
    XModdedProcessor::setSignalBuses(buses);
}

void TK_DelayStage::resetDelay()
{
    resetRequested.exchange(false);
}

void TK_DelayStage::processDelayBlock(int, int numSamples, juce::AudioBuffer<float>&)
{
    processQueuedParameters(numSamples);
    if (resetRequested.load())
        resetDelay();
}
