/*
 * Opens an edit action around each mouse handler of the JUCE slider, so that the value changes
 * made inside the base call fall within it. The action is a local and lasts until the handler
 * returns, hence it comes before the base call.
 */
#include "gui/foundation/UserSlider.h"

#include "gui/foundation/SliderKeys.h"

void UserSlider::mouseDown(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action(editHistory(), pressContinues(e));
    notePress(action);
    juce::Slider::mouseDown(e);
}

void UserSlider::mouseDrag(const juce::MouseEvent& e)
{
    const auto action = pressGoesOn();
    juce::Slider::mouseDrag(e);
}

void UserSlider::mouseUp(const juce::MouseEvent& e)
{
    const auto action = pressEnds();
    juce::Slider::mouseUp(e);
}

void UserSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto action = doubleClickEdit();
    juce::Slider::mouseDoubleClick(e);
}

void UserSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto action = wheelNotch(e);
    juce::Slider::mouseWheelMove(e, wheel);
}

bool UserSlider::keyPressed(const juce::KeyPress& key)
{
    // A disabled slider leaves the key unused, for its parents to handle.
    return isEnabled() && moveSliderByKey(*this, key, editHistory());
}
