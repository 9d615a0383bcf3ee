/*
 * Keeps the drawn keys and the processor's held notes in step, in both directions, through
 * shownState. showHeldNotes() changes shownState only where it differs from the mirror, while
 * clicks change it directly and reach the processor through the listener callbacks. Both routes
 * trigger those callbacks, so showingHeldNotes marks the copied notes, which must not be played
 * again.
 */
#include "gui/editor/Zorvan_Keyboard_Panel.h"

Zorvan_Keyboard_Panel::Zorvan_Keyboard_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                             juce::Component& editor,
                                             const KeyboardNoteMirror& processorNotes,
                                             Zorvan_XMod_Panel& xmodPanelToUse)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmodPanelToUse)
    , heldNotes(processorNotes)
    , keyboard(std::make_unique<TKJuce_Image_Keyboard>(shownState,
                                                       juce::KeyboardComponentBase::horizontalKeyboard))
{
    // The key pictures carry no labels and the keys no note names.
    keyboard->setColour(juce::MidiKeyboardComponent::textLabelColourId, juce::Colour(0x00ffffff));
    keyboard->setAvailableRange(lowestNote, highestNote);
    keyboard->setLowestVisibleKey(lowestNote);
    keyboard->setBlackNoteLengthProportion(0.55f);
    keyboard->setBlackNoteWidthProportion(0.6f);
    keyboard->setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colours::black);
    keyboard->setColour(juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colours::white);
    addAndMakeVisible(*keyboard);

    showHeldNotes();
    // The timer starts last, when the keyboard and its state are ready for the first tick.
    shownState.addListener(this);
    startTimerHz(30);
}

Zorvan_Keyboard_Panel::~Zorvan_Keyboard_Panel()
{
    stopTimer();
    shownState.removeListener(this);
    // The keyboard refers to shownState and so has to go while that still exists.
    keyboard.reset();
}

void Zorvan_Keyboard_Panel::resized()
{
    keyboard->setBounds(getLocalBounds());
}

void Zorvan_Keyboard_Panel::showHeldNotes()
{
    // The state calls its listeners from within noteOn() and noteOff(), so the flag covers the
    // whole loop and is restored on leaving.
    const juce::ScopedValueSetter<bool> fromProcessor(showingHeldNotes, true);
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        const auto held = heldNotes.getChannels(note);
        for (int channel = 1; channel <= 16; ++channel)
        {
            // Channels count from 1 and bits from 0: a mask of 5 means the note is held on
            // channels 1 and 3.
            const bool down = (held & (1u << (channel - 1))) != 0;
            if (down && !shownState.isNoteOn(channel, note))
                shownState.noteOn(channel, note, 1.0f);
            else if (!down && shownState.isNoteOn(channel, note))
                shownState.noteOff(channel, note, 0.0f);
        }
    }
}

void Zorvan_Keyboard_Panel::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                         float velocity)
{
    if (!showingHeldNotes)
        heldNotes.getState().noteOn(midiChannel, midiNoteNumber, velocity);
}

void Zorvan_Keyboard_Panel::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                          float velocity)
{
    if (!showingHeldNotes)
        heldNotes.getState().noteOff(midiChannel, midiNoteNumber, velocity);
}
