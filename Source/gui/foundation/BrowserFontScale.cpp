#include "gui/foundation/BrowserFontScale.h"

#include "gui/foundation/EmbeddedFonts.h"

juce::Font BrowserFontScale::getSintonyFont() const
{
    return EmbeddedFonts::font(EmbeddedFonts::sintony(), sintonyHeight * scale);
}

juce::Font BrowserFontScale::getOswaldFont() const
{
    return EmbeddedFonts::font(EmbeddedFonts::oswald(), oswaldHeight * scale);
}
