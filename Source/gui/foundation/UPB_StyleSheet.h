#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The colour set of the patch browser's look.
class UPB_StyleSheet
{
public:
    virtual ~UPB_StyleSheet() = default;

    virtual juce::Colour getColour1() { return colour1; }
    virtual juce::Colour getColour2() { return colour2; }
    virtual juce::Colour getColour3() { return colour3; }
    virtual juce::Colour getColour4() { return colour4; }

    juce::Colour colour1{0xfffe5000};
    juce::Colour colour2{0xff2b2b2b};
    juce::Colour colour3{0xff383838};
    juce::Colour colour4{0xffe3e3e3};
    // Set by the look-and-feel that owns the sheet, so that it re-applies its colours.
    std::function<void()> onColoursChanged;
};
