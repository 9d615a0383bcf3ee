#pragma once

#include "gui/foundation/TKJuce_Image_Keyboard.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "processor/KeyboardNoteMirror.h"

#include <memory>

/** The on-screen keyboard under the synth panels: three octaves from C3 (MIDI 48) to C6 (84), playing into
    the processor's keyboard state, whose notes the processor plays and passes on to the host.

    The keyboard draws a state of the panel's own, touched only on the message thread: its clicks are
    passed on to the processor's state, and the notes held there (the host's too) are copied in from the
    processor's lock-free mirror on a timer. The framework's keyboard reads its state's note table without
    a lock, which the audio thread writes, so it never sees the processor's state itself. */
class Zorvan_Keyboard_Panel : public Zorvan_Panel_With_Modded_Params,
                              private juce::MidiKeyboardState::Listener,
                              private juce::Timer
{
public:
    static constexpr int lowestNote = 48;
    static constexpr int highestNote = 84;

    // The keyboard has no modulatable control of its own.
    Zorvan_Keyboard_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                          const KeyboardNoteMirror& processorNotes, Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_Keyboard_Panel() override;

    void resized() override;

    TKJuce_Image_Keyboard& getKeyboard() noexcept { return *keyboard; }

    /** Shows the notes the processor holds now (the timer's work). Message thread. */
    void showHeldNotes();

private:
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void timerCallback() override { showHeldNotes(); }

    const KeyboardNoteMirror& heldNotes;
    juce::MidiKeyboardState shownState;
    bool showingHeldNotes = false;
    std::unique_ptr<TKJuce_Image_Keyboard> keyboard;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Keyboard_Panel)
};
