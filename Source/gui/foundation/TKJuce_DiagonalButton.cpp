#include "gui/foundation/TKJuce_DiagonalButton.h"

TKJuce_DiagonalButton::TKJuce_DiagonalButton()
{
    setMouseClickGrabsKeyboardFocus(false);
}

void TKJuce_DiagonalButton::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path triangle;
    triangle.addTriangle(0.0f, 0.0f, w, 0.0f, w, h);
    // The shape button installs its shadow (half-black, radius 3, no offset) as the component effect.
    setShape(triangle, false, true, true);
    repaint();
}
