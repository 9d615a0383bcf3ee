#pragma once

#include "gui/foundation/TKJuce_PopupDisplay.h"

#include <functional>

// The reverb preset number, 1 to 5: a click moves to the next preset (after 5 comes 1), the right button or
// Ctrl offers the named presets in a menu.
class TKJuce_ReverbPresetDisplay : public TKJuce_PopupDisplay
{
public:
    TKJuce_ReverbPresetDisplay();
    ~TKJuce_ReverbPresetDisplay() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The preset after the present one, without telling anyone.
    void nextPreset();
    // What a menu choice does: an item ID above 0 is the preset's number.
    void applyMenuChoice(int itemID);

    // Called after every change the user makes.
    std::function<void()> onPresetChange;

private:
    double nextPresetValue() const;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_ReverbPresetDisplay)
};
