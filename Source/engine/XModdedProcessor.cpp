#include "XModdedProcessor.h"

XModdedProcessor::XModdedProcessor(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                                   qelt::TimeUnit& units, MacroManager& manager,
                                   TKJuce_UniversalPatchManager* patches)
    : AudioProcessorBase(parameterTree, rate, manager, patches)
    , timeUnit(&units)
{
    timeUnit->addListener(this);
}

XModdedProcessor::~XModdedProcessor()
{
    timeUnit->removeListener(this);
}

void XModdedProcessor::noteOnAllModulators(int, float) {}

void XModdedProcessor::noteOffAllModulators() {}

void XModdedProcessor::tempoChanged(float) {}
