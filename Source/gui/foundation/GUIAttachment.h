#pragma once

#include "gui/foundation/BatchedParameterAttachment.h"
#include "gui/foundation/TK_CustomComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Binds a self-drawn control to a host parameter both ways. The control gets the parameter's range,
    default and value; its value changes reach the parameter inside host gestures: a whole user edit (press
    to release) is one gesture and, with an undo manager, one undo step, and a change outside an edit is a
    complete gesture of its own. The parameter's changes are stored in the control without notifying it.
*/
class GUIAttachment : public TK_CustomComponent::Listener
{
public:
    /** The flag is accepted for symmetry with the other attachments and ignored. */
    GUIAttachment(juce::RangedAudioParameter* parameter, TK_CustomComponent& component,
                  juce::UndoManager* undoManager, bool unused);
    ~GUIAttachment() override;

    void customComponentValueChanged(TK_CustomComponent*) override;
    void customComponentEditStateChanged(TK_CustomComponent*, bool editStarting) override;

    /** Stores the parameter's value (plain units) in the control. */
    virtual void setComponentValue(float plainValue);

    juce::RangedAudioParameter& getParameter() const noexcept { return *parameter; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

private:
    TK_CustomComponent& component;
    BatchedParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE(GUIAttachment)
};
