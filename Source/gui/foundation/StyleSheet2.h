#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour rules of one skin, mixed into the skinned look-and-feels and held by every panel. The five
// stored colours are the same in every instance; the getters pick from them by the stored skin.
class StyleSheet2
{
public:
    // Fixed underlying type: a number outside the three skins (from a damaged settings file) must stay a
    // valid value that each user maps to its default.
    enum Skin : int
    {
        white = 0,
        blackGold = 1,
        orange = 2
    };

    StyleSheet2() = default;
    StyleSheet2(const StyleSheet2&) = default;
    StyleSheet2& operator=(const StyleSheet2&) = default;
    virtual ~StyleSheet2() = default;

    virtual void setSkin(Skin newSkin);
    virtual juce::Colour getSkinColour1();
    virtual juce::Colour getSkinColour2();
    virtual juce::Colour getSkinColour3();
    virtual juce::Colour getSkinColour4();
    virtual juce::Colour getSkinColour5();

    Skin getSkin() const { return skin; }

    // The preset-bar style buttons of the current skin; a null image for a skin outside 0 to 2.
    juce::String getButtonUpImageName() const;
    juce::String getButtonDownImageName() const;
    // The same pictures from the resource archive.
    juce::Image getButtonUpImage() const;
    juce::Image getButtonDownImage() const;

    juce::Colour colourA{0xff998a46};
    juce::Colour colourB{0xff14c92e};
    juce::Colour colourC{0xffea4936};
    juce::Colour colourD{0xff000000};
    juce::Colour colourE{0xff7843fa};

protected:
    Skin skin = white;
};
