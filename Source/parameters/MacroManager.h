#pragma once

#include "ParameterIndex.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <unordered_map>
#include <vector>

class MacroParameter;
class Parameter;
class TK_MacroProcessorParameter;

/**
    Links the four macros to the DSP side: keeps a registry of the handles bound to each parameter ID (so a
    macro handle can find the handle of a mapped target), and reads and writes the macros' saved state,
    "macro_data". It also holds the index of the tree's parameters that every processing object that shares
    it binds its handles from.

    The registry is filled while the processing objects are constructed and only read afterwards.
*/
class MacroManager
{
public:
    static constexpr int numMacros = 4;

    explicit MacroManager(juce::AudioProcessorValueTreeState& tree);

    /** Files the handle under its parameter ID, after the handles already filed there. Construction only. */
    void registerParameter(Parameter* handle);

    /** Files a voice's handle of the macro of index 0..3. Construction only. */
    void registerMacroHandle(int macroIndex, MacroParameter* handle);

    /** The handles filed under that ID in registration order, or null when there are none. */
    const std::vector<Parameter*>* getRegisteredHandles(const juce::String& parameterID) const;

    /** A new "macro_data" tree holding a consistent copy of each macro's mapping tree, macro 1 first. */
    juce::ValueTree getMacroState() const;

    /** Replaces the mapping tree of every macro that has a child of its ID in macroData by a copy of it;
        the other macros keep theirs. */
    void setMacroState(const juce::ValueTree& macroData);

    /** Gives every macro the mappings of its child in macroData, or none when it has no child there: each
        macro's tree is replaced once, so the engine never plays a moment without the macros of either the
        old or the new state. Message thread. */
    void replaceMacroState(const juce::ValueTree& macroData);

    /** Hands the engine's macro handles the mappings replaceMacroState will give the trees, at once and on
        any thread but the audio thread: a state whose values land on a host's thread plays with its
        macros from the next block, before the message thread has replaced the trees (which then changes
        nothing the engine plays). */
    void loadEngineMappings(const juce::ValueTree& macroData);

    /** Gives each macro the properties (its "name") of the child of macroData typed by the macro's ID,
        through the macro's undo manager so that the renaming can be undone. Mappings stay; a macro without
        such a child keeps its properties. Message thread. */
    void updateMacroProperties(const juce::ValueTree& macroData);

    /** Gives every macro an empty mapping tree that only carries its name. */
    void clearAllMappings();

    /** The first macro that maps the target, or null. Message thread. */
    TK_MacroProcessorParameter* findMacroForParameter(const juce::String& targetID) const;

    /** Sets the amount of the target's mapping from an amount in the target's own units (for example
        semitones). Nothing happens when no macro maps the target. Message thread. */
    void setMappingAmountForParameter(const juce::String& targetID, float amountInUnits);

    const juce::StringArray& getMacroIDs() const noexcept { return macroIDs; }

    /** The macro of index 0..3, or null when the tree does not hold it. */
    TK_MacroProcessorParameter* getMacro(int index) const;

    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return tree; }

    /** The parameters of the tree by ID, made once with the manager. */
    const ParameterIndex& getParameterIndex() const noexcept { return parameterIndex; }

private:
    static constexpr std::size_t handlesPerParameter = 16;

    juce::AudioProcessorValueTreeState& tree;
    ParameterIndex parameterIndex{tree};
    std::unordered_map<juce::String, std::vector<Parameter*>> registry;
    juce::StringArray macroIDs;
    TK_MacroProcessorParameter* macros[numMacros] = {};
    std::array<std::vector<MacroParameter*>, numMacros> macroHandles;

    JUCE_DECLARE_NON_COPYABLE(MacroManager)
};
