/*
 * Sets the menu colours shared by the skins once at construction, then overwrites the label,
 * button and menu highlight colours whenever a valid skin is applied.
 */
#include "gui/editor/Zorvan_EditorLookAndFeel.h"

Zorvan_EditorLookAndFeel::Zorvan_EditorLookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff1f201f));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xffffffff));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffffffff));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xffffffff));
}

void Zorvan_EditorLookAndFeel::applySkin(int skin)
{
    struct SkinColours
    {
        juce::uint32 label, buttonText, menuHighlight;
    };
    // One row per skin, in the order of the fields above and as opaque ARGB: skin 2 gives red
    // labels and the same orange, 0xfffe5000, for button text and menu highlight.
    static constexpr SkinColours bySkin[] = {{0xffb8d7db, 0xffd1d1cc, 0xff808080},
                                             {0xffff0000, 0xff998a46, 0xff7a6f39},
                                             {0xffff0000, 0xfffe5000, 0xfffe5000}};
    if (skin < 0 || skin > 2)
        return;
    const auto& skinColours = bySkin[skin];
    setColour(juce::Label::textColourId, juce::Colour(skinColours.label));
    setColour(juce::TextButton::textColourOffId, juce::Colour(skinColours.buttonText));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(skinColours.menuHighlight));
}
