/*
 * Checks how a tag list is filled and sorted, and how clicks, arrow keys and refills change its
 * selection. The fixture fills the list from a small library, and its click helper repeats the two
 * calls a real mouse click leads to. Selection lives in two places, the list box's selected rows
 * and a "selected" property on each tag, and the helpers read each one separately so that tests
 * can check both. Some corrections wait for the next update, which the tests run by hand instead
 * of pumping messages.
 */
#include "TestHelpers.h"
#include "gui/browser/TKJuce_UPB_EditList.h"
#include "gui/foundation/FakeMouse.h"

#include <gtest/gtest.h>

namespace
{
// A tag edit list on its own, filled from a small library of types.
struct EditListFixture
{
    explicit EditListFixture(bool multi)
    {
        // The list box settings and the list's own flag are set from one value, so the two cannot
        // disagree about the selection mode.
        list.setMultipleSelectionEnabled(multi);
        list.setClickingTogglesRowSelection(multi);
        list.multiSelect = multi;
        list.setBounds(0, 0, 200, 600);
        juce::ValueTree library("MD_LIB");
        const juce::StringArray names{"Bass", "Lead", "Pad", "Keys",  "Pluck", "Brass",
                                      "Arp",  "Sfx",  "Fx",  "Drone", "Organ", "Choir"};
        for (int i = 0; i < names.size(); ++i)
        {
            // Every third name goes under "types4", namely Bass, Keys, Arp and Drone; the other
            // eight go under "types0".
            juce::ValueTree entry("Patch");
            // A type under a higher number with lower ones empty still counts.
            entry.setProperty(juce::Identifier("types" + juce::String(i % 3 == 0 ? 4 : 0)), names[i],
                              nullptr);
            library.appendChild(entry, nullptr);
        }
        list.populateFromLibrary(library, "types", true);
        // Deliver what the filling left pending, so each test starts from a settled list.
        list.deliverPendingUpdate();
    }

    void click(const juce::String& tag, bool ctrl = false)
    {
        // "NO TAG" has the fixed row 0; other rows are looked up by name, because sorting decides
        // where they are.
        const auto row = tag == TKJuce_UPB_EditList::noTagName ? 0 : list.findTagRow(tag);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_GE(row, 0) << tag;
        const auto mods = ctrl ? juce::ModifierKeys(juce::ModifierKeys::commandModifier |
                                                    juce::ModifierKeys::leftButtonModifier)
                               : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        // The selection changes first and the click handler runs second, the order in which a list
        // box handles a click. The handler therefore sees the new selection and can correct it.
        list.selectRowsBasedOnModifierKeys(row, mods, false);
        list.listBoxItemClicked(row, test::mouseEventAt(list, {5.0f, 5.0f}, mods));
    }

    // Names come in the order of the tags, not in the order of the clicks.
    juce::StringArray flagged() const
    {
        juce::StringArray names;
        for (const auto& tag : list.tags)
            if (static_cast<bool>(tag["selected"]))
                names.add(tag.getType().toString());
        return names;
    }

    juce::StringArray selectedRows() const
    {
        juce::StringArray names;
        // The set holds row numbers in ascending order, so Organ clicked before Keys is still
        // reported as Keys, Organ.
        const auto rows = list.getSelectedRows();
        for (int i = 0; i < rows.size(); ++i)
            names.add(list.getRowText(rows[i]));
        return names;
    }

    TKJuce_UPB_EditList list{"Edit_Type_VT", nullptr};
};
} // namespace

TEST(TagEditList, FillsFromTheLibraryWithNoTagFirstAndSortsStably)
{
    EditListFixture f(true);
    EXPECT_EQ(f.list.getRowText(0), "NO TAG");
    // Twelve library names plus "NO TAG" make 13 rows, with Sfx last in row 12.
    EXPECT_EQ(f.list.getNumRows(), 13);
    EXPECT_EQ(f.list.getRowText(1), "Arp");
    EXPECT_EQ(f.list.getRowText(12), "Sfx");

    // Texts equal but for case keep the order they had: the sort is stable.
    for (const auto* order : {"Pad2,pad2", "pad2,Pad2"})
    {
        const auto names = juce::StringArray::fromTokens(order, ",", {});
        for (const auto& n : names)
            f.list.tags.appendChild(juce::ValueTree(n), nullptr);
        f.list.sortTags();
        const auto at = f.list.findTagRow(names[0]);
        EXPECT_EQ(f.list.getRowText(at + 1), names[1]) << order;
        // Taken out again so that the second round starts from the same 13 entries.
        for (const auto& n : names)
            f.list.tags.removeChild(f.list.tags.getChildWithName(n), nullptr);
    }
}

TEST(TagEditList, NoTagAndTagsExcludeEachOtherAndTenIsTheLimit)
{
    EditListFixture f(true);
    f.click("Bass");
    EXPECT_EQ(f.selectedRows(), juce::StringArray{"Bass"});
    f.click("Lead");
    EXPECT_EQ(f.flagged(), (juce::StringArray{"Bass", "Lead"}));

    // This also clears Bass and Lead. Otherwise the clicks on them in the loop below would toggle
    // them off.
    f.click(TKJuce_UPB_EditList::noTagName);
    EXPECT_EQ(f.selectedRows(), juce::StringArray{"NO TAG"});
    EXPECT_EQ(f.flagged(), juce::StringArray{"NO TAG"});

    // Eleven chosen one by one: the eleventh has no lasting effect.
    for (const auto* tag :
         {"Arp", "Bass", "Brass", "Choir", "Drone", "Fx", "Keys", "Lead", "Organ", "Pad", "Pluck"})
        f.click(tag);
    // Arp replaces "NO TAG" as the first choice and Pad is the tenth, so Pluck is the one dropped.
    EXPECT_EQ(f.list.getNumSelectedRows(), 10);
    EXPECT_FALSE(f.flagged().contains("Pluck"));
    EXPECT_FALSE(f.flagged().contains("NO TAG"));
    EXPECT_EQ(f.flagged().size(), 10);
}

TEST(TagEditList, CtrlClickOnTheLastTagFallsBackToNoTag)
{
    EditListFixture f(true);
    f.click("Pad");
    // With ctrl the fallback happens within the click itself; no update is delivered in between.
    f.click("Pad", true);
    EXPECT_EQ(f.selectedRows(), juce::StringArray{"NO TAG"});

    // A plain click deselects too; the next update selects "NO TAG".
    f.click("Pad");
    f.click("Pad");
    EXPECT_EQ(f.list.getNumSelectedRows(), 0);
    f.list.deliverPendingUpdate();
    // Calling the handler directly makes it run at least once with nothing selected, whether or
    // not an update was still pending.
    f.list.handleAsyncUpdate();
    EXPECT_EQ(f.selectedRows(), juce::StringArray{"NO TAG"});
}

TEST(TagEditList, ArrowKeysStayInsideTheList)
{
    EditListFixture f(false);
    f.list.selectRow(0);
    // True means the key was used, even though the row does not move. At the edges this keeps the
    // key from being passed on.
    EXPECT_TRUE(f.list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(f.list.getLastRowSelected(), 0);
    f.list.selectRow(f.list.getNumRows() - 1);
    EXPECT_TRUE(f.list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(f.list.getLastRowSelected(), f.list.getNumRows() - 1);
    EXPECT_TRUE(f.list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(f.list.getLastRowSelected(), f.list.getNumRows() - 2);
    // A key the list does not use returns false, so it remains available to others.
    EXPECT_FALSE(f.list.keyPressed(juce::KeyPress(juce::KeyPress::homeKey)));
}

TEST(TagEditList, ARefillRestoresTheSelectionByName)
{
    EditListFixture f(true);
    f.click("Organ");
    f.click("Keys");
    // A new tag sorts before both: rows move, names stay.
    juce::ValueTree library("MD_LIB");
    for (const auto* name : {"Keys", "Organ", "Accordion", "Zither"})
    {
        juce::ValueTree entry("Patch");
        entry.setProperty("types0", name, nullptr);
        library.appendChild(entry, nullptr);
    }
    // Before the refill Keys is row 7 and Organ row 9. Accordion now sorts ahead of them, so
    // remembered row numbers would select the wrong tags.
    f.list.populateFromLibrary(library, "types", true);
    // Restored before the update is delivered, because an update that finds nothing selected
    // chooses "NO TAG".
    f.list.restoreSelection();
    f.list.deliverPendingUpdate();
    EXPECT_EQ(f.selectedRows(), (juce::StringArray{"Keys", "Organ"}));
}
