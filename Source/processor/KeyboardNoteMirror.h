#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/**
    Which notes the processor's keyboard state holds down, per MIDI channel, readable from any thread
    without its lock. The state itself is written by the audio thread (the host's notes) and the message
    thread (the on-screen keyboard's clicks) under the state's lock, and its note table is read without
    that lock by the framework's keyboard component: an editor showing that state directly would race the
    audio thread. The editor's keyboard therefore draws a state of its own and reads the held notes here.

    It listens to the state for its whole life: built before audio starts, removed after it has stopped.
*/
class KeyboardNoteMirror : private juce::MidiKeyboardState::Listener
{
public:
    explicit KeyboardNoteMirror(juce::MidiKeyboardState& state);
    ~KeyboardNoteMirror() override;

    juce::MidiKeyboardState& getState() const noexcept { return state; }

    /** The channels (bit 0 = channel 1) on which the note is down; 0 for a note outside 0 to 127. */
    std::uint16_t getChannels(int midiNote) const noexcept;

private:
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float) override;

    juce::MidiKeyboardState& state;
    std::array<std::atomic<std::uint16_t>, 128> channels{};

    JUCE_DECLARE_NON_COPYABLE(KeyboardNoteMirror)
};
