#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The browser's small icons, drawn from paths into white pictures on a transparent ground. Image buttons
// show them through the browser look-and-feel, which fills their shape with the state's colour.
namespace BrowserIcons
{
// The picture's side in pixels: sharp up to the largest button the browser scales to.
inline constexpr int iconSize = 256;

// The pictures, made once and shared by every browser of the process while any of them holds a
// juce::SharedResourcePointer<BrowserIcons::Pictures>. Not the framework's image cache: its timer would run
// on until the framework shuts down, which in a plug-in happens on whichever thread the host releases the
// last instance from.
struct Pictures
{
    Pictures();
    // The text bar's clear picture, a cross in a ring.
    juce::Image clear;
};
} // namespace BrowserIcons
