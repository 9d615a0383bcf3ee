#include "gui/foundation/TKJuce_ImageButton.h"

TKJuce_ImageButton::TKJuce_ImageButton(juce::Image pressed, juce::Image normal)
    : pressedImage(std::move(pressed))
    , normalImage(std::move(normal))
{
    const auto noOverlay = juce::Colours::transparentWhite;
    setImages(false, true, true,             // keep the button's size; scale, keeping proportions
              normalImage, 1.0f, noOverlay,  // normal
              normalImage, 1.0f, noOverlay,  // under the mouse
              pressedImage, 1.0f, noOverlay, // held down
              0.0f);                         // every pixel of the picture takes clicks
    setMouseClickGrabsKeyboardFocus(false);
}

TKJuce_ImageButton::~TKJuce_ImageButton() = default;
