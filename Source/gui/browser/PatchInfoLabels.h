#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A value of the patch info panel: its text on a lighter rounded-off "pill" as wide as the text, or, with
// drawWrapped, a larger field that shows the whole text over several lines from its top left. Text is
// drawn in the label's own font, which the panel keeps at the browser's font scale.
class InfoLabel : public juce::Label
{
public:
    // Called on entering and leaving the label, while hoverCallbacks is true.
    std::function<void()> onMouseEnter, onMouseExit;
    bool hoverCallbacks = false;
    bool drawWrapped = false;

    // How wide the pill behind a text is: the text's width in font plus a margin, times the browser's
    // font scale; 0 for an empty text, which then draws nothing.
    static float pillWidth(const juce::String& text, const juce::Font& font, float fontScale);
    float pillWidth() const;
    // As much of a text as can show in the given width and number of lines of the font, with "..." after
    // it when that is not all: a text of any length is laid out in time for the next frame.
    static juce::String visiblePart(const juce::String& text, const juce::Font& font, int width, int lines);
    // The browser's font scale as the label's look-and-feel knows it; 1 outside the browser.
    static float fontScaleOf(const juce::Component& component);
    // The pill's fill: the style sheet's third colour lifted a little towards white.
    static juce::Colour pillColour(const juce::Component& component);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;

private:
    void paintWrapped(juce::Graphics& g);
};

// A heading of the patch info panel: its text with a thick line under the left four fifths.
class UnderlinedLabel : public juce::Label
{
public:
    void paint(juce::Graphics& g) override;
};
