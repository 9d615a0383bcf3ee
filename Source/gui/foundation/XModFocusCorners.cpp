/*
 * Loads four corner pictures by number and paints them at the corners of a given area, shrinking
 * them when the area is small.
 */
#include "gui/foundation/XModFocusCorners.h"

#include "gui/foundation/DataArchive.h"

XModFocusCorners::XModFocusCorners()
{
    for (int i = 0; i < 4; ++i)
        corners[static_cast<size_t>(i)] = DataArchive::shared().getImage(imageName(i + 1));
}

juce::String XModFocusCorners::imageName(int corner)
{
    return "xmod-focus-corner-" + juce::String(corner) + ".png";
}

void XModFocusCorners::draw(juce::Graphics& g, juce::Rectangle<int> area) const
{
    // An area 12 wide and 50 high gives marks of 12 by 19, so a mark never reaches outside it.
    const auto cw = juce::jmin(19, area.getWidth());
    const auto ch = juce::jmin(19, area.getHeight());
    // The order must match the picture numbers: 1 top left, 2 top right, 3 bottom left, 4 bottom
    // right.
    const juce::Point<int> origins[] = {{area.getX(), area.getY()},
                                        {area.getRight() - cw, area.getY()},
                                        {area.getX(), area.getBottom() - ch},
                                        {area.getRight() - cw, area.getBottom() - ch}};
    for (size_t i = 0; i < corners.size(); ++i)
        if (corners[i].isValid())
            pictures->drawStretched(g, corners[i],
                                    juce::Rectangle<int>(origins[i].x, origins[i].y, cw, ch).toFloat());
}
