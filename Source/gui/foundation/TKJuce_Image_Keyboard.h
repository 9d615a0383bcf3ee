#pragma once

#include "gui/foundation/DataArchive.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The on-screen keyboard drawn from key pictures. It always shows 22 white keys across its width; a black
// key's picture reaches 50 pixels below the key's area, over the white keys. Playing, highlighting and the
// notes sent to the keyboard state are the framework keyboard's own.
class TKJuce_Image_Keyboard : public juce::MidiKeyboardComponent
{
public:
    static constexpr int visibleWhiteKeys = 22;
    static constexpr int blackKeyOverhang = 50;

    TKJuce_Image_Keyboard(juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation,
                          const DataArchive& archive = DataArchive::shared());
    ~TKJuce_Image_Keyboard() override;

    void resized() override;
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour noteFillColour) override;

    const juce::Image whiteKeyUp;
    const juce::Image whiteKeyDown;
    const juce::Image blackKeyUp;
    const juce::Image blackKeyDown;

private:
    JUCE_DECLARE_NON_COPYABLE(TKJuce_Image_Keyboard)
};
