#pragma once

#include "gui/foundation/TK_MidiMappable_GUI_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A two-state image switch, MIDI-learnable. A look-and-feel given to it (the panels' rockers and toggles)
    draws it from the look's own skin pictures; without one the switch draws its own pair of pictures,
    with the controller number over it while learning.
*/
class TKJuce_ImageSwitch : public juce::ToggleButton, public TK_MidiMappable_GUI_Base
{
public:
    TKJuce_ImageSwitch(juce::Image onImage, juce::Image offImage);
    ~TKJuce_ImageSwitch() override;

    void setImages(juce::Image newOnImage, juce::Image newOffImage);
    const juce::Image& getOnImage() const noexcept { return onImage; }
    const juce::Image& getOffImage() const noexcept { return offImage; }

    void mouseDoubleClick(const juce::MouseEvent&) override;
    void focusGained(FocusChangeType cause) override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image onImage;
    juce::Image offImage;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_ImageSwitch)
};
