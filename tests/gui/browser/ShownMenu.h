#pragma once

#include "gui/browser/BrowserPopupMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace test
{
// Takes the place of the screen for one browser menu: keeps what the menu would show, how and where, and
// lets the test answer as the user would.
struct ShownMenu
{
    void watch(BrowserPopupMenu& menu)
    {
        menu.present = [this](BrowserPopupMenu& shownMenu, const juce::PopupMenu::Options& shownOptions,
                              std::function<void(int)> answer)
        {
            ++count;
            items = shownMenu;
            options = shownOptions;
            look = shownMenu.getMenuLook();
            chosen = std::move(answer);
        };
    }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it(items, true); it.next();)
            result.add(it.getItem().text);
        return result;
    }

    // The texts of the ticked items.
    juce::StringArray ticked() const
    {
        juce::StringArray result;
        for (juce::PopupMenu::MenuItemIterator it(items, true); it.next();)
            if (it.getItem().isTicked)
                result.add(it.getItem().text);
        return result;
    }

    // Picks the item with that text as the menu window does: its action runs, then the answer goes out.
    void choose(const juce::String& text)
    {
        int id = 0;
        for (juce::PopupMenu::MenuItemIterator it(items, true); it.next();)
            if (it.getItem().text == text)
            {
                id = it.getItem().itemID;
                if (it.getItem().action != nullptr)
                    it.getItem().action();
            }
        if (chosen != nullptr)
            chosen(id);
    }

    // Opened at the mouse position, not over the bounds of a component.
    bool openedAtTheMouse() const
    {
        return options.has_value() &&
               options->getTargetScreenArea() ==
                   juce::Rectangle<int>().withPosition(juce::Desktop::getMousePosition());
    }

    int count = 0;
    juce::PopupMenu items;
    std::optional<juce::PopupMenu::Options> options;
    juce::LookAndFeel* look = nullptr;
    std::function<void(int)> chosen;
};
} // namespace test
