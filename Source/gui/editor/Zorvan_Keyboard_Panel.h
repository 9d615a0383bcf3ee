#pragma once

#include "gui/foundation/TKJuce_Image_Keyboard.h"
#include "gui/foundation/Zorvan_GUI_Base.h"

#include <memory>

/** The on-screen keyboard under the synth panels: three octaves from C3 (MIDI 48) to C6 (84), playing into
    the processor's keyboard state, whose notes the processor plays and passes on to the host. */
class Zorvan_XMod_Panel;

class Zorvan_Keyboard_Panel : public Zorvan_GUI_Base
{
public:
    // As the main section builds it.
    Zorvan_Keyboard_Panel(juce::AudioProcessorValueTreeState& tree, juce::Component& editor,
                          juce::MidiKeyboardState& state, Zorvan_XMod_Panel&)
        : Zorvan_Keyboard_Panel(tree, editor, state)
    {
    }
    static constexpr int lowestNote = 48;
    static constexpr int highestNote = 84;

    Zorvan_Keyboard_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                          juce::MidiKeyboardState& keyboardState);
    ~Zorvan_Keyboard_Panel() override;

    void resized() override;

    TKJuce_Image_Keyboard& getKeyboard() noexcept { return *keyboard; }

private:
    std::unique_ptr<TKJuce_Image_Keyboard> keyboard;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Keyboard_Panel)
};
