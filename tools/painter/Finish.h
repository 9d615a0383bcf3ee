#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of one skin's finish (0 MKI white, 1 MKII black and gold, 2 MKIII orange and charcoal).
struct Finish
{
    int skin = 2;
    juce::String name;
    juce::Colour panel;     // the matte panel
    juce::Colour panelEdge; // where the shading is deepest
    juce::Colour legend;    // legends and engraved lines
    juce::Colour line;
    juce::Colour header;       // section header bands
    juce::Colour headerLegend; // titles printed on them
    juce::Colour accent;
    juce::Colour keyFace; // the face of an unlit key (waveform and delay switches)
    juce::Colour keyIcon; // the icon on it
    juce::Colour buttonFace;
    bool darkPanel = true;

    static Finish forSkin(int skin);

    // The WCAG contrast ratio of two opaque colours, 1 to 21.
    static double contrast(juce::Colour a, juce::Colour b);
};

// Shared by every finish.
namespace Signal
{
const juce::Colour green{0xff14c92e};
const juce::Colour red{0xffea4936};
const juce::Colour purple{0xff7843fa};
const juce::Colour glow{0xff12b8d8}; // X-mod glows and focus marks
const juce::Colour popup{0xff1f201f};
} // namespace Signal
