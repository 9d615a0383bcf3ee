#include "LibraryViewRig.h"
#include "gui/browser/PatchListboxRowComponent.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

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
    LibraryViewRig view({});
    auto& list = *view.patches;
    const struct
    {
        const char* name;
        int favourite;
        int alpha;
    } rows[] = {{"pad 10", 0, -1}, {"Pad 2", 1, -1}, {"Bass", 0, 5}, {"Zap", 1, 0}, {"Arp", 0, -1}};
    for (const auto& r : rows)
        list.addPatch(r.name, "/nowhere/" + juce::String(r.name), r.favourite, r.alpha);
    list.addPatch("Bass", "/elsewhere", 1, -1);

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
    EXPECT_EQ(list.listTree.getChildWithName("Bass")[PatchIds::path].toString(), "/nowhere/Bass");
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
        for (const auto& e : list.listTree)
            if (static_cast<bool>(e[PatchIds::multidrag]))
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
// The orders as a comparison of the rows' texts would give them: the same unstable sort over the same
// sequence, comparing the lower-cased names naturally.
juce::String patchListTextSorted(const juce::ValueTree& listTree, int sortId)
{
    struct Key
    {
        juce::String lower;
        bool favourite, hasAlpha;
        int alpha;
    };
    std::vector<juce::String> names;
    std::vector<Key> keys;
    for (const auto& row : listTree)
    {
        names.push_back(row.getType().toString());
        keys.push_back({names.back().toLowerCase(), static_cast<bool>(row[PatchIds::favourite]),
                        row.hasProperty(PatchIds::alpha),
                        row.hasProperty(PatchIds::alpha) ? static_cast<int>(row[PatchIds::alpha]) : 0});
    }
    const auto byName = [&](size_t a, size_t b) { return keys[a].lower.compareNatural(keys[b].lower); };
    const auto compare = [&](size_t a, size_t b)
    {
        const auto &x = keys[a], &y = keys[b];
        switch (sortId)
        {
        case 1:
            return byName(a, b);
        case 2:
            return byName(b, a);
        case 3:
            return x.favourite == y.favourite ? byName(a, b) : (x.favourite ? -1 : 1);
        default:
            if (x.hasAlpha != y.hasAlpha)
                return x.hasAlpha ? -1 : 1;
            if (x.hasAlpha && x.alpha != y.alpha)
                return x.alpha < y.alpha ? -1 : 1;
            return byName(a, b);
        }
    };
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    juce::StringArray sorted;
    for (const auto index : order)
        sorted.add(names[index]);
    return sorted.joinIntoString("|");
}
} // namespace

// The list ranks the names it has sorted once and sorts a refill of them by rank: every order, after a first
// sort, after a refill of fewer rows and after a name it has not ranked yet, is the one comparing the texts
// gives, also where names differ only in case, spaces or leading zeros.
TEST(PatchList, SortsByRankAsComparingTheTextsWould)
{
    LibraryViewRig view({});
    auto& list = *view.patches;
    juce::Random random(90);
    const char* stems[] = {"Pad", "pad", "PAD", "Bass", "bass ", "Lead", "lead  ", "Arp", "Zap", "", "Pad 0"};
    juce::StringArray names;
    for (int i = 0; i < 400; ++i)
    {
        const auto number = random.nextInt(3) == 0 ? juce::String(random.nextInt(40)).paddedLeft('0', 3)
                                                   : juce::String(random.nextInt(120));
        names.addIfNotAlreadyThere(juce::String(stems[random.nextInt(juce::numElementsInArray(stems))]) +
                                   (random.nextBool() ? " " : "") + number);
    }
    const auto fill = [&](int every)
    {
        list.listTree.removeAllChildren(nullptr);
        juce::Random flags(7);
        for (int i = 0; i < names.size(); i += every)
            list.appendPatchRow(names[i], "/nowhere/" + juce::String(i), flags.nextInt(2),
                                flags.nextInt(3) == 0 ? flags.nextInt(4) : -1);
    };

    for (const int every : {1, 3, 1})
        for (int id = 1; id <= 4; ++id)
        {
            fill(every);
            const auto expected = patchListTextSorted(list.listTree, id);
            list.sortPatches(id);
            EXPECT_EQ(patchListOrder(list), expected) << "sort " << id << ", every " << every;
        }

    fill(2);
    list.appendPatchRow("pad 0007", "/nowhere/new", 1, 2);
    const auto expected = patchListTextSorted(list.listTree, 4);
    list.sortPatches(4);
    EXPECT_EQ(patchListOrder(list), expected);
}

namespace
{
// Every row of the list with what it carries, in order.
juce::String patchListRowsInFull(const TKJuce_UPB_PatchList& list)
{
    juce::StringArray rows;
    for (const auto& row : list.listTree)
        rows.add(row.getType().toString() + "," + row[PatchIds::path].toString() + "," +
                 row[PatchIds::favourite].toString() + "," +
                 (row.hasProperty(PatchIds::alpha) ? row[PatchIds::alpha].toString() : "-"));
    return rows.joinIntoString("|");
}
} // namespace

// A refill of names the library's last read knows is laid out from that read's identifiers and ranks: in
// every order it lists the same rows with the same marks as adding each patch and sorting, keeping the first
// of a name met twice and leaving out empty names; a name the read does not know fills the old way.
TEST(PatchList, ARefillOfTheReadsNamesListsAsAddingEachAndSortingDoes)
{
    LibraryViewRig view({});
    auto& list = *view.patches;
    auto& database = view.database();
    juce::Random random(41);
    const char* stems[] = {"Pad", "pad", "Bass", "bass ", "Lead", "Arp", "Zap", "Pad 0"};
    std::vector<TKJuce_UPB_PatchList::RowSource> patches;
    TKJuce_UPB_MDL_Manager::ScanResult read;
    for (int i = 0; i < 300; ++i)
    {
        const auto name = i % 97 == 5 ? juce::String()
                                      : juce::String(stems[random.nextInt(juce::numElementsInArray(stems))]) +
                                            " " + juce::String(random.nextInt(150));
        patches.push_back({name, "/nowhere/" + juce::String(i), random.nextInt(2),
                           random.nextInt(3) == 0 ? random.nextInt(4) : -1});
        read.entries.add(juce::ValueTree(PatchIds::Patch, {{PatchIds::name, name}}));
    }
    TKJuce_UPB_MDL_Manager::prepareLookups(read);
    auto unknown = patches;
    unknown.push_back({"Not Read", "/nowhere/new", 1, 2});

    for (const auto* rows : {&patches, &unknown})
        for (int id = 0; id <= 4; ++id)
        {
            list.sortId = id;
            database.readNameIds.reset();
            database.readNameRanks.reset();
            list.fillPatchRows(*rows);
            const auto expected = patchListRowsInFull(list);

            database.readNameIds = read.lookups->nameIds;
            database.readNameRanks = read.lookups->nameRanks;
            list.fillPatchRows(*rows);
            EXPECT_EQ(patchListRowsInFull(list), expected) << "sort " << id << ", " << rows->size();
        }
    EXPECT_GT(list.listTree.getNumChildren(), 200);
}
