#include "gui/foundation/TKJuce_PopupDisplay.h"

TKJuce_PopupDisplay::TKJuce_PopupDisplay() = default;

TKJuce_PopupDisplay::~TKJuce_PopupDisplay() = default;

bool TKJuce_PopupDisplay::opensMenu(const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCommandDown();
}

void TKJuce_PopupDisplay::showPopup(std::function<void(int)> result)
{
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition().withStandardItemHeight((int)itemHeight),
                       [result = std::move(result)](int chosen)
                       {
                           if (result)
                               result(chosen);
                       });
}
