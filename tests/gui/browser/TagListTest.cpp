/*
 * Tests the browser's tag lists both alone and inside a library view. A selection runs from the
 * list's rows to the selected flags in listTree and on to the names stored in the GUI state, and
 * the tests look at each of these stages. Row 0 is the catch-all "<ALL>", so the first real tag is
 * row 1. Menu tests open no window: prepareRowMenu fills rowMenu for one row, and the helpers find
 * an item there by its ID and run its action. Renames and exports end in callbacks, where the
 * tests record what arrives.
 */
#include "LibraryViewRig.h"
#include "gui/browser/TextBar.h"

#include <gtest/gtest.h>

namespace
{
using libview::LibraryViewRig;

// A tag list alone, in a parent drawn in the browser's look.
struct LoneTagList
{
    // The state key is the same for every type, so tests read "typLBState" even from a list built
    // as "Col_VT".
    explicit LoneTagList(const char* type = "Type_VT")
        : list(type, guiState, "typLBState", nullptr, nullptr, &host.alerts)
    {
        host.addAndMakeVisible(list);
        list.setBounds(0, 0, 200, 500);
        // Needed for the command-click tests, as a list with single selection would drop the first
        // row when the second is chosen.
        list.setMultipleSelectionEnabled(true);
    }

    // One flag per row in the order shown, with the catch-all row first: {true, false, false,
    // false} means that only "<ALL>" is selected.
    std::vector<bool> flags() const
    {
        std::vector<bool> out;
        for (const auto& entry : list.listTree)
            out.push_back(static_cast<bool>(entry[PatchIds::selected]));
        return out;
    }

    // The order of these members matters. The list is given the alerts and the state when it is
    // built, so both must exist before it and outlive it.
    test::AlertHost host;
    std::shared_ptr<juce::ValueTree> guiState = std::make_shared<juce::ValueTree>("GUIProperties");
    TKJuce_UPB_List list;
};

// Runs the action of a menu item as choosing it would.
void tagListChoose(juce::PopupMenu& menu, int id)
{
    // Looks at the top level of the menu only. A failed ASSERT or the FAIL below ends this helper
    // but not the test that called it.
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (items.getItem().itemID == id)
        {
            ASSERT_TRUE(items.getItem().isEnabled);
            items.getItem().action();
            return;
        }
    FAIL() << "no item " << id;
}

// False stands for a disabled item and for one that is not in the menu at all.
bool tagListItemEnabled(juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
        if (items.getItem().itemID == id)
            return items.getItem().isEnabled;
    return false;
}
} // namespace

TEST(TagList, SetTagsSortsNaturallyAfterAllAndLeavesOutInit)
{
    LoneTagList t;
    // Sorting ignores case and compares numbers by value, which puts "Pad 2" before "pad 10".
    // Order 2 turns the tags round while "<ALL>" keeps its place and its selection.
    t.list.setTags({"pad 10", "Init", "Pad 2", "bass"});
    EXPECT_EQ(LibraryViewRig::rowsOf(t.list).joinIntoString("|"), "<ALL>|bass|Pad 2|pad 10");
    t.list.sortTags(2);
    EXPECT_EQ(LibraryViewRig::rowsOf(t.list).joinIntoString("|"), "<ALL>|pad 10|Pad 2|bass");
    EXPECT_EQ(t.flags(), (std::vector<bool>{true, false, false, false}));

    LoneTagList collections("Col_VT");
    collections.list.setTags({"Zed", "Alpha"});
    // In a list of collections "Init" added by addTag does appear, and sorting keeps it right
    // after "<ALL>" although "Alpha" comes before it in the alphabet.
    collections.list.addTag("Init");
    collections.list.sortTags(0);
    EXPECT_EQ(LibraryViewRig::rowsOf(collections.list).joinIntoString("|"), "<ALL>|Init|Alpha|Zed");
}

TEST(TagList, SelectionByClicksSetsTheFlagsAndAnEmptySelectionBecomesAll)
{
    LoneTagList t;
    t.list.setTags({"A", "B", "C"});
    LibraryViewRig::settle();
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::commandModifier);

    // A plain click on row 1 moves the selection from "<ALL>" to "A", and a command-click on row 3
    // adds "C".
    t.list.selectRowsBasedOnModifierKeys(1, {}, false);
    EXPECT_EQ(t.flags(), (std::vector<bool>{false, true, false, false}));
    t.list.selectRowsBasedOnModifierKeys(3, ctrl, false);
    EXPECT_EQ(t.flags(), (std::vector<bool>{false, true, false, true}));
    // The state keeps the names of the tags and not their rows, so a selection can be found again
    // after the rows have moved.
    EXPECT_EQ((*t.guiState)["typLBState"].getArray()->size(), 2);
    EXPECT_EQ((*t.guiState)["typLBState"][0].toString(), "A");
    EXPECT_EQ((*t.guiState)["typLBState"][1].toString(), "C");

    // Ctrl-click on both selected rows leaves nothing selected: "ALL" comes back at once.
    t.list.selectRowsBasedOnModifierKeys(1, ctrl, false);
    t.list.selectRowsBasedOnModifierKeys(3, ctrl, false);
    // The calls above only change the selection. The callback that follows a real click is made by
    // hand here.
    t.list.listBoxItemClicked(3, test::mouseEventAt(t.list, {5, 5}, ctrl));
    EXPECT_EQ(LibraryViewRig::selectedOf(t.list).joinIntoString("|"), "<ALL>");
    EXPECT_EQ(t.flags(), (std::vector<bool>{true, false, false, false}));
}

TEST(TagList, StoredSelectionFindsTagsByNameAndAcceptsRowNumbers)
{
    LoneTagList t;
    t.list.setTags({"A", "B", "C"});
    const auto stored = juce::var(juce::Array<juce::var>{"C", "gone", 0});
    // Text is looked up as a tag name: "C" is the third tag and, with "<ALL>" before it, stands in
    // row 3. A number is taken as a row and must lie within 0 to 3 here, so 7 gives -1 just as an
    // unknown name does.
    EXPECT_EQ(t.list.findStoredRow("C"), 3);
    EXPECT_EQ(t.list.findStoredRow("gone"), -1);
    EXPECT_EQ(t.list.findStoredRow(0), 0);
    EXPECT_EQ(t.list.findStoredRow(7), -1);

    // A real tag reading "ALL" is not the catch-all row.
    t.list.setTags({"ALL", "B"});
    EXPECT_EQ(LibraryViewRig::rowsOf(t.list).joinIntoString("|"), "<ALL>|ALL|B");
    EXPECT_EQ(t.list.findTagRow("ALL"), 1);
    t.list.selectTag(1, true);
    EXPECT_EQ((*t.guiState)["typLBState"][0].toString(), "ALL");
    juce::ignoreUnused(stored);
}

TEST(TagList, AStoredSelectionRestoredBeforeLayoutIsInViewOnceLaidOut)
{
    // Row 0 shows that the list is not scrolled without need, row 25 that it is scrolled when the
    // row lies further down. Thirty tags and "<ALL>" make 31 rows.
    for (const auto stored : {0, 25})
    {
        LoneTagList t;
        juce::StringArray tags;
        for (int i = 1; i <= 30; ++i)
            tags.add("Tag " + juce::String(i));
        t.list.setTags(tags);
        // With no height there is no view to scroll while the selection is restored, so the
        // position has to be settled when the bounds are set afterwards.
        t.list.setBounds(0, 0, 0, 0);
        t.list.selectStoredRows(juce::Array<juce::var>{stored});
        t.list.setBounds(0, 0, 200, 300);
        const auto& viewport = *t.list.getViewport();
        const auto top = viewport.getViewPositionY();
        const auto rowHeight = t.list.getRowHeight();
        // The whole row must be visible: for row 25 the view may start no lower than 25 row
        // heights and must reach at least to 26.
        EXPECT_LE(top, stored * rowHeight) << stored;
        EXPECT_GE(top + viewport.getMaximumVisibleHeight(), (stored + 1) * rowHeight) << stored;
    }
}

TEST(TagList, ArrowKeysAreConsumedAtTheOuterColumns)
{
    LoneTagList t;
    t.list.columnPosition = -1;
    // A key reported as unhandled would be offered to the parent component, so the arrow is
    // consumed even where the list has no column to move to. A letter is left for others.
    EXPECT_TRUE(t.list.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_FALSE(t.list.keyPressed(juce::KeyPress('a')));
}

TEST(TagList, RenameActsOnTheRowTheMenuWasOpenedOnAndNeverOnInit)
{
    LibraryViewRig view({{"One", "Init"}, {"Two", "Keys"}, {"Three", "Pads"}});
    auto& list = *view.collections;
    std::vector<std::pair<juce::String, juce::String>> renames;
    // The callback receives the new name first and the old one second, and the pairs compared
    // below keep that order.
    list.onRename = [&](juce::Identifier newName, juce::Identifier oldName)
    { renames.emplace_back(newName.toString(), oldName.toString()); };
    // Replaces the display of the menu, so that no window opens while the test works with rowMenu
    // directly.
    list.showMenu = [](juce::PopupMenu&, juce::Component&, std::function<void(int)>) {};

    // "Init" and "Pads" selected; the menu opened on "Pads".
    view.click(list, "Init");
    view.click(list, "Pads", true);
    ASSERT_TRUE(list.prepareRowMenu(list.getEntry(list.findTagRow("Pads"))));
    EXPECT_TRUE(tagListItemEnabled(list.rowMenu, TKJuce_UPB_List::renameItemId));
    tagListChoose(list.rowMenu, TKJuce_UPB_List::renameItemId);
    LibraryViewRig::settle();
    auto& alert = *view.host.alerts.getAlerts().back();
    EXPECT_EQ(alert.getTitle(), "RENAME COLLECTION");
    ASSERT_NE(alert.getTextEditor(), nullptr);
    // The editor starts with "Pads" although "Init" is selected too and stands higher in the list,
    // which shows that the row of the menu decides and not the selection.
    EXPECT_EQ(alert.getTextEditor()->getText(), "Pads");
    alert.getTextEditor()->setText("Soft Pads");
    alert.getButton(0).triggerClick();
    // triggerClick only posts the click, so messages have to be pumped until the alert is gone.
    // Only then is the callback's result looked at.
    ASSERT_TRUE(test::pumpUntil([&] { return view.host.alerts.getAlerts().empty(); }));
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0], std::make_pair(juce::String("Soft Pads"), juce::String("Pads")));

    // On "Init" the item is disabled, and renaming it directly does nothing.
    ASSERT_TRUE(list.prepareRowMenu(list.getEntry(list.findTagRow("Init"))));
    EXPECT_FALSE(tagListItemEnabled(list.rowMenu, TKJuce_UPB_List::renameItemId));
    list.renameCollection("Init", "Other");
    EXPECT_EQ(renames.size(), 1u);
}

// Another collection's name is passed on (the two collections merge, see the browser's rename).
TEST(TagList, RenameRefusesEmptyAndReservedNamesAndPassesOtherNamesOn)
{
    LibraryViewRig view({{"One", "Init"}, {"Two", "Keys"}, {"Three", "Pads"}});
    auto& list = *view.collections;
    int renames = 0;
    list.onRename = [&](juce::Identifier, juce::Identifier) { ++renames; };

    // Blanks alone count as empty, and the reserved names are refused. "Keys" and "keys" both
    // pass, as does the collection's own name "Pads".
    const struct
    {
        const char* newName;
        bool accepted;
    } cases[] = {{"", false},    {"   ", false}, {"ALL", false}, {"NO TAG", false}, {"Init", false},
                 {"Keys", true}, {"Pads", true}, {"keys", true}, {"New", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.newName);
        renames = 0;
        list.renameCollection("Pads", c.newName);
        LibraryViewRig::settle();
        EXPECT_EQ(renames, c.accepted ? 1 : 0);
        // A reference to the host's live list, so the wait below sees the alert disappear.
        const auto& alerts = view.host.alerts.getAlerts();
        EXPECT_EQ(alerts.empty(), c.accepted);
        if (!alerts.empty())
        {
            EXPECT_EQ(alerts.back()->getTitle(), "WARNING");
            // The warning has to be closed before the next case, or an accepted name after it
            // would seem to have raised one.
            alerts.back()->getButton(0).triggerClick();
            ASSERT_TRUE(test::pumpUntil([&] { return alerts.empty(); }));
        }
    }
}

TEST(TagList, ExportNamesTheCollectionTheMenuWasOpenedOn)
{
    LibraryViewRig view({{"Two", "Keys"}, {"Three", "Pads"}});
    auto& list = *view.collections;
    juce::StringArray exported;
    list.onExport = [&](juce::String name) { exported.add(name); };
    // "Keys" is selected but the menu is opened on "Pads", so an export that followed the
    // selection would name the wrong collection.
    view.click(list, "Keys");
    ASSERT_TRUE(list.prepareRowMenu(list.getEntry(list.findTagRow("Pads"))));
    tagListChoose(list.rowMenu, TKJuce_UPB_List::exportItemId);
    EXPECT_EQ(exported.joinIntoString("|"), "Pads");
    // The catch-all row is no collection, so no menu is prepared for it.
    EXPECT_FALSE(list.prepareRowMenu(list.getEntry(0)));
}
