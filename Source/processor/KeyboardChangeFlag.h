#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    Whether a keyboard state may hold notes queued for the audio thread. A state queues every note that
    another thread (an on-screen keyboard) plays or releases and tells its listeners of it under its lock,
    so without a note changed since the audio thread last looked it holds none, and its lock need not be
    taken for a block without MIDI.

    It listens to the state for its whole life: built before audio starts, removed after it has stopped.
*/
class KeyboardChangeFlag : private juce::MidiKeyboardState::Listener
{
public:
    explicit KeyboardChangeFlag(juce::MidiKeyboardState& keyboardState)
        : state(keyboardState)
    {
        state.addListener(this);
    }

    ~KeyboardChangeFlag() override { state.removeListener(this); }

    /** Whether a note changed since the last call (audio thread). */
    bool takeChanges() noexcept { return changed.load() && changed.exchange(false); }

private:
    void handleNoteOn(juce::MidiKeyboardState*, int, int, float) override { changed.store(true); }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override { changed.store(true); }

    juce::MidiKeyboardState& state;
    // Set at first: the state may have queued notes before the flag listened.
    std::atomic<bool> changed{true};

    JUCE_DECLARE_NON_COPYABLE(KeyboardChangeFlag)
};
