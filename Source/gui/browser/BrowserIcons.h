#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The browser's small icons, drawn from paths into white pictures on a transparent ground. Image buttons
// show them through the browser look-and-feel, which fills their shape with the state's colour.
namespace BrowserIcons
{
// The picture's side in pixels: sharp up to the largest button the browser scales to.
inline constexpr int iconSize = 256;

// The text bar's clear picture, a cross in a ring; made once and shared through the picture cache.
juce::Image clear();
} // namespace BrowserIcons
