#pragma once

#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/StyleSheet2.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a two-state image switch as one of two pictures stretched over the button, and the MIDI-learn
// number over it while learning is on.
class SwitchLookAndFeelBase : public juce::LookAndFeel_V4, public StyleSheet2
{
public:
    SwitchLookAndFeelBase() = default;

    void setImages(const juce::Image& on, const juce::Image& off);
    // Swaps the two pictures for good: the on picture is shown when off. Later skin changes keep the swap.
    void makeInverted();
    bool isInverted() const noexcept { return inverted; }
    const juce::Image& getOnImage() const noexcept { return onImage; }
    const juce::Image& getOffImage() const noexcept { return offImage; }

    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

protected:
    bool inverted = false;
    juce::Image onImage;
    juce::Image offImage;
    juce::SharedResourcePointer<ScaledImageCache> pictures;
};
