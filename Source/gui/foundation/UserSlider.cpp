#include "gui/foundation/UserSlider.h"

#include "gui/foundation/SliderKeys.h"

#include <utility>

void UserSlider::mouseDown(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action;
    pressAction = action.id();
    juce::Slider::mouseDown(e);
}

void UserSlider::mouseDrag(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action(nullptr, pressAction);
    juce::Slider::mouseDrag(e);
}

void UserSlider::mouseUp(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action(nullptr, std::exchange(pressAction, 0));
    juce::Slider::mouseUp(e);
}

void UserSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    const EditHistory::UserAction action;
    juce::Slider::mouseDoubleClick(e);
}

void UserSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const EditHistory::UserAction action;
    juce::Slider::mouseWheelMove(e, wheel);
}

bool UserSlider::keyPressed(const juce::KeyPress& key)
{
    return isEnabled() && moveSliderByKey(*this, key, nullptr);
}
