#include "ShownMenu.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Numbered items 1 to 3 with a separator, and a submenu holding another 2 and a 4.
BrowserPopupMenu menuWithSubmenu()
{
    BrowserPopupMenu menu;
    menu.addItem(1, "One");
    menu.addItem(2, "Two", true, true);
    menu.addSeparator();
    juce::PopupMenu more;
    more.addItem(2, "Two Again");
    more.addItem(4, "Four", true, true);
    menu.addSubMenu("More", more);
    menu.addItem(3, "Three");
    return menu;
}
} // namespace

TEST(BrowserPopupMenu, TicksEveryItemOfTheChosenIdInSubmenusTooAndUnticksTheOtherNumberedOnes)
{
    struct Case
    {
        int tickedItem;
        juce::StringArray ticked;
    };
    const Case cases[] = {
        {2, {"Two", "Two Again"}},
        {4, {"Four"}},
        {9, {}},
        {0, {"Two", "Four"}}, // none chosen: the menu's own ticks stay
    };
    for (const auto& c : cases)
    {
        auto menu = menuWithSubmenu();
        test::ShownMenu shown;
        shown.watch(menu);
        menu.tickedItem = c.tickedItem;
        menu.showMenu({}, nullptr);
        ASSERT_EQ(shown.count, 1);
        EXPECT_EQ(shown.ticked(), c.ticked) << c.tickedItem;
    }
}

TEST(BrowserPopupMenu, OpensAtTheMouseInTheTargetsLookWithTheStandardItemHeightAndPassesTheChoiceOn)
{
    TKJuce_UPB_LookAndFeel look;
    juce::Component parent;
    auto target = std::make_unique<juce::Component>();
    parent.setLookAndFeel(&look);
    parent.addAndMakeVisible(*target);

    BrowserPopupMenu menu;
    menu.addItem(7, "Seven");
    EXPECT_FLOAT_EQ(menu.itemHeight, 30.0f);
    EXPECT_EQ(menu.tickedItem, 0);
    menu.itemHeight = 37.9f;
    test::ShownMenu shown;
    shown.watch(menu);
    int chosen = -1;
    menu.showMenu([&chosen](int id) { chosen = id; }, target.get());
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.look, &look) << "the nearest parent's look";
    EXPECT_TRUE(shown.openedAtTheMouse());
    EXPECT_EQ(shown.options->getStandardItemHeight(), 37);
    shown.choose("Seven");
    EXPECT_EQ(chosen, 7);

    // However the editor scales the target (593 and 1778 pixels wide of 2607 among them), the items are
    // int(itemHeight) pixels high: the target is no target component, which JUCE would scale the menu by.
    for (const float scale : {0.2f, 593.0f / 2607.0f, 0.5f, 1778.0f / 2607.0f, 2.0f})
    {
        parent.setTransform(juce::AffineTransform::scale(scale));
        menu.showMenu({}, target.get());
        EXPECT_EQ(shown.options->getStandardItemHeight(), 37) << scale;
        EXPECT_EQ(shown.options->getTargetComponent(), nullptr) << scale;
        EXPECT_TRUE(shown.openedAtTheMouse()) << scale;
    }

    // The menu goes with its component; without one: the default look, and no answer function is needed.
    target.reset();
    EXPECT_TRUE(shown.options->hasWatchedComponentBeenDeleted());
    menu.showMenu({}, nullptr);
    EXPECT_EQ(shown.look, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_FALSE(shown.options->hasWatchedComponentBeenDeleted());
    shown.chosen(0);
    parent.setLookAndFeel(nullptr);
}
