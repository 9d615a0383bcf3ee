#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    The host parameter of one macro knob ("macro1" .. "macro4").

    To the host it is a plain float parameter, reported as a meta-parameter because moving it moves other
    parameters. It owns the tree of its mappings: type = the macro's ID, property "name" = its display name,
    one "Mapping" child per target. The undo manager is only stored here, so the processor may hand over the
    address of one it has not constructed yet.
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
        a redirection. */
    juce::ValueTree& getMappings() noexcept { return mappings; }
    const juce::ValueTree& getMappings() const noexcept { return mappings; }

    /** The parameter tree that owns this parameter; the macro manager sets it once the tree exists. */
    void setParameterTree(juce::AudioProcessorValueTreeState* parameterTree) noexcept
    {
        tree = parameterTree;
    }
    juce::AudioProcessorValueTreeState* getParameterTree() const noexcept { return tree; }

private:
    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree mappings;
    juce::AudioProcessorValueTreeState* tree = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_MacroProcessorParameter)
};
