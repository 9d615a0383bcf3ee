#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class TK_ProcessorParameterBase;

/**
    The host parameters of one parameter tree by ID, and the fourteen XMod settings of each modulatable
    parameter, found in one step. An instance binds tens of thousands of handles (every voice binds most
    parameters, each XMod handle fourteen settings besides), and the tree's own search compares the IDs as
    strings all the way down its map: the table is made once, from the tree, and the handles bind from it.

    It answers what the tree answers: it holds only the parameters the tree finds under their IDs, and an ID
   it does not hold is looked up in the tree. The tree's parameters are fixed once it is built, so the table
    never changes after construction and any thread may read it.
*/
class ParameterIndex
{
public:
    static constexpr int numXModSettings = 14;
    /** A modulatable parameter's settings in the order of XModSuffixes::getAll(); null where the tree has no
        parameter of that ID. */
    using XModSettings = std::array<juce::RangedAudioParameter*, numXModSettings>;

    explicit ParameterIndex(juce::AudioProcessorValueTreeState& tree);

    /** The tree's parameter of that ID, or null. */
    juce::RangedAudioParameter* find(const juce::String& parameterID) const;

    /** The tree's parameter of that ID (or null) and its lock flags when it is one of the system's host
        parameters (or null), found once with the index: handles bind to them by the ten thousand. */
    struct Found
    {
        juce::RangedAudioParameter* parameter = nullptr;
        TK_ProcessorParameterBase* flags = nullptr;
    };
    Found findWithFlags(const juce::String& parameterID) const;

    /** The XMod settings of the parameter of that ID: for an ID the tree holds a setting of, a table made
        once; for any other, the settings looked up by their IDs into `lookedUp`. */
    const XModSettings& findXModSettings(const juce::String& parameterID, XModSettings& lookedUp) const;

    juce::AudioProcessorValueTreeState& getTree() const noexcept { return tree; }

private:
    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        TK_ProcessorParameterBase* flags = nullptr;
        // Into xmodSettings, or -1 for a parameter with no setting in the tree.
        int settings = -1;
    };

    void lookUpXModSettings(const juce::String& parameterID, XModSettings& settings) const;

    juce::AudioProcessorValueTreeState& tree;
    std::unordered_map<juce::String, Entry> entries;
    std::vector<XModSettings> xmodSettings;

    JUCE_DECLARE_NON_COPYABLE(ParameterIndex)
};
