#pragma once

#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "parameters/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A two-state image switch, MIDI-learnable. Its look-and-feel (the panels' rockers and toggles) draws it
    from the look's own skin pictures, with the controller number over it while learning; the switch's own
    pair of pictures is kept with it (and swapped for an inverted binding) but not drawn.
*/
class TKJuce_ImageSwitch : public juce::ToggleButton, public TK_MidiMappable_GUI_Base
{
public:
    TKJuce_ImageSwitch(juce::Image onImage, juce::Image offImage);
    ~TKJuce_ImageSwitch() override;

    void setImages(juce::Image newOnImage, juce::Image newOffImage);
    const juce::Image& getOnImage() const noexcept { return onImage; }
    const juce::Image& getOffImage() const noexcept { return offImage; }

    // A click (by mouse, or by the keys and accessibility through the framework's click message) is an
    // action of the user's; a press and its release are one.
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void handleCommandMessage(int commandId) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void focusGained(FocusChangeType cause) override;

private:
    juce::Image onImage;
    juce::Image offImage;
    EditHistory::UserAction::Id pressAction = 0;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_ImageSwitch)
};
