#pragma once

#include "gui/foundation/Zorvan_SmallKnob_LookAndFeel.h"

/** The small knob of the macros panel's pan and spread control, whose ring is grey on the light skins. */
class Zorvan_PanSpreadKnob_LookAndFeel : public Zorvan_SmallKnob_LookAndFeel
{
public:
    Zorvan_PanSpreadKnob_LookAndFeel() = default;

    /** Skin 1: colour A; the other skins (an unknown one reads as the default skin): white darkened by 0.4.
     */
    juce::Colour getSkinColour1() override
    {
        return skin == blackGold ? colourA : juce::Colours::white.darker(0.4f);
    }
};
