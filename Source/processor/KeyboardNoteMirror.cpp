/*
 * Each note has a 16-bit channel mask, in which the state's note-on callback sets one bit and its
 * note-off callback clears it, both atomically, so getChannels needs only a load.
 */
#include "processor/KeyboardNoteMirror.h"

KeyboardNoteMirror::KeyboardNoteMirror(juce::MidiKeyboardState& keyboardState)
    : state(keyboardState)
{
    state.addListener(this);
}

KeyboardNoteMirror::~KeyboardNoteMirror()
{
    state.removeListener(this);
}

std::uint16_t KeyboardNoteMirror::getChannels(int midiNote) const noexcept
{
    return juce::isPositiveAndBelow(midiNote, 128) ? channels[static_cast<size_t>(midiNote)].load() : 0;
}

void KeyboardNoteMirror::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    // Note 60 on channel 3 sets bit 2, value 4; the range checks keep index and shift in bounds.
    if (juce::isPositiveAndBelow(midiNoteNumber, 128) && midiChannel >= 1 && midiChannel <= 16)
        channels[static_cast<size_t>(midiNoteNumber)].fetch_or(
            static_cast<std::uint16_t>(1u << (midiChannel - 1)));
}

void KeyboardNoteMirror::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float)
{
    // With channels 1 and 3 down the mask is 5; releasing channel 3 leaves 1.
    if (juce::isPositiveAndBelow(midiNoteNumber, 128) && midiChannel >= 1 && midiChannel <= 16)
        channels[static_cast<size_t>(midiNoteNumber)].fetch_and(
            static_cast<std::uint16_t>(~(1u << (midiChannel - 1))));
}
