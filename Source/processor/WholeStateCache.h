#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

/**
    The whole state a save writes, kept from one read to the next: a host saves every few seconds, and a
    restore or a patch load keeps the state it starts from for the saves made meanwhile, while between two
    of them mostly nothing changed. The parameters' values are read each time (a few thousand loads, no
    allocation) with the small parts (metadata, macros, "processor_data"); only when any of them differs
    from what the kept state holds is a new state made, and the kept one is replaced.

    The state handed out is shared and never changed afterwards: every reader only reads it, or copies it.
    Any thread but the audio thread.
*/
class WholeStateCache
{
public:
    explicit WholeStateCache(juce::AudioProcessorValueTreeState& parameterTree);

    /** The state of that type with the parts given, which become its own (an invalid metadata or processor
        data: none of that part), and "parameter_data" of the parameters' present values, in the order
        metadata, parameters, macros, processor data. */
    juce::ValueTree read(const juce::Identifier& stateType, juce::ValueTree metadata,
                         juce::ValueTree macroData, juce::ValueTree processorData);

private:
    // The parameters a state holds, in the processor's order: those the tree finds under their own IDs.
    void findSavedParameters();
    bool keptStateHolds(const std::vector<float>& values, const juce::ValueTree& metadata,
                        const juce::ValueTree& macroData, const juce::ValueTree& processorData) const;

    juce::AudioProcessorValueTreeState& tree;
    std::mutex lock;
    std::vector<juce::RangedAudioParameter*> saved;
    bool savedFound = false;
    juce::ValueTree kept;
    // The values the kept state holds, as the parameters gave them, in the order of `saved`.
    std::vector<float> keptValues;

    JUCE_DECLARE_NON_COPYABLE(WholeStateCache)
};
