#pragma once

#include <juce_graphics/juce_graphics.h>

// How large the patch browser and its alerts draw their text: 1.0 to 1.5 from the "upbFontSize" setting.
// Each editor holds its own, so two open editors of the process never change each other's text.
class BrowserFontScale
{
public:
    static constexpr float sintonyHeight = 29.0f;
    static constexpr float oswaldHeight = 39.0f;

    float get() const { return scale; }
    void set(float newScale) { scale = newScale; }
    // The setting stores the index of the chosen size: 1 + 0.1 x index.
    void setFromSettingIndex(int index) { set(1.0f + 0.1f * static_cast<float>(index)); }

    juce::Font getSintonyFont() const;
    juce::Font getOswaldFont() const;

private:
    float scale = 1.0f;
};
