#pragma once

#include "gui/foundation/TKJuce_PopupDisplay.h"

// Shows one text of a list for a whole-number value, with a chevron up while there is a previous text and a
// chevron down while there is a next one. A click in the lower half moves to the next text, in the upper
// half to the previous one; the right button or Ctrl offers the whole list in a menu.
class TKJuce_ChoiceDisplay : public TKJuce_PopupDisplay
{
public:
    TKJuce_ChoiceDisplay(juce::StringArray shownTexts, juce::StringArray menuTexts);
    ~TKJuce_ChoiceDisplay() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    float getFontHeight() override;

    // What a menu choice does: an item ID above 0 selects the text ID - 1.
    void applyMenuChoice(int itemID);

    // Which chevrons the last paint drew.
    bool showsUpChevron() const noexcept { return upChevron; }
    bool showsDownChevron() const noexcept { return downChevron; }

    const juce::StringArray shownTexts;
    const juce::StringArray menuTexts;

private:
    bool upChevron = false;
    bool downChevron = false;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_ChoiceDisplay)
};
