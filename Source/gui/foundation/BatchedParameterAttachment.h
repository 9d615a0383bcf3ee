#pragma once

#include "gui/foundation/ParameterUpdateBatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    The two-way core of the editor's attachments, as the framework's ParameterAttachment does it, but
    bringing changes made on other threads over with the ParameterUpdateBatch: the parameter's value
    reaches the callback (in the parameter's units) on the message thread, at once for a change made there,
    otherwise with the next batch, once, with the latest value. The control's values reach the parameter
    inside host gestures and undo transactions.
*/
class BatchedParameterAttachment : private juce::AudioProcessorParameter::Listener,
                                   private ParameterUpdateBatch::Follower
{
public:
    BatchedParameterAttachment(juce::RangedAudioParameter& parameter,
                               std::function<void(float)> parameterChangedCallback,
                               juce::UndoManager* undoManager = nullptr);
    ~BatchedParameterAttachment() override;

    BatchedParameterAttachment(const BatchedParameterAttachment&) = delete;
    BatchedParameterAttachment& operator=(const BatchedParameterAttachment&) = delete;

    /** Calls the callback with the parameter's present value, as a change would. */
    void sendInitialUpdate();

    /** Sets the parameter (in its units) as one gesture of its own, only when that changes it. */
    void setValueAsCompleteGesture(float newDenormalisedValue);
    /** Begins a new undo transaction (with an undo manager) and the parameter's gesture. */
    void beginGesture();
    /** Sets the parameter (in its units) within the gesture begun, only when that changes it. */
    void setValueAsPartOfGesture(float newDenormalisedValue);
    void endGesture();

private:
    void parameterValueChanged(int, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void deliverQueued() override;
    void setIfChanged(float newDenormalisedValue, bool asCompleteGesture);

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* undoManager;
    std::function<void(float)> setValue;
};
