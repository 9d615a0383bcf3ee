#include "gui/editor/Zorvan_Keyboard_Panel.h"

Zorvan_Keyboard_Panel::Zorvan_Keyboard_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                             juce::Component& editor, juce::MidiKeyboardState& keyboardState)
    : Zorvan_GUI_Base(parametersToUse, editor)
    , keyboard(std::make_unique<TKJuce_Image_Keyboard>(keyboardState,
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
}

Zorvan_Keyboard_Panel::~Zorvan_Keyboard_Panel()
{
    keyboard.reset();
}

void Zorvan_Keyboard_Panel::resized()
{
    keyboard->setBounds(getLocalBounds());
}
