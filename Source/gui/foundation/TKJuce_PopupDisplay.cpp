#include "gui/foundation/TKJuce_PopupDisplay.h"

TKJuce_PopupDisplay::TKJuce_PopupDisplay() = default;

TKJuce_PopupDisplay::~TKJuce_PopupDisplay() = default;

bool TKJuce_PopupDisplay::opensMenu(const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCommandDown();
}

void TKJuce_PopupDisplay::showPopup(std::function<void(int)> result)
{
    // A menu window is a desktop window of its own: without a look it would take the framework's default and
    // show none of the skin's menu colours, which live in the editor's look. It takes the look this display
    // resolves through its parents, as a combo box's menu does; its sub-menus inherit it.
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition().withStandardItemHeight((int)itemHeight),
                       [result = std::move(result)](int chosen)
                       {
                           if (result)
                               result(chosen);
                       });
}
