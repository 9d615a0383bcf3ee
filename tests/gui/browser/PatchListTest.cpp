#include "LibraryViewRig.h"
#include "gui/browser/PatchListboxRowComponent.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using libview::LibraryViewRig;

const std::vector<libview::TaggedPatch> patchListLibrary = {
    {"Apple", "Fruit"}, {"Banana", "Fruit"}, {"Cherry", "Fruit"}, {"Damson", "Fruit"}};

juce::String patchListOrder(const TKJuce_UPB_PatchList& list)
{
    return LibraryViewRig::rowsOf(list).joinIntoString("|");
}

struct PatchListView : LibraryViewRig
{
    PatchListView()
        : LibraryViewRig(patchListLibrary)
    {
        patches->sortPatches(1);
        patches->showMenu = [this](juce::PopupMenu&, juce::Component&, std::function<void(int)> done)
        {
            ++menusShown;
            menuDone = std::move(done);
        };
    }

    juce::String current() { return manager().getCurrentPatchName(); }

    pmtest::ScopedPatchListener loads{manager()};
    int menusShown = 0;
    std::function<void(int)> menuDone;
};

void patchListAnswer(LibraryViewRig& view, int button)
{
    const auto& alerts = view.host.alerts.getAlerts();
    ASSERT_FALSE(alerts.empty());
    auto* alert = alerts.back().get();
    alert->getButton(button).triggerClick();
    ASSERT_TRUE(test::pumpUntil(
        [&]
        { return std::none_of(alerts.begin(), alerts.end(), [&](auto& a) { return a.get() == alert; }); }));
}
} // namespace

TEST(PatchList, EveryClickLoadsOnceAndAClickOnTheSelectedPatchReloadsIt)
{
    PatchListView view;
    view.clickPatchRow(view.patchRow("Banana"));
    EXPECT_EQ(view.loads.count("changed"), 1u);
    EXPECT_EQ(view.current(), "Banana");

    view.clickPatchRow(view.patchRow("Banana"));
    EXPECT_EQ(view.loads.count("changed"), 2u);

    view.clickPatchRow(view.patchRow("Cherry"));
    EXPECT_EQ(view.loads.count("changed"), 3u);
    EXPECT_EQ(view.current(), "Cherry");

    // After a refill another patch sits at the last clicked row: clicking it loads it once.
    const auto rowOfCherry = view.patchRow("Cherry");
    view.cascade->setSearchText("a");
    ASSERT_EQ(patchListOrder(*view.patches), "Apple|Banana|Damson");
    view.clickPatchRow(rowOfCherry);
    EXPECT_EQ(view.loads.count("changed"), 4u);

    // A double click loads once and asks the browser to close.
    int closes = 0;
    view.patches->onDoubleClick = [&] { ++closes; };
    view.clickPatchRow(view.patchRow("Apple"));
    view.clickPatchRow(view.patchRow("Apple"), juce::ModifierKeys::leftButtonModifier, 2);
    EXPECT_EQ(view.loads.count("changed"), 5u);
    EXPECT_EQ(closes, 1);
}

TEST(PatchList, TheListFollowsTheDatabaseSelectionWithoutLoadingAgain)
{
    PatchListView view;
    view.database().selectPatch("Damson", true);
    LibraryViewRig::settle();
    EXPECT_EQ(view.loads.count("changed"), 1u);
    EXPECT_EQ(view.patches->getSelectedRow(0), view.patchRow("Damson"));
    view.patches->sortPatches(2);
    EXPECT_EQ(patchListOrder(*view.patches), "Damson|Cherry|Banana|Apple");
    EXPECT_EQ(view.patches->getSelectedRow(0), 0);
    EXPECT_EQ(view.loads.count("changed"), 1u);
}

TEST(PatchList, PreviousAndNextStopAtTheEndsAndRandomPicksAnother)
{
    PatchListView view;
    view.database().selectPatch("Apple", true);
    view.patches->selectPrevious(false);
    EXPECT_EQ(view.current(), "Apple");
    view.patches->selectNext(false);
    EXPECT_EQ(view.current(), "Banana");
    view.database().selectPatch("Damson", true);
    const auto before = view.loads.count("changed");
    view.patches->selectNext(false);
    EXPECT_EQ(view.current(), "Damson");
    EXPECT_EQ(view.loads.count("changed"), before);
    EXPECT_TRUE(view.patches->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(view.current(), "Cherry");

    // Random never picks the selected patch; with one patch it does nothing.
    for (int i = 0; i < 20; ++i)
    {
        const auto was = view.current();
        view.patches->selectRandomPatch();
        EXPECT_NE(view.current(), was);
    }
    view.cascade->setSearchText("Apple");
    view.database().selectPatch("Apple", true);
    const auto loadsBefore = view.loads.count("changed");
    view.patches->selectRandomPatch();
    EXPECT_EQ(view.loads.count("changed"), loadsBefore);
}

TEST(PatchList, FourSortOrders)
{
    LibraryViewRig view({{"pad 10", "C", {}, {}, {}, 0, -1},
                         {"Pad 2", "C", {}, {}, {}, 1, -1},
                         {"Bass", "C", {}, {}, {}, 0, 5},
                         {"Zap", "C", {}, {}, {}, 1, 0},
                         {"Arp", "C", {}, {}, {}, 0, -1}});
    auto& list = *view.patches;
    const std::pair<int, const char*> cases[] = {{1, "Arp|Bass|Pad 2|pad 10|Zap"},
                                                 {2, "Zap|pad 10|Pad 2|Bass|Arp"},
                                                 {3, "Pad 2|Zap|Arp|Bass|pad 10"},
                                                 {4, "Zap|Bass|Arp|Pad 2|pad 10"}};
    for (const auto& [id, order] : cases)
    {
        list.sortPatches(id);
        EXPECT_EQ(patchListOrder(list), order) << "sort " << id;
    }
    EXPECT_FALSE(list.getEntry(0).hasProperty(PatchIds::multidrag));
    EXPECT_EQ(list.getEntry(list.findRow("Bass"))[PatchIds::path].toString(),
              pmtest::PatchManagerRig::user().getChildFile("Bass.xml").getFullPathName());
    EXPECT_EQ(list.getEntry(list.findRow("Bass"))[PatchIds::alpha].toString(), "5");

    // A patch that stands in the filtered set twice (it carries a selected tag twice) is listed once.
    const auto bass = list.slotAt(list.findRow("Bass")), arp = list.slotAt(list.findRow("Arp"));
    list.setRowSlots({bass, arp, bass});
    EXPECT_EQ(patchListOrder(list), "Bass|Arp");
}

TEST(PatchList, ARightClickLoadsTheRowThenOpensTheMenuForIt)
{
    PatchListView view;
    view.clickPatchRow(view.patchRow("Apple"));
    ASSERT_EQ(view.loads.count("changed"), 1u);

    // On a row that is not selected: the patch is selected and loaded before the menu opens.
    view.clickPatchRow(view.patchRow("Cherry"), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(view.loads.count("changed"), 2u);
    EXPECT_EQ(view.current(), "Cherry");
    EXPECT_EQ(view.menusShown, 1);
    EXPECT_EQ(view.patches->getSelectedRow(0), view.patchRow("Cherry"));

    // "Show Patch File" shows the selected row's file through the platform's file services.
    test::FakeFileServices files;
    view.patches->showPatchFile();
    ASSERT_EQ(files.revealed.size(), 1u);
    EXPECT_EQ(files.revealed.front().getFileName(), "Cherry.xml");
    view.menuDone(0);
    EXPECT_EQ(view.patches->getSelectedRow(0), view.patchRow("Cherry"));

    // On the selected row the menu opens without loading again; so does a Ctrl-click, which loads as a
    // left click on the selected patch does.
    view.clickPatchRow(view.patchRow("Cherry"), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(view.loads.count("changed"), 2u);
    EXPECT_EQ(view.menusShown, 2);
    view.clickPatchRow(view.patchRow("Damson"), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                                   juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(view.current(), "Damson");
    EXPECT_EQ(view.loads.count("changed"), 3u);
    EXPECT_EQ(view.menusShown, 3);
}

namespace
{
// Right-clicks the row and runs the menu item as choosing it would; false when the item is greyed out.
bool patchListChoose(LibraryViewRig& view, const juce::String& name, int itemId)
{
    view.clickPatchRow(view.patchRow(name), juce::ModifierKeys::rightButtonModifier);
    for (juce::PopupMenu::MenuItemIterator items(view.patches->rowMenu); items.next();)
        if (items.getItem().itemID == itemId)
        {
            if (!items.getItem().isEnabled)
                return false;
            items.getItem().action();
            LibraryViewRig::settle();
            return true;
        }
    ADD_FAILURE() << "no item " << itemId;
    return false;
}
} // namespace

// "Init" is a protected collection's name, not a protected patch: its file is shown like any other.
TEST(PatchList, EveryPatchRowOffersShowPatchFileInitToo)
{
    LibraryViewRig view({{"Init", "Init"}, {"Apple", "Fruit"}});
    test::FakeFileServices files;
    for (const auto* name : {"Init", "Apple"})
        EXPECT_TRUE(patchListChoose(view, name, TKJuce_UPB_PatchList::showFileItemId)) << name;
    ASSERT_EQ(files.revealed.size(), 2u);
    EXPECT_EQ(files.revealed[0].getFileName(), "Init.xml");
    EXPECT_EQ(files.revealed[1].getFileName(), "Apple.xml");
}

// "Delete Patch" asks nothing: the trash keeps the file.
TEST(PatchList, DeletingTrashesAtOnceReportsFailuresAndForgetsTheTrashedCurrentFile)
{
    PatchListView view;
    test::TempFolder trash;
    bool trashWorks = false;
    view.database().moveFileToTrash = [&](const juce::File& f)
    { return trashWorks && f.moveFileTo(trash.get().getChildFile(f.getFileName())); };
    view.clickPatchRow(view.patchRow("Banana"));
    const auto banana = pmtest::PatchManagerRig::user().getChildFile("Banana.xml");
    ASSERT_EQ(juce::File(view.manager().currentPatchPath), banana);

    // A trash that fails is reported and the patch stays.
    ASSERT_TRUE(patchListChoose(view, "Banana", TKJuce_UPB_PatchList::deleteItemId));
    ASSERT_EQ(view.host.alerts.getAlerts().size(), 1u);
    EXPECT_EQ(view.host.alerts.getAlerts().back()->getTitle(), "WARNING");
    EXPECT_TRUE(view.host.alerts.getAlerts().back()->getMessage().contains("could not be deleted"));
    patchListAnswer(view, 0);
    EXPECT_TRUE(banana.existsAsFile());
    EXPECT_EQ(view.patchRow("Banana"), 1);
    EXPECT_EQ(juce::File(view.manager().currentPatchPath), banana);

    // Otherwise the file goes to the trash at once, without a question, and the manager no longer names
    // the trashed file as the current one.
    trashWorks = true;
    ASSERT_TRUE(patchListChoose(view, "Banana", TKJuce_UPB_PatchList::deleteItemId));
    EXPECT_TRUE(view.host.alerts.getAlerts().empty());
    EXPECT_FALSE(banana.exists());
    EXPECT_TRUE(trash.get().getChildFile("Banana.xml").existsAsFile());
    EXPECT_TRUE(view.manager().currentPatchPath.isEmpty());
    EXPECT_FALSE(view.database().containsPatchNamed(juce::ValueTree("x", {{PatchIds::name, "Banana"}})));
}

TEST(PatchList, ProgramChangeModeMarksRowsForADrag)
{
    PatchListView view;
    auto& list = *view.patches;
    list.programChangeMode = true;
    list.sortPatches(2);
    list.updateContent();
    auto rowComponent = [&](int row)
    { return dynamic_cast<PatchListboxRowComponent*>(list.getComponentForRowNumber(row)); };
    auto press = [&](int row, juce::ModifierKeys mods)
    {
        auto* c = rowComponent(row);
        ASSERT_NE(c, nullptr);
        c->mouseDown(test::mouseEventAt(*c, {5, 5}, mods));
    };
    auto marked = [&]
    {
        juce::StringArray names;
        for (int row = 0; row < list.getNumRows(); ++row)
            if (const auto e = list.getEntry(row); static_cast<bool>(e[PatchIds::multidrag]))
                names.add(e.getType().toString());
        return names.joinIntoString("|");
    };
    const auto ctrl =
        juce::ModifierKeys(juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
    const auto shift =
        juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);

    // Z - A order: Damson, Cherry, Banana, Apple.
    press(2, shift);
    EXPECT_EQ(marked(), "Damson|Cherry|Banana");
    press(1, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(marked(), "Damson|Cherry|Banana");
    press(3, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(marked(), "Apple");
    press(1, ctrl);
    press(3, ctrl);
    EXPECT_EQ(marked(), "Cherry");
    press(2, shift);
    EXPECT_EQ(marked(), "Cherry|Banana|Apple");

    const auto dragged = list.getMultidragPatches();
    ASSERT_EQ(dragged.getNumChildren(), 3);
    EXPECT_EQ(dragged.getChild(0).getType().toString(), "Apple");
    EXPECT_EQ(dragged.getChild(2).getType().toString(), "Cherry");
    EXPECT_EQ(view.loads.count("changed"), 0u);
    list.clearMultidrag();
    EXPECT_EQ(marked(), "");
}

namespace
{
// A row as a sort reads it.
struct SortedRow
{
    juce::String name;
    bool favourite;
    int alpha;
};

// The rows in the order of the sort id as comparing their texts gives it; names the natural order holds
// equal ("pad 1", "Pad 01") by their exact texts.
juce::String patchListTextOrder(std::vector<SortedRow> rows, int id)
{
    std::sort(rows.begin(), rows.end(),
              [id](const SortedRow& a, const SortedRow& b)
              {
                  if (id == 3 && a.favourite != b.favourite)
                      return a.favourite;
                  if (id == 4 && (a.alpha >= 0) != (b.alpha >= 0))
                      return a.alpha >= 0;
                  if (id == 4 && a.alpha != b.alpha)
                      return a.alpha < b.alpha;
                  const auto natural = a.name.toLowerCase().compareNatural(b.name.toLowerCase());
                  if (natural != 0)
                      return id == 2 ? natural > 0 : natural < 0;
                  return std::strcmp(a.name.toRawUTF8(), b.name.toRawUTF8()) < 0;
              });
    juce::StringArray names;
    for (const auto& row : rows)
        names.add(row.name);
    return names.joinIntoString("|");
}
} // namespace

// Every order of the list, after a first fill, after a refill of fewer rows (a few, whose rows are compared,
// or many, laid out along the index's name order), after names saved since (whose ranks the index puts
// between those it ranked whole), is the one comparing the texts gives, also where names differ only in
// case, spaces or leading zeros.
TEST(PatchList, SortsAsComparingTheTextsWould)
{
    juce::Random random(90);
    const char* stems[] = {"Pad", "pad", "PAD", "Bass", "bass ", "Lead", "lead  ", "Arp", "Zap", "Pad 0"};
    std::vector<libview::TaggedPatch> library;
    juce::StringArray names;
    for (int i = 0; i < 60; ++i)
    {
        const auto number = random.nextInt(3) == 0 ? juce::String(random.nextInt(40)).paddedLeft('0', 3)
                                                   : juce::String(random.nextInt(120));
        const auto name = juce::String(stems[random.nextInt(juce::numElementsInArray(stems))]) +
                          (random.nextBool() ? " " : "") + number;
        if (names.contains(name, true))
            continue;
        names.add(name);
        libview::TaggedPatch patch{name, i % 20 == 3 ? "Few" : (random.nextBool() ? "One" : "Two")};
        patch.favourite = random.nextInt(2);
        patch.alpha = random.nextInt(3) == 0 ? random.nextInt(4) : -1;
        library.push_back(patch);
    }
    LibraryViewRig view({library.begin(), library.begin() + 40});
    const auto expectTextOrder = [&](const juce::String& what)
    {
        auto& list = *view.patches;
        for (int id = 1; id <= 4; ++id)
        {
            list.sortPatches(id);
            juce::StringArray rows;
            std::vector<SortedRow> listed;
            for (int row = 0; row < list.getNumRows(); ++row)
            {
                const auto entry = list.getEntry(row);
                rows.add(entry.getType().toString());
                listed.push_back({entry.getType().toString(), static_cast<bool>(entry["favourite"]),
                                  entry.hasProperty("alpha") ? static_cast<int>(entry["alpha"]) : -1});
            }
            EXPECT_EQ(rows.joinIntoString("|"), patchListTextOrder(listed, id)) << what << ", sort " << id;
        }
    };
    expectTextOrder("whole library");
    view.click(*view.collections, "One");
    expectTextOrder("one collection");
    view.click(*view.collections, "Few");
    expectTextOrder("a few patches");
    view.click(*view.collections, "<ALL>");

    // Saved since the read: ranked between the others.
    for (auto it = library.begin() + 40; it != library.end(); ++it)
        libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), *it);
    for (auto it = library.begin() + 40; it != library.end(); ++it)
        view.database().addSavedPatchFile(pmtest::PatchManagerRig::user().getChildFile(it->name + ".xml"));
    view.build();
    EXPECT_EQ(view.patches->getNumRows(), static_cast<int>(library.size()));
    expectTextOrder("with patches saved since");
}

// The patch list is a view of the library: it lists every patch that passes, and makes as entries only the
// rows something asks for, those shown first of all.
TEST(PatchList, ListsEveryPatchAndMakesOnlyTheRowsAskedFor)
{
    std::vector<libview::TaggedPatch> library;
    for (int i = 0; i < 120; ++i)
        library.push_back({"Patch " + juce::String(i), i % 2 == 0 ? "Even" : "Odd"});
    LibraryViewRig view(library);
    auto& list = *view.patches;
    list.sortPatches(1);
    EXPECT_EQ(list.getNumRows(), 120);
    list.updateContent();
    const auto shown = list.listTree.getNumChildren();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 30) << "a screen of rows, not the library";
    EXPECT_EQ(list.getEntry(0).getType().toString(), "Patch 0");
    EXPECT_EQ(list.getEntry(119).getType().toString(), "Patch 119");
    EXPECT_EQ(list.getEntry(119)[PatchIds::path].toString(),
              pmtest::PatchManagerRig::user().getChildFile("Patch 119.xml").getFullPathName());

    view.click(*view.collections, "Odd");
    EXPECT_EQ(list.getNumRows(), 60);
    EXPECT_EQ(list.getEntry(59).getType().toString(), "Patch 119");
    EXPECT_LT(list.listTree.getNumChildren(), 30);
}
