#pragma once

#include "gui/foundation/BatchedParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    Binds a toggle to a host parameter both ways: on is 1, off is 0, and a parameter at or above half is
    shown on. A click is one host gesture and one undo step; a refresh from the parameter writes nothing
    back. A locked parameter does not move the toggle. The button is named after the parameter ID.
*/
class ButtonAttachment : public juce::Button::Listener
{
public:
    /** The flag is accepted for symmetry with the other attachments and ignored. */
    ButtonAttachment(juce::RangedAudioParameter* parameter, juce::Button& button,
                     juce::UndoManager* undoManager, bool unused);
    ~ButtonAttachment() override;

    void buttonClicked(juce::Button*) override;
    void buttonStateChanged(juce::Button*) override {}

    /** Sets the toggle from the parameter (in plain units) without notification, unless locked. */
    virtual void setButtonValue(float plainValue);
    /** Sets the toggle to the parameter's present value; the button's own listeners hear of a change. */
    virtual void updateFromParameter();

    juce::RangedAudioParameter& getParameter() const noexcept { return *parameter; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    bool attachmentEnabled = true;
    /** Runs after a click of the user's has set the parameter, inside the click's undo step: for what the
        user asks of a click beyond the value itself. A refresh from the parameter does not run it. */
    std::function<void()> onUserClick;

private:
    juce::Button& button;
    BatchedParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    juce::UndoManager* undoManager;
    bool updatingFromParameter = false;

    JUCE_DECLARE_NON_COPYABLE(ButtonAttachment)
};
