#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The browser's row and option menus. A menu opens at the mouse in the look of the component it belongs
// to, with items itemHeight pixels high whatever the editor's size: the component only lends its look and
// closes the menu when it goes, it does not scale the menu (JUCE scales a menu only for a target
// component, which would also place it over that component).
class BrowserPopupMenu : public juce::PopupMenu
{
public:
    BrowserPopupMenu();

    using Presenter =
        std::function<void(BrowserPopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)>)>;

    // Ticks the items numbered tickedItem (when it is above 0) and unticks the other numbered ones, takes
    // the look of target (the default look without one) and shows the menu at the mouse without waiting,
    // with the standard item height int(itemHeight).
    // chosen gets the chosen item's id, 0 when the menu is dismissed; items with an action run it too.
    void showMenu(std::function<void(int)> chosen, juce::Component* target);

    // The look given at the last showMenu; null before the first.
    juce::LookAndFeel* getMenuLook() const { return menuLook.get(); }

    float itemHeight = 30.0f;
    int tickedItem = 0;

    // How the prepared menu reaches the screen; tests substitute their own to see what would be shown.
    Presenter present;

private:
    void tickChoice();

    juce::WeakReference<juce::LookAndFeel> menuLook;
};
