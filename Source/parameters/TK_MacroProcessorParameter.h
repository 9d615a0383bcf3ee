#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    The host parameter of one macro knob ("macro1" .. "macro4").

    To the host it is a plain float parameter, reported as a meta-parameter because moving it moves other
    parameters. It owns the tree of its mappings: type = the macro's ID, property "name" = its display name,
    one "Mapping" child per target ("id" = the target's parameter ID, "amount" = the normalised offset per
    unit of macro value, -1..1). The undo manager is only stored here, so the processor may hand over the
    address of one it has not constructed yet.

    The mapping tree is edited on the message thread (controls, patch loads, undo). A finished copy of it is
    kept up to date after every change, so that a state save on any thread reads a consistent tree instead of
    one that is being edited.
*/
class TK_MacroProcessorParameter : public juce::AudioParameterFloat, public juce::ValueTree::Listener
{
public:
    using ValueToTextFunction = std::function<juce::String(float value, int maximumLength)>;
    using TextToValueFunction = std::function<float(const juce::String& text)>;

    /** Empty text functions give the framework's float texts. */
    TK_MacroProcessorParameter(const juce::String& parameterID, const juce::String& parameterName,
                               juce::NormalisableRange<float> range, float defaultValue,
                               juce::UndoManager* undoManager, const juce::String& label = {},
                               ValueToTextFunction valueToText = nullptr,
                               TextToValueFunction textToValue = nullptr);
    ~TK_MacroProcessorParameter() override;

    bool isMetaParameter() const override { return true; }

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** The mapping tree. Restoring a state assigns a new tree to this reference, which its listeners see as
        a redirection. Message thread. */
    juce::ValueTree& getMappings() noexcept { return mappings; }
    const juce::ValueTree& getMappings() const noexcept { return mappings; }

    /** A deep copy of the mapping tree as it was after its last complete change; safe on any thread. */
    juce::ValueTree getMappingsCopy() const;

    /** Replaces the mapping tree by a deep copy of the given one (listeners see a redirection). On the
        message thread the replacement joins the undo history's present step. */
    void replaceMappings(const juce::ValueTree& newMappings);

    /** Replaces the mapping tree by an empty one that only carries the macro's name; undoable as
        replaceMappings. */
    void clearMappings();

    /** The parameter tree that owns this parameter; the macro manager sets it once the tree exists. */
    void setParameterTree(juce::AudioProcessorValueTreeState* parameterTree) noexcept
    {
        tree = parameterTree;
    }
    juce::AudioProcessorValueTreeState* getParameterTree() const noexcept { return tree; }

    /** Maps this macro to the target parameter with amount 0, as one undoable step (or, with ownStep
        false, as part of the step under way). A target that is already mapped keeps its one mapping. */
    void addMapping(const juce::String& targetID, bool ownStep = true);

    /** Sets the target's amount to 0, then removes its mapping, as one undoable step (or as part of the
        step under way). */
    void removeMapping(const juce::String& targetID, bool ownStep = true);

    /** The mapping of the target, or an invalid tree. */
    juce::ValueTree getMapping(const juce::String& targetID) const;

    /** The amount of the target's mapping, 0 when there is none. */
    float getMappingAmount(const juce::String& targetID) const;

    /** Stores a new amount for the target's mapping: moved to whole steps for a whole-step target, limited so
        that the target's present value plus the amount stays in 0..1. Nothing is written without a mapping
        or for an unknown target. */
    void setMappingAmount(const juce::String& targetID, float amount);

    void valueTreePropertyChanged(juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parentTree, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parentTree, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parentTree, int oldIndex, int newIndex) override;
    void valueTreeRedirected(juce::ValueTree& redirectedTree) override;

private:
    class MappingsSwap;

    juce::ValueTree makeEmptyMappings() const;
    void publishCopy();
    void resendValue();

    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree mappings;
    juce::AudioProcessorValueTreeState* tree = nullptr;

    juce::String macroName;
    mutable juce::SpinLock copyLock;
    juce::ValueTree publishedCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_MacroProcessorParameter)
};
