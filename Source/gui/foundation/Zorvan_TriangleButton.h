#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small triangle drawn as a shape button, pointing up or down; its colours are set by its owner.
class Zorvan_TriangleButton : public juce::ShapeButton
{
public:
    Zorvan_TriangleButton();
    ~Zorvan_TriangleButton() override = default;

    void setPointsDown(bool down);
    bool isPointingDown() const { return pointsDown; }

private:
    void buildShape();

    bool pointsDown = false;
    juce::Rectangle<float> shapeArea{10.0f, 25.0f, 45.0f, 20.0f};
};
