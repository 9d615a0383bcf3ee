#include "gui/browser/BrowserPopupMenu.h"

BrowserPopupMenu::BrowserPopupMenu()
{
    present = [](BrowserPopupMenu& menu, const juce::PopupMenu::Options& options,
                 std::function<void(int)> chosen) { menu.showMenuAsync(options, std::move(chosen)); };
}

void BrowserPopupMenu::tickChoice()
{
    // Separators carry no number, so a menu of separators only is left as it is.
    if (tickedItem <= 0)
        return;
    for (juce::PopupMenu::MenuItemIterator it(*this, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.isTicked = item.itemID == tickedItem;
}

void BrowserPopupMenu::showMenu(std::function<void(int)> chosen, juce::Component* target)
{
    tickChoice();
    // Component::getLookAndFeel already climbs to the nearest parent with a look, else the default one.
    auto& look = target != nullptr ? target->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    menuLook = &look;
    setLookAndFeel(&look);

    // The browser look's menu font shrinks to fit the items. The deletion check closes the menu with the
    // component whose actions its items run.
    auto options =
        juce::PopupMenu::Options().withMousePosition().withStandardItemHeight(static_cast<int>(itemHeight));
    if (target != nullptr)
        options = options.withDeletionCheck(*target);
    if (present != nullptr)
        present(*this, options,
                [chosen = std::move(chosen)](int id)
                {
                    if (chosen != nullptr)
                        chosen(id);
                });
}
