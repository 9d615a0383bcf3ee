#include "TK_MacroProcessorParameter.h"

#include "EditHistory.h"
#include "MacroTreeIDs.h"

#include <cmath>

namespace
{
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
    , macroName(parameterName)
{
    mappings.setProperty(MacroTreeIDs::name, parameterName, nullptr);
    mappings.addListener(this);
    publishCopy();
}

TK_MacroProcessorParameter::~TK_MacroProcessorParameter()
{
    mappings.removeListener(this);
}

juce::ValueTree TK_MacroProcessorParameter::getMappingsCopy() const
{
    juce::ValueTree snapshot;
    {
        const juce::SpinLock::ScopedLockType lock(copyLock);
        snapshot = publishedCopy;
    }
    // The published tree is never edited once published, so copying it needs no lock.
    return snapshot.createCopy();
}

// Puts one mapping tree in the place of another, as a step of the undo history. The trees themselves are
// kept, not copies: the edits recorded on a tree before it was replaced change it again once an undo has
// put it back.
class TK_MacroProcessorParameter::MappingsSwap : public juce::UndoableAction
{
public:
    MappingsSwap(TK_MacroProcessorParameter& owner, juce::ValueTree replacement)
        : macro(owner)
        , before(owner.mappings)
        , after(std::move(replacement))
    {
    }

    bool perform() override
    {
        macro.mappings = after;
        return true;
    }

    bool undo() override
    {
        macro.mappings = before;
        return true;
    }

private:
    TK_MacroProcessorParameter& macro;
    const juce::ValueTree before, after;
};

void TK_MacroProcessorParameter::replaceMappings(const juce::ValueTree& newMappings)
{
    EditHistory::performInStep(undoManager, std::make_unique<MappingsSwap>(*this, newMappings.createCopy()));
}

void TK_MacroProcessorParameter::clearMappings()
{
    EditHistory::performInStep(undoManager, std::make_unique<MappingsSwap>(*this, makeEmptyMappings()));
}

juce::ValueTree TK_MacroProcessorParameter::makeEmptyMappings() const
{
    juce::ValueTree empty{juce::Identifier(getParameterID())};
    empty.setProperty(MacroTreeIDs::name, macroName, nullptr);
    return empty;
}

void TK_MacroProcessorParameter::addMapping(const juce::String& targetID, bool ownStep)
{
    // One mapping per target: a second one would apply the macro twice and survive a single removal.
    if (getMapping(targetID).isValid())
        return;

    // A mapping made by the user (a macro dropped on a control): an action of its own, or part of the one
    // under way.
    const EditHistory::UserAction action(undoManager);
    if (undoManager != nullptr && ownStep)
        undoManager->beginNewTransaction();

    juce::ValueTree mapping(MacroTreeIDs::mapping);
    mapping.setProperty(MacroTreeIDs::id, targetID, nullptr);
    mapping.setProperty(MacroTreeIDs::amount, 0, nullptr);
    mappings.appendChild(mapping, undoManager);
}

void TK_MacroProcessorParameter::removeMapping(const juce::String& targetID, bool ownStep)
{
    const EditHistory::UserAction action(undoManager);
    if (undoManager != nullptr && ownStep)
        undoManager->beginNewTransaction();

    setMappingAmount(targetID, 0.0f);

    auto mapping = getMapping(targetID);
    if (mapping.isValid())
        mappings.removeChild(mapping, undoManager);
}

juce::ValueTree TK_MacroProcessorParameter::getMapping(const juce::String& targetID) const
{
    return mappings.getChildWithProperty(MacroTreeIDs::id, targetID);
}

float TK_MacroProcessorParameter::getMappingAmount(const juce::String& targetID) const
{
    const auto mapping = getMapping(targetID);
    if (!mapping.isValid())
        return 0.0f;
    return static_cast<float>(mapping.getProperty(MacroTreeIDs::amount, 0.0));
}

void TK_MacroProcessorParameter::setMappingAmount(const juce::String& targetID, float amount)
{
    auto mapping = getMapping(targetID);
    if (!mapping.isValid() || tree == nullptr)
        return;

    auto* target = tree->getParameter(targetID);
    if (target == nullptr)
        return;

    const auto& targetRange = target->getNormalisableRange();
    const float sign = amount < 0.0f ? -1.0f : 1.0f;
    float x = amount;

    if (targetRange.interval == 1.0f)
    {
        // A whole-step target moves by whole steps: round the amount to the nearest step.
        const float magnitude = juce::jlimit(0.0f, 1.0f, std::abs(x));
        const float stepped = targetRange.snapToLegalValue(
            targetRange.snapToLegalValue(targetRange.convertFrom0to1(magnitude)));
        x = sign * targetRange.convertTo0to1(stepped);
    }

    // The target's own value plus the amount must stay inside the range.
    const float present = target->getValue();
    x = juce::jlimit(-present, 1.0f - present, x);

    mapping.setProperty(MacroTreeIDs::amount, static_cast<double>(juce::jlimit(-1.0f, 1.0f, x)), undoManager);
}

void TK_MacroProcessorParameter::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    publishCopy();
    resendValue();
}

void TK_MacroProcessorParameter::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree& child)
{
    publishCopy();
    if (static_cast<float>(child.getProperty(MacroTreeIDs::amount, 0.0)) > 0.0f)
        resendValue();
}

void TK_MacroProcessorParameter::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    publishCopy();
}

void TK_MacroProcessorParameter::valueTreeChildOrderChanged(juce::ValueTree&, int, int)
{
    publishCopy();
}

void TK_MacroProcessorParameter::valueTreeRedirected(juce::ValueTree&)
{
    publishCopy();
}

void TK_MacroProcessorParameter::publishCopy()
{
    auto snapshot = mappings.createCopy();
    {
        const juce::SpinLock::ScopedLockType lock(copyLock);
        std::swap(snapshot, publishedCopy);
    }
    // The previous copy is released here, outside the lock.
}

void TK_MacroProcessorParameter::resendValue()
{
    // The macro handles receive their unchanged value once more; the mappings themselves reach them through
    // their own tree callbacks.
    sendValueChangedMessageToListeners(convertTo0to1(get()));
}
