/*
 * Carries a toggle's state to its parameter and back. A click goes through buttonClicked to the
 * batched attachment as 1 or 0, and the parameter's changes return through setButtonValue. Both
 * refresh paths raise updatingFromParameter, which buttonClicked checks before writing.
 */
#include "gui/foundation/ButtonAttachment.h"

#include "gui/foundation/ParameterLock.h"

ButtonAttachment::ButtonAttachment(juce::RangedAudioParameter* parameterToUse, juce::Button& buttonToUse,
                                   juce::UndoManager* undoManagerToUse, bool)
    : button(buttonToUse)
    , attachment(
          *parameterToUse, [this](float value) { setButtonValue(value); }, undoManagerToUse)
    , parameter(parameterToUse)
    , undoManager(undoManagerToUse)
{
    button.setName(parameter->getParameterID());
    // Set before the listener is added, so the starting state is not taken for a click.
    button.setToggleState(parameter->getValue() >= 0.5f, juce::dontSendNotification);
    button.addListener(this);
}

ButtonAttachment::~ButtonAttachment()
{
    button.removeListener(this);
}

void ButtonAttachment::buttonClicked(juce::Button*)
{
    // Only the user's clicks write: a refresh that flips the toggle must not become a gesture or an undo
    // step of its own.
    if (!attachmentEnabled || updatingFromParameter)
        return;
    // A value the parameter already holds opens no gesture, yet onUserClick still runs.
    attachment.setValueAsCompleteGesture(button.getToggleState() ? 1.0f : 0.0f);
    if (onUserClick)
        onUserClick();
}

void ButtonAttachment::setButtonValue(float plainValue)
{
    if (!attachmentEnabled || isParameterLocked(parameter))
        return;

    const juce::ScopedValueSetter<bool> updating(updatingFromParameter, true);
    button.setToggleState(plainValue >= 0.5f, juce::dontSendNotification);
}

void ButtonAttachment::updateFromParameter()
{
    if (!attachmentEnabled)
        return;

    const juce::ScopedValueSetter<bool> updating(updatingFromParameter, true);
    // The notification is synchronous, so buttonClicked runs while the flag is still up and writes
    // nothing back.
    button.setToggleState(parameter->getValue() >= 0.5f, juce::sendNotificationSync);
}
