/*
 * Draws a button from two copies of one SVG, recoloured for the pressed and the normal state.
 * setFile only stores the path and setColours does the loading, so the file must be set first.
 */
#include "gui/editor/TK_SVG_Button.h"

TK_SVG_Button::TK_SVG_Button(const juce::String& name)
    : juce::Button(name)
{
}

TK_SVG_Button::~TK_SVG_Button()
{
    normalDrawable.reset();
    pressedDrawable.reset();
}

std::unique_ptr<juce::Drawable> TK_SVG_Button::loadDrawable() const
{
    if (!svgFile.existsAsFile())
        return {};
    const auto xml = juce::parseXMLIfTagMatches(svgFile, "svg");
    return xml != nullptr ? juce::Drawable::createFromSVG(*xml) : nullptr;
}

void TK_SVG_Button::setColours(juce::Colour pressed, juce::Colour normal)
{
    pressedColour = pressed;
    normalColour = normal;
    // Loaded afresh each time, because recolouring replaces the black that the next call has to
    // find.
    pressedDrawable = loadDrawable();
    normalDrawable = loadDrawable();
    if (pressedDrawable != nullptr)
        pressedDrawable->replaceColour(juce::Colour(0xff000000), pressed);
    if (normalDrawable != nullptr)
        normalDrawable->replaceColour(juce::Colour(0xff000000), normal);
    repaint();
}

void TK_SVG_Button::paintButton(juce::Graphics& g, bool, bool down)
{
    // A missing or unreadable file leaves both null.
    if (pressedDrawable == nullptr || normalDrawable == nullptr)
        return;
    auto& drawable = down ? *pressedDrawable : *normalDrawable;
    drawable.drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
