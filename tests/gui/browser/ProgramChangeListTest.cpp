/*
 * Drives the program-change list directly, handing it made-up drag details and reading the outcome
 * from the patch manager's slot tree. A drop onto a free slot writes at once. A drop onto a filled
 * one opens an alert as long as the overwrite state is true, and the tree changes only once a
 * button is pressed. Tests therefore set up slots with fill(), call one of the drop methods, press
 * a button through answer() and then compare patch, path and slot type. The drag source has to
 * live until the answer, and row components are fetched after updateContent().
 */
#include "LibraryViewRig.h"
#include "ShownMenu.h"

#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UPB_ProgramChangeList.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/ProgramChangeSender.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

namespace
{
using SourceDetails = juce::DragAndDropTarget::SourceDetails;

// The program-change column over the library view of five patches, on the patch manager's real slot tree.
class ProgramChangeListTest : public ::testing::Test
{
protected:
    ProgramChangeListTest()
        : view({{"Echo", "Pads"},
                {"Alpha", "Pads"},
                {"Delta", "Pads"},
                {"Bravo", "Pads"},
                {"Charlie", "Pads"}})
    {
        list = std::make_unique<TKJuce_UPB_ProgramChangeList>(slots(), view.host.alerts, view.manager());
        view.host.addAndMakeVisible(*list);
        // A ListBox has components only for rows on show, so the height must leave room for the
        // rows fetched by number below, the furthest being row 8.
        list->setBounds(800, 0, 190, 560);
    }

    juce::ValueTree& slots() { return view.manager().progChangeSlots; }
    // Indices are zero-based while the slot types count from one, so slotPatch(2) reads the child
    // of type Slot3.
    juce::String slotPatch(int index) { return slots().getChild(index)[PatchIds::assigned_patch].toString(); }
    juce::String slotPath(int index) { return slots().getChild(index)[PatchIds::path].toString(); }
    juce::ValueTree& overwrite() { return view.manager().progChangeOverwriteState; }

    // A patch-list row showing that patch, as the drag source of a drop.
    std::unique_ptr<PatchListboxRowComponent> patchRow(const juce::String& name)
    {
        return std::make_unique<PatchListboxRowComponent>(*view.patches, view.patchRow(name));
    }

    // The position stays at its default because the target slot is passed to the list as a
    // separate argument.
    static SourceDetails drop(const juce::String& description, juce::Component* source)
    {
        return SourceDetails(description, source, {});
    }

    // Writes straight into the tree, past the list, so no question can come up. The path is
    // invented and only serves to be compared later.
    void fill(int index, const juce::String& name)
    {
        slots().getChild(index).setProperty(PatchIds::assigned_patch, name, nullptr);
        slots().getChild(index).setProperty(PatchIds::path, "/p/" + name + ".xml", nullptr);
    }

    // Gives the newest alert, or null when none is open. The alert stays owned by the host, so the
    // pointer must not be used after answer().
    TKJuce_UPB_Alert* openAlert()
    {
        const auto& alerts = view.host.alerts.getAlerts();
        return alerts.empty() ? nullptr : alerts.back().get();
    }

    // triggerClick() delivers the click through the message queue, so the helper pumps until the
    // alert has gone; checking sooner would read the slots before the answer took effect. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void answer(int button)
    {
        auto* alert = openAlert();
        ASSERT_NE(alert, nullptr);
        alert->getButton(button).triggerClick();
        ASSERT_TRUE(test::pumpUntil([&] { return view.host.alerts.getAlerts().empty(); }));
    }

    libview::LibraryViewRig view;
    std::unique_ptr<TKJuce_UPB_ProgramChangeList> list;
};

TEST_F(ProgramChangeListTest, FreshSlotsAreEmptyAndAPatchDropsOntoAnEmptySlotWithoutAQuestion)
{
    EXPECT_EQ(list->getNumRows(), 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_FALSE(list->isSlotAssigned(i)) << i;
    EXPECT_EQ(slots().getChild(127).getType().toString(), "Slot128");

    auto source = patchRow("Delta");
    list->assignToSlot(drop("ProgramChange", source.get()), 4);
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(slotPatch(4), "Delta");
    EXPECT_TRUE(slotPath(4).endsWith("Delta.xml")) << slotPath(4);
}

TEST_F(ProgramChangeListTest, ADropOnAFilledSlotAsksAndEachAnswerDoesWhatItSays)
{
    // Button 0 overwrites and keeps asking, 2 cancels, and 1 overwrites and stops the asking.
    // Button 1 comes last so that the state is still false for the drop after the loop.
    const struct
    {
        int button;
        const char* expectedPatch;
        bool askAfterwards;
    } cases[] = {{0, "Delta", true}, {2, "Old", true}, {1, "Delta", false}};

    for (const auto& c : cases)
    {
        // Both slot and state are reset per case, since the previous answer may have left Delta in
        // the slot.
        fill(2, "Old");
        overwrite().setProperty(LibrarySettingsIds::state, true, nullptr);
        auto source = patchRow("Delta");
        list->assignToSlot(drop("ProgramChange", source.get()), 2);

        auto* alert = openAlert();
        ASSERT_NE(alert, nullptr) << c.button;
        EXPECT_EQ(alert->getTitle(), "WARNING");
        EXPECT_TRUE(alert->getMessage().contains("Press OK & Hide to to not show this message again."));
        EXPECT_EQ(slotPatch(2), "Old") << "nothing is written before the answer";
        answer(c.button);
        EXPECT_EQ(slotPatch(2), c.expectedPatch) << c.button;
        EXPECT_EQ(static_cast<bool>(overwrite()[LibrarySettingsIds::state]), c.askAfterwards) << c.button;
    }

    // Hidden: the next drop onto a filled slot writes at once.
    auto source = patchRow("Alpha");
    list->assignToSlot(drop("ProgramChange", source.get()), 2);
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(slotPatch(2), "Alpha");
}

TEST_F(ProgramChangeListTest, AnswerAfterTheDraggedRowIsGoneWritesNothing)
{
    fill(2, "Old");
    auto source = patchRow("Delta");
    list->assignToSlot(drop("ProgramChange", source.get()), 2);
    // SourceDetails refers to its component weakly, so the row can be destroyed while the question
    // is open. Even the overwrite button must then leave Old in place.
    source.reset();
    answer(0);
    EXPECT_EQ(slotPatch(2), "Old");
}

TEST_F(ProgramChangeListTest, FiveMarkedPatchesOnSlot126FillTheLastThreeInNameOrder)
{
    // All five patches are marked, in a library that was deliberately listed out of name order.
    for (int row = 0; row < view.patches->getNumRows(); ++row)
        view.patches->getEntry(row).setProperty(PatchIds::multidrag, true, nullptr);
    auto source = patchRow("Echo");

    // Positions past the last slot count as filled, so the question comes; "Cancel" changes nothing.
    list->assignToMultipleSlots(drop("ProgramChangeMulti", source.get()), 125);
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_TRUE(
        openAlert()->getMessage().endsWith("Press Overwrite and Hide to to not show this message again."));
    answer(2);
    EXPECT_FALSE(list->isSlotAssigned(125));
    // Cancelling must keep the marks, as the second drop below relies on them.
    EXPECT_EQ(view.patches->countMultidragPatches(), 5);

    list->assignToMultipleSlots(drop("ProgramChangeMulti", source.get()), 125);
    answer(0);
    // Five patches from index 125 would need 125 to 129, but the last index is 127. Alpha, Bravo
    // and Charlie fit; Delta and Echo are dropped, and no children are added for them.
    EXPECT_EQ(slotPatch(125), "Alpha");
    EXPECT_EQ(slotPatch(126), "Bravo");
    EXPECT_EQ(slotPatch(127), "Charlie");
    EXPECT_EQ(slotPatch(124), "Empty");
    EXPECT_EQ(slots().getNumChildren(), 128);
    EXPECT_EQ(view.patches->countMultidragPatches(), 0) << "the marks are cleared";
}

TEST_F(ProgramChangeListTest, MovingSlot3To9AndOntoItself)
{
    fill(2, "Delta");
    list->updateContent();
    auto* slot3 = dynamic_cast<ProgramChangeListRowComponent*>(list->getComponentForRowNumber(2));
    ASSERT_NE(slot3, nullptr);

    list->reorderSlots(drop("Reorder", slot3), 8);
    EXPECT_EQ(openAlert(), nullptr) << "Slot9 was empty";
    EXPECT_EQ(slotPatch(8), "Delta");
    EXPECT_EQ(slotPath(8), "/p/Delta.xml");
    EXPECT_FALSE(list->isSlotAssigned(2));
    // Only patch and path move. The type belongs to the position, so child 2 is still Slot3 and
    // child 8 still Slot9.
    EXPECT_EQ(slots().getChild(2).getType().toString(), "Slot3");
    EXPECT_EQ(slots().getChild(8).getType().toString(), "Slot9");

    // Onto itself: asked, and whatever the answer the slot keeps its patch.
    list->updateContent();
    auto* slot9 = dynamic_cast<ProgramChangeListRowComponent*>(list->getComponentForRowNumber(8));
    ASSERT_NE(slot9, nullptr);
    // Button 1 is last, so the state checked after the loop is the one it left behind.
    for (const int button : {0, 2, 1})
    {
        overwrite().setProperty(LibrarySettingsIds::state, true, nullptr);
        list->reorderSlots(drop("Reorder", slot9), 8);
        ASSERT_NE(openAlert(), nullptr);
        EXPECT_TRUE(openAlert()->getMessage().endsWith("when this plugin is reopened."));
        answer(button);
        EXPECT_EQ(slotPatch(8), "Delta") << button;
    }
    EXPECT_FALSE(static_cast<bool>(overwrite()[LibrarySettingsIds::state])) << "Hide was pressed last";
}

TEST_F(ProgramChangeListTest, APatchNamedEmptyFillsItsSlotAndClearFreesOneSlotOnly)
{
    // An unassigned slot also reads "Empty", so the name alone cannot tell whether a slot is
    // taken.
    fill(0, "Empty");
    fill(1, "Bravo");
    EXPECT_TRUE(list->isSlotAssigned(0)) << "a patch called Empty is a patch";

    list->updateContent();
    auto* row = dynamic_cast<ProgramChangeListRowComponent*>(list->getComponentForRowNumber(1));
    ASSERT_NE(row, nullptr);
    test::ShownMenu shown;
    // Watching has to start before the mouse press that opens the menu. The row stays highlighted
    // while the menu is open and loses that once an item is chosen.
    shown.watch(row->rowMenu);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    row->mouseDown(test::mouseEventAt(*row, {3.0f, 3.0f}, mods));
    EXPECT_TRUE(row->highlighted);
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.texts(), juce::StringArray{"Clear"});
    EXPECT_EQ(shown.look, &view.host.look) << "the browser's look";
    EXPECT_TRUE(shown.openedAtTheMouse());
    EXPECT_EQ(shown.options->getStandardItemHeight(), 30);
    shown.choose("Clear");
    EXPECT_FALSE(row->highlighted);
    EXPECT_FALSE(list->isSlotAssigned(1));
    EXPECT_TRUE(list->isSlotAssigned(0));
    EXPECT_EQ(slots().getChild(1).getType().toString(), "Slot2");
}

TEST_F(ProgramChangeListTest, RowsFollowTheFontScale)
{
    browserFontScale = 1.2f;
    list->refresh();
    test::pumpPostedMessages();
    // Both heights fit a base of 35: 35 * 1.2 is 42, and 35 * 1.1 is 38.5, which must come out as
    // 38.
    EXPECT_EQ(list->getRowHeight(), 42);
    browserFontScale = 1.1f;
    list->refresh();
    test::pumpPostedMessages();
    EXPECT_EQ(list->getRowHeight(), 38);
}

// The audio thread sends program changes without pause while the list clears and refills slots (each
// clear removes the child and inserts a new one). Run under ThreadSanitizer to check the hand-over.
TEST_F(ProgramChangeListTest, ProgramChangesWhileSlotsAreClearedAndFilled)
{
    pmtest::ProgramChangeSender sender(view.manager(), 4);
    const juce::StringArray names{"Alpha", "Bravo", "Charlie"};
    auto source = patchRow("Alpha");
    for (int edit = 0; edit < 200; ++edit)
    {
        if (edit % 2 == 0)
            list->assignToSlot(drop("ProgramChange", source.get()), edit % 4);
        else
            list->clearSlot(edit % 4);
        test::pumpMessages(1);
    }
    // The sender is stopped first, so no further program change arrives while the remaining
    // messages run and the results are read.
    sender.stop();
    test::pumpPostedMessages();

    EXPECT_EQ(slots().getNumChildren(), 128);
    // An empty name is accepted as well, for the case that no patch has been loaded by then.
    const auto current = view.manager().getCurrentPatchName();
    EXPECT_TRUE(current.isEmpty() || names.contains(current)) << current;
}
} // namespace
