/*
 * Answers colour and button picture requests from the one stored skin. The skin is read at each
 * call, so a change shows the next time a caller asks, and colours fetched earlier stay as they
 * were. Names come from SkinImages and pictures from the shared archive.
 */
#include "gui/foundation/StyleSheet2.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/SkinImages.h"

void StyleSheet2::setSkin(Skin newSkin)
{
    skin = newSkin;
}

// A skin outside 0 to 2 is never stored by the editor; it reads as the default orange skin.
juce::Colour StyleSheet2::getSkinColour1()
{
    switch (skin)
    {
    case white:
        return colourD;
    case blackGold:
        return colourA;
    case orange:
    default:
        return juce::Colour(0xffc9c9c9);
    }
}

juce::Colour StyleSheet2::getSkinColour2()
{
    switch (skin)
    {
    case white:
        return juce::Colour(0xff5a5a59);
    case blackGold:
        return colourA;
    case orange:
    default:
        return juce::Colour(0xffc9c9c9);
    }
}

juce::Colour StyleSheet2::getSkinColour3()
{
    // Black and gold shares this colour with orange, so a test for white is enough, and an unknown
    // skin lands on the orange side by itself.
    return skin == white ? colourE : colourB;
}

juce::Colour StyleSheet2::getSkinColour4()
{
    return skin == white ? juce::Colour(0xff9c76f5) : juce::Colour(0xff69d88c);
}

juce::Colour StyleSheet2::getSkinColour5()
{
    switch (skin)
    {
    case white:
        // Darkening by 0.4 divides each channel by 1.4, so 255 becomes about 182, a light grey.
        return juce::Colours::white.darker(0.4f);
    case blackGold:
        return colourA;
    case orange:
    default:
        return colourC;
    }
}

juce::String StyleSheet2::getButtonUpImageName() const
{
    return SkinImages::buttonUp(static_cast<int>(skin));
}

juce::String StyleSheet2::getButtonDownImageName() const
{
    return SkinImages::buttonDown(static_cast<int>(skin));
}

juce::Image StyleSheet2::getButtonUpImage() const
{
    // An unknown skin has an empty name and gets a null image without the archive being asked.
    const auto name = getButtonUpImageName();
    return name.isEmpty() ? juce::Image() : DataArchive::shared().getImage(name);
}

juce::Image StyleSheet2::getButtonDownImage() const
{
    const auto name = getButtonDownImageName();
    return name.isEmpty() ? juce::Image() : DataArchive::shared().getImage(name);
}
