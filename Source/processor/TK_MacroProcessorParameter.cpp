/*
 * Builds a macro's host parameter together with the tree of its mappings, and listens to that tree
 * until destruction.
 */
#include "TK_MacroProcessorParameter.h"

namespace
{
const juce::Identifier nameProperty{"name"};

juce::AudioParameterFloatAttributes
makeAttributes(const juce::String& label, TK_MacroProcessorParameter::ValueToTextFunction valueToText,
               TK_MacroProcessorParameter::TextToValueFunction textToValue)
{
    return juce::AudioParameterFloatAttributes()
        .withLabel(label)
        .withStringFromValueFunction(std::move(valueToText))
        .withValueFromStringFunction(std::move(textToValue));
}
} // namespace

TK_MacroProcessorParameter::TK_MacroProcessorParameter(
    const juce::String& parameterID, const juce::String& parameterName,
    juce::NormalisableRange<float> rangeToUse, float defaultValue, juce::UndoManager* undoManagerToUse,
    const juce::String& labelToUse, ValueToTextFunction valueToText, TextToValueFunction textToValue)
    : juce::AudioParameterFloat(juce::ParameterID{parameterID, 1}, parameterName, std::move(rangeToUse),
                                defaultValue,
                                makeAttributes(labelToUse, std::move(valueToText), std::move(textToValue)))
    , undoManager(undoManagerToUse)
    , mappings(juce::Identifier(parameterID))
{
    // Set before the listener is added and without an undo manager, so naming the tree neither
    // notifies this object nor becomes an undoable step.
    mappings.setProperty(nameProperty, parameterName, nullptr);
    // The registration belongs to this ValueTree member and not to the data it refers to, so it
    // stays in force when another tree is assigned.
    mappings.addListener(this);
}

TK_MacroProcessorParameter::~TK_MacroProcessorParameter()
{
    mappings.removeListener(this);
}
