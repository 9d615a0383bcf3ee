#pragma once

#include "AudioProcessorBase.h"
#include "processor/TimeUnit.h"

#include <vector>

class XModParameter;

/**
    The processing base of objects that own XMod handles: it keeps the list of those handles and passes
    note-on, note-off and tempo changes on to their modulators.

    For now it carries the data and the forwarding entry points; the per-handle binding and forwarding are
    added together with the XMod handles.
*/
class XModdedProcessor : public AudioProcessorBase, public qelt::TimeUnit::Listener
{
public:
    XModdedProcessor(juce::AudioProcessorValueTreeState& tree, float sampleRate, qelt::TimeUnit& timeUnit,
                     MacroManager& macroManager, TKJuce_UniversalPatchManager* patchManager);
    ~XModdedProcessor() override;

    virtual void noteOnAllModulators(int noteNumber, float velocity);
    virtual void noteOffAllModulators();

    void tempoChanged(float bpm) override;

    const std::vector<XModParameter*>& getXModParameters() const noexcept { return xmodParameters; }
    qelt::TimeUnit& getTimeUnit() const noexcept { return *timeUnit; }

protected:
    std::vector<XModParameter*> xmodParameters;
    qelt::TimeUnit* timeUnit;
};
