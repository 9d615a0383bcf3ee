#pragma once

#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"

// The large vintage knob: no shadow, drawn inset by a twentieth of its width, ticks in light grey (gold in
// the black skin).
class Zorvan_LargeKnob_LookAndFeel : public Zorvan_SmallKnob_LookAndFeel
{
public:
    Zorvan_LargeKnob_LookAndFeel();

    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&) override;
    juce::Colour getSkinColour1() override;
};

// The small knob with the large knob's tick colour (the macros panel's pan/spread knob).
class Zorvan_PanSpreadKnob_LookAndFeel : public Zorvan_SmallKnob_LookAndFeel
{
public:
    juce::Colour getSkinColour1() override;
};
