#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A button drawn from an SVG document whose black parts take one colour while pressed and another
// otherwise. Without a readable SVG it draws nothing and still clicks.
class TK_SVG_Button : public juce::Button
{
public:
    explicit TK_SVG_Button(const juce::String& name);
    ~TK_SVG_Button() override;

    void setFile(const juce::File& file) { svgFile = file; }
    void setColours(juce::Colour pressed, juce::Colour normal);
    juce::Colour getPressedColour() const { return pressedColour; }
    juce::Colour getNormalColour() const { return normalColour; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> loadDrawable() const;

    juce::File svgFile;
    juce::Colour pressedColour, normalColour;
    std::unique_ptr<juce::Drawable> pressedDrawable, normalDrawable;
};
