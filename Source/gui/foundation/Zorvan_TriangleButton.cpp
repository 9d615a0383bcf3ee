/*
 * Builds the triangle's path for the chosen direction and hands it to the shape button again
 * whenever the direction is set.
 */
#include "gui/foundation/Zorvan_TriangleButton.h"

Zorvan_TriangleButton::Zorvan_TriangleButton()
    : juce::ShapeButton("Triangle", juce::Colours::white, juce::Colours::white, juce::Colours::white)
{
    buildShape();
}

void Zorvan_TriangleButton::setPointsDown(bool down)
{
    pointsDown = down;
    // setShape also resizes the button to the path, so the owner's layout has to follow a change
    // of direction.
    buildShape();
}

void Zorvan_TriangleButton::buildShape()
{
    const auto [x, y, w, h] =
        std::make_tuple(shapeArea.getX(), shapeArea.getY(), shapeArea.getWidth(), shapeArea.getHeight());
    juce::Path triangle;
    if (pointsDown)
        triangle.addTriangle(x, y, x + w / 2, y + h, x + w, y);
    else
        triangle.addTriangle(x, y + h, x + w / 2, y, x + w, y + h);
    // The owner's layout sets the final bounds; the shape scales into them.
    setShape(triangle, true, true, false);
}
