#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A push button drawn from two pictures: the pressed one while held down, the normal one otherwise (also
// under the mouse). The pictures are scaled into the button with their proportions kept.
class TKJuce_ImageButton : public juce::ImageButton
{
public:
    TKJuce_ImageButton(juce::Image pressedImage, juce::Image normalImage);
    ~TKJuce_ImageButton() override;

    const juce::Image pressedImage;
    const juce::Image normalImage;

private:
    JUCE_DECLARE_NON_COPYABLE(TKJuce_ImageButton)
};
