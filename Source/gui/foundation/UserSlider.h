#pragma once

#include "parameters/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/**
    The one place where the hand on a slider of the editor becomes the user's edit, for every slider kind
    (knobs, faders, levers, read-outs): each press with its drag and release, each run of the wheel (its
    notches, however many, see EditHistory::UserAction), each double click and each key that moves it (see
    moveSliderByKey) is one action of the user's, so one undo step. A kind that handles the mouse itself
    opens its actions through the protected helpers, so that they follow the same rule.
*/
class UserSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;

protected:
    /** The history the slider's edits go to, where the action should begin its step at once (a tree it
        edits directly); none: the step begins at the first value the action changes. */
    virtual juce::UndoManager* editHistory() const { return nullptr; }

    /** The action of a press is opened by the press's handler, which notes it here; the drag and the release
        go on with it. The second press of a double click goes on with the first press's action, and so does
        the double click: a double click is one step, whatever its first click changed before the double
        click resets the value (a lever moved to the zone clicked, then back to its default). */
    EditHistory::UserAction::Id pressContinues(const juce::MouseEvent& e) const noexcept
    {
        return e.getNumberOfClicks() > 1 ? lastPressAction : EditHistory::UserAction::Id{};
    }
    void notePress(const EditHistory::UserAction& press) noexcept
    {
        pressAction = lastPressAction = press.id();
    }
    EditHistory::UserAction pressGoesOn() const
    {
        return EditHistory::UserAction(editHistory(), pressAction);
    }
    EditHistory::UserAction pressEnds()
    {
        return EditHistory::UserAction(editHistory(),
                                       std::exchange(pressAction, EditHistory::UserAction::Id{}));
    }
    /** The action of a double click: that of the presses it ends. */
    EditHistory::UserAction doubleClickEdit() const
    {
        return EditHistory::UserAction(editHistory(), lastPressAction);
    }
    /** The action of one notch of the wheel: the run it belongs to. */
    EditHistory::UserAction wheelNotch(const juce::MouseEvent& e) const
    {
        return EditHistory::UserAction(editHistory(), this, e.eventTime);
    }

private:
    EditHistory::UserAction::Id pressAction = 0;
    EditHistory::UserAction::Id lastPressAction = 0;
};
