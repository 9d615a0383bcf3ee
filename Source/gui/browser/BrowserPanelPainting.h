#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Backgrounds shared by the browser's panels: one fill of the bounds enlarged by a pixel, so that no seam
// shows between neighbours under a fractional scale.
namespace BrowserPanelPainting
{
// The look-and-feel background with red, green and blue scaled by 0.8 (truncated), alpha kept: the
// shade of the bottom bar and the column headers.
inline juce::Colour darkerBackground(const juce::Component& c)
{
    const auto base = c.findColour(juce::ResizableWindow::backgroundColourId);
    const auto darken = [](juce::uint8 v) { return static_cast<juce::uint8>(static_cast<float>(v) * 0.8f); };
    return juce::Colour(darken(base.getRed()), darken(base.getGreen()), darken(base.getBlue()),
                        base.getAlpha());
}

inline void fillBackground(juce::Graphics& g, const juce::Component& c, juce::Colour colour)
{
    g.setColour(colour);
    g.fillRect(c.getLocalBounds().expanded(1));
}

inline void fillBackground(juce::Graphics& g, const juce::Component& c)
{
    fillBackground(g, c, c.findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace BrowserPanelPainting
