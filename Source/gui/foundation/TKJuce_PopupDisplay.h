#pragma once

#include "gui/foundation/TKJuce_Display.h"

#include <functional>

// A display that also offers a menu; only its variants are created.
class TKJuce_PopupDisplay : public TKJuce_Display
{
public:
    TKJuce_PopupDisplay();
    ~TKJuce_PopupDisplay() override;

    // Shows the menu at the mouse without waiting, drawn in the display's look-and-feel (the editor's inside
    // the editor); the chosen item's ID (0 when dismissed) goes to result.
    virtual void showPopup(std::function<void(int)> result);

    // The press that opens the menu: the right button or Ctrl.
    static bool opensMenu(const juce::MouseEvent& e);

    juce::PopupMenu menu;
    float itemHeight = 30.0f;

private:
    JUCE_DECLARE_NON_COPYABLE(TKJuce_PopupDisplay)
};
