#include "gui/foundation/BatchedParameterAttachment.h"

#include "parameters/EditHistory.h"

BatchedParameterAttachment::BatchedParameterAttachment(juce::RangedAudioParameter& parameterToUse,
                                                       std::function<void(float)> parameterChangedCallback,
                                                       juce::UndoManager* undoManagerToUse)
    : parameter(parameterToUse)
    , undoManager(undoManagerToUse)
    , setValue(std::move(parameterChangedCallback))
{
    parameter.addListener(this);
}

BatchedParameterAttachment::~BatchedParameterAttachment()
{
    // Waits for a notification in flight on another thread; after it nothing queues this attachment.
    parameter.removeListener(this);
}

void BatchedParameterAttachment::sendInitialUpdate()
{
    parameterValueChanged({}, parameter.getValue());
}

void BatchedParameterAttachment::setIfChanged(float newDenormalisedValue, bool asCompleteGesture)
{
    const auto newValue = parameter.convertTo0to1(newDenormalisedValue);
    if (parameter.getValue() == newValue)
        return;
    if (asCompleteGesture)
        beginGesture();
    parameter.setValueNotifyingHost(newValue);
    if (asCompleteGesture)
        endGesture();
}

void BatchedParameterAttachment::setValueAsCompleteGesture(float newDenormalisedValue)
{
    setIfChanged(newDenormalisedValue, true);
}

void BatchedParameterAttachment::beginGesture()
{
    // The editor's history begins its steps where the user's actions begin, so that a run of gestures (the
    // notches of one turn of the wheel) stays one step; any other undo manager gets one per gesture.
    if (undoManager != nullptr && EditHistory::of(undoManager) == nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void BatchedParameterAttachment::setValueAsPartOfGesture(float newDenormalisedValue)
{
    setIfChanged(newDenormalisedValue, false);
}

void BatchedParameterAttachment::endGesture()
{
    parameter.endChangeGesture();
}

void BatchedParameterAttachment::parameterValueChanged(int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // What another thread queued before is older than what the parameter holds now.
        cancelQueued();
        deliverQueued();
    }
    else
    {
        queue();
    }
}

void BatchedParameterAttachment::deliverQueued()
{
    // The value the parameter holds, not the one a notification carried: two threads setting it at once
    // may report their values in the other order than they stored them, and the control must end showing
    // the one that stayed. Every store is followed by its notification, which delivers after it.
    if (setValue != nullptr)
        setValue(parameter.convertFrom0to1(parameter.getValue()));
}
