#include "gui/foundation/TKJuce_Image_Keyboard.h"

namespace
{
void drawImageKeyboardKey(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
                          float extraHeight)
{
    // One pixel is left at the key's left edge for the line between keys.
    g.drawImage(picture, (int)(area.getX() + 1.0f), (int)area.getY(), (int)(area.getWidth() - 1.0f),
                (int)(area.getHeight() + extraHeight), 0, 0, picture.getWidth(), picture.getHeight());
}
} // namespace

TKJuce_Image_Keyboard::TKJuce_Image_Keyboard(juce::MidiKeyboardState& keyboardState,
                                             Orientation keyboardOrientation, const DataArchive& archive)
    : juce::MidiKeyboardComponent(keyboardState, keyboardOrientation)
    , whiteKeyUp(archive.getImage("Keyboard/ZR3-whitekey-up.png"))
    , whiteKeyDown(archive.getImage("Keyboard/ZR3-whitekey-dwn.png"))
    , blackKeyUp(archive.getImage("Keyboard/Blackkey-up.png"))
    , blackKeyDown(archive.getImage("Keyboard/Blackkey-dwn.png"))
{
    setColour(textLabelColourId, juce::Colours::black);
    setBlackNoteWidthProportion(0.8f);
    setScrollButtonsVisible(false);
}

TKJuce_Image_Keyboard::~TKJuce_Image_Keyboard() = default;

void TKJuce_Image_Keyboard::resized()
{
    // The key width follows the width alone; there are no scroll buttons to lay out.
    const int width = getWidth() / visibleWhiteKeys;
    if (width == 0)
        return;
    setKeyWidth((float)width);
}

void TKJuce_Image_Keyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                          bool isDown, bool, juce::Colour, juce::Colour)
{
    g.setColour(juce::Colours::black);
    g.fillRect(area);
    drawImageKeyboardKey(g, isDown ? whiteKeyDown : whiteKeyUp, area, 0.0f);

    // The last key closes the keyboard with a line of its own.
    if (midiNoteNumber == getRangeEnd())
    {
        g.setColour(juce::Colours::black);
        g.fillRect(area.getRight() - 1.0f, area.getY(), 2.0f, area.getHeight());
    }
}

void TKJuce_Image_Keyboard::drawBlackNote(int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                          bool, juce::Colour)
{
    drawImageKeyboardKey(g, isDown ? blackKeyDown : blackKeyUp, area, (float)blackKeyOverhang);
}
