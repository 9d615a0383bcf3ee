#pragma once

#include <juce_graphics/juce_graphics.h>

// How large the patch browser and every in-window alert, the editor's included, draw their text: one
// scale for the whole process, 1.0 until a browser sets it from the "upbFontSize" setting (1 + 0.1 x the
// index, so 1.0 to 1.5). Every browser of the process shares it; the value set last holds for all of them.
// Message thread only.
extern float browserFontScale;

namespace BrowserFonts
{
inline constexpr float sintonyHeight = 29.0f;
inline constexpr float oswaldHeight = 39.0f;
} // namespace BrowserFonts

// "Sintony" at 29 and "Oswald" at 39, times the browser font scale at the time of the call.
juce::Font getSintonyFont();
juce::Font getOswaldFont();
