#pragma once

#include "gui/foundation/ScaledImageCache.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>

// The four corner marks around the control whose parameter the X-mod panel edits. The pictures are taken
// from the resource archive once, when the marks are made.
class XModFocusCorners
{
public:
    XModFocusCorners();

    // Each corner stretched into a square of at most 19 pixels in its corner of the area; a missing picture
    // is skipped.
    void draw(juce::Graphics&, juce::Rectangle<int> area) const;

    static juce::String imageName(int corner); // corner 1 to 4

private:
    std::array<juce::Image, 4> corners;
    juce::SharedResourcePointer<ScaledImageCache> pictures;
};
