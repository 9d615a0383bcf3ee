/*
 * Builds the browser's two fonts at base height times the shared scale: at 1.5, Sintony comes out
 * 43.5 high.
 */
#include "gui/foundation/BrowserFontScale.h"

#include "gui/foundation/EmbeddedFonts.h"

float browserFontScale = 1.0f;

juce::Font getSintonyFont()
{
    return EmbeddedFonts::font(EmbeddedFonts::sintony(), BrowserFonts::sintonyHeight * browserFontScale);
}

juce::Font getOswaldFont()
{
    return EmbeddedFonts::font(EmbeddedFonts::oswald(), BrowserFonts::oswaldHeight * browserFontScale);
}
