#pragma once

#include "parameters/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A slider whose mouse, wheel and keys are the user's edits: each press (with its drag and release), each
    turn of the wheel, each double click and each key that moves it (see moveSliderByKey) is an action of
    the user's, so one undo step (see EditHistory::UserAction).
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

private:
    EditHistory::UserAction::Id pressAction = 0;
};
