#include "SaveFormRig.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/SharedLibraryRig.h"
#include "patches/LibraryTagTally.h"
#include "patches/PatchTestHelpers.h"

#include <map>
#include <utility>

using saveform::SaveFormRig;

namespace
{
const std::vector<libview::TaggedPatch> saveFollowLibrary{
    {"Lead 1", "Leads", "Lead", "Mono,Bright", "Warm"},
    {"Lead 2", "Leads", "Lead", "Mono", "Cold"},
    {"Keys 1", "Keys", "Keys", "Poly,Bright", "Warm,Soft"},
    {"Keys 2", "Keys", "Pad", "Poly", "Soft"},
    {"FX 1", "Effects", "FX", "Noise", "Harsh"},
    {"Solo", "Lonely", "Unique", "Rare", "Odd"},
};

// Everything the browser shows of the library: each column's rows with their flags and the list box's
// selection, the patches each filtered set holds (how often a click sequence put one in shows nowhere), the
// patch list's rows in order with the selected one, the save form's tag lists and the suggestions in their
// order.
juce::String saveFollowPicture(TKJuce_UniversalPatchBrowser& browser, bool rowsInAnyOrder = false)
{
    juce::StringArray lines;
    auto& library = browser.getLibrary();
    for (auto* list :
         {&library.collectionList, &library.categoryList, &library.typesList, &library.timbresList})
    {
        list->deliverPendingUpdate();
        juce::StringArray rows;
        for (const auto& row : list->listTree)
            rows.add(row.getType().toString() + (static_cast<bool>(row["selected"]) ? "*" : ""));
        juce::StringArray shown;
        for (int i = 0; i < list->getSelectedRows().size(); ++i)
            shown.add(juce::String(list->getSelectedRows()[i]));
        lines.add(list->listTree.getType().toString() + ": " + rows.joinIntoString("|") + " shown " +
                  shown.joinIntoString(","));
    }
    auto& cascade = library.cascade;
    const auto& index = LibraryIndexKeeper::of(library.patchManager).index();
    for (const auto* set :
         {&cascade.collectionFilter, &cascade.categoryFilter, &cascade.typeFilter, &cascade.timbreFilter})
    {
        juce::StringArray names;
        for (const auto slot : *set)
        {
            const auto collection = index.tagOf(slot, LibraryIndex::Column::collection);
            names.addIfNotAlreadyThere(index.nameOf(slot) + "@" +
                                       (collection != LibraryIndex::noTag ? index.tagText(collection) : ""));
        }
        names.sort(false);
        lines.add("set: " + names.joinIntoString("|"));
    }
    juce::StringArray patches;
    for (int r = 0; r < library.patchList.getNumRows(); ++r)
    {
        const auto row = library.patchList.getEntry(r);
        patches.add(row.getType().toString() + " " + row["path"].toString() + " " +
                    row["favourite"].toString() + " " + row.getProperty("alpha", -1).toString());
    }
    // A mark leaves its row where it stands until the list is sorted again.
    if (rowsInAnyOrder)
        patches.sort(false);
    else
        patches.add("selected " + juce::String(library.patchList.getSelectedRow()));
    lines.add("patches: " + patches.joinIntoString("|"));

    auto& form = browser.getSaveForm();
    for (auto* list : {&form.collectionList, &form.categoryList, &form.typesList, &form.timbresList})
    {
        list->deliverPendingUpdate();
        juce::StringArray rows;
        for (int row = 0; row < list->getNumRows(); ++row)
            rows.add(list->getRowText(row) + (list->isRowSelected(row) ? "*" : ""));
        lines.add("form: " + rows.joinIntoString("|"));
    }
    for (const auto* autoFill : {&form.authorAutoFill, &form.macroAutoFill1, &form.macroAutoFill4})
    {
        juce::StringArray suggestions;
        for (const auto& s : autoFill->suggestions)
            suggestions.add(s);
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it(autoFill->menu); it.next();)
            items.add(juce::String(it.getItem().itemID) + "=" + it.getItem().text);
        lines.add("suggest: " + suggestions.joinIntoString("|") + " menu " + items.joinIntoString("|"));
    }
    return lines.joinIntoString("\n");
}

// The form's metadata for the next save: its text fields typed, its tags chosen among the pools (which hold
// tags no patch carries yet).
void saveFollowFillForm(SaveFormRig& r, juce::Random& random)
{
    const auto pick = [&random](const juce::StringArray& pool) { return pool[random.nextInt(pool.size())]; };
    const juce::StringArray authors{"Tester", "Ann", "Bo", "Cy"};
    const juce::StringArray labels{"Macro 1", "Cutoff", "Drive", ""};
    SaveFormRig::type(r.form().authorBar, pick(authors));
    SaveFormRig::type(r.form().macroBar1, pick(labels));
    SaveFormRig::type(r.form().macroBar4, pick(labels));
    auto& input = r.input();
    input.setProperty("collection", pick({"Leads", "Keys", "Effects", "Lonely", "Pads", "Fresh Coll"}),
                      nullptr);
    input.setProperty("category", pick({"Lead", "Keys", "Pad", "FX", "Unique", "Novel", ""}), nullptr);
    for (const auto* base : {"types", "timbres"})
    {
        const juce::StringArray pool =
            juce::String(base) == "types"
                ? juce::StringArray{"Mono", "Poly", "Bright", "Noise", "Rare", "New"}
                : juce::StringArray{"Warm", "Cold", "Soft", "Harsh", "Odd", "Shiny"};
        const auto count = random.nextInt(3);
        for (int n = 0; n < 10; ++n)
            input.setProperty(juce::String(base) + juce::String(n),
                              n < count ? pool[random.nextInt(pool.size())] : "", nullptr);
    }
}

// The names of the library's patches but the default one's.
juce::StringArray patchNamesOf(const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& e : library)
        if (e["name"].toString() != "Init")
            names.add(e["name"].toString());
    return names;
}

// A save under the name, with the form's metadata filled anew. Answers what it did.
juce::String saveFollowSaveAs(SaveFormRig& r, juce::Random& random, const juce::String& name,
                              const juce::String& folder)
{
    SaveFormRig::type(r.form().nameBar, name);
    saveFollowFillForm(r, random);
    r.browser().savePatchToFile(folder);
    return "save " + name;
}

// A click on a row of a column; Collection and Category choose one row, Types and Timbres one or more when
// Ctrl may add a tag. Answers what it did.
juce::String clickAnyColumnRow(TKJuce_UPB_PatchLibrary& library, juce::Random& random, bool ctrlMayAdd)
{
    const auto column = random.nextInt(4);
    auto* list =
        std::array<TKJuce_UPB_List*, 4>{&library.collectionList, &library.categoryList, &library.typesList,
                                        &library.timbresList}[static_cast<size_t>(column)];
    list->deliverPendingUpdate();
    const auto row = random.nextInt(list->getNumRows());
    // Ctrl adds a tag; taking the last one away so leaves the column without a selection until the next
    // click, which is no business of a save's.
    libview::LibraryViewRig::clickRow(
        *list, row, ctrlMayAdd && column >= 2 && row > 0 && !list->isRowSelected(row) && random.nextBool());
    return "select " + list->listTree.getType().toString() + " row " + juce::String(row);
}
} // namespace

// A save changes one entry, and the browser follows that change in place: after every step of a seeded walk
// of selections, AND/OR switches, sorts, saves, quick saves, marks and searches it shows exactly what a
// browser built afresh on the same library and the same view state shows.
TEST(BrowserSaveFollow, ASeededWalkShowsWhatAFreshBrowserShows)
{
    for (const auto seed : {7, 42, 1234, 5})
    {
        SaveFormRig r(saveFollowLibrary);
        r.h.manager().qsConfimationState.setProperty("state", false, nullptr);
        juce::Random random(seed);
        auto& library = r.browser().getLibrary();
        const auto folder = pmtest::PatchManagerRig::user().getFullPathName();
        int created = 0;
        bool rowsMarkedSinceSort = false;

        for (int step = 0; step < 30; ++step)
        {
            juce::String what;
            switch (random.nextInt(8))
            {
            case 0:
                what = clickAnyColumnRow(library, random, true);
                break;
            case 1:
            case 2:
            {
                // Over a patch of the library, or a new one.
                const auto names = patchNamesOf(r.h.database().libraryTree);
                const auto name = random.nextInt(3) == 0 ? "New " + juce::String(++created)
                                                         : names[random.nextInt(names.size())];
                what = saveFollowSaveAs(r, random, name, folder);
                break;
            }
            case 3:
            {
                what = "quick save";
                SaveFormRig::type(r.form().nameBar, r.h.manager().getCurrentPatchName());
                saveFollowFillForm(r, random);
                r.browser().doQuickSave();
                break;
            }
            case 4:
            {
                // A click on a listed patch's heart.
                auto& rows = library.patchList;
                if (rows.getNumRows() == 0)
                    continue;
                auto row = rows.getEntry(random.nextInt(rows.getNumRows()));
                what = "mark " + row.getType().toString();
                row.setProperty("favourite", static_cast<int>(row["favourite"]) == 0 ? 1 : 0, nullptr);
                break;
            }
            case 5:
            {
                const auto typesColumn = random.nextBool();
                auto& button = typesColumn ? library.typesAndOrButton : library.timbresAndOrButton;
                what = juce::String(typesColumn ? "types" : "timbres") + " AND " +
                       (button.getToggleState() ? "off" : "on");
                button.setToggleState(!button.getToggleState(), juce::dontSendNotification);
                library.andOrClicked(typesColumn);
                break;
            }
            case 6:
            {
                const auto id = 1 + random.nextInt(4);
                what = "sort " + juce::String(id);
                library.setSortType(id);
                break;
            }
            default:
            {
                const auto text = juce::StringArray{"", "e", "1", "o"}[random.nextInt(4)];
                what = "search '" + text + "'";
                library.patchHeader.getSearchBar().setText(text, true);
                break;
            }
            }
            const auto marked = what.startsWith("mark");
            rowsMarkedSinceSort = marked && (rowsMarkedSinceSort || library.patchList.sortId >= 3);
            SaveFormRig::settle();
            ASSERT_TRUE(r.alerts().empty()) << "seed " << seed << " step " << step << ": " << what;

            const auto live = saveFollowPicture(r.browser(), rowsMarkedSinceSort);
            // The form's input goes to the view state as a closing editor leaves it.
            r.h.state().getChildWithName("IVT_State").copyPropertiesAndChildrenFrom(r.input(), nullptr);
            juce::Component host;
            host.setSize(1000, 618);
            TKJuce_UniversalPatchBrowser fresh(r.h.manager(), std::make_unique<UPB_StyleSheet>(),
                                               juce::AudioProcessor::wrapperType_VST);
            host.addAndMakeVisible(fresh);
            SaveFormRig::settle();
            ASSERT_EQ(live, saveFollowPicture(fresh, rowsMarkedSinceSort))
                << "seed " << seed << " step " << step << ": " << what;
        }
    }
}

namespace
{
// Whether the library's own look-ups answer for each entry as it now is: its name is taken, and the
// record of its file is the entry (but for the mark).
juce::String lookupMismatch(TKJuce_UPB_MDL_Manager& database)
{
    for (const auto& entry : database.libraryTree)
    {
        const auto name = entry["name"].toString();
        if (!database.hasEntryNamed(name))
            return name + " not among the names";
        auto expected = entry.createCopy();
        expected.removeProperty("selected", nullptr);
        bool recorded = false;
        for (auto record : database.recordedEntriesFor(juce::File(entry["path"].toString())))
        {
            record.removeProperty("selected", nullptr);
            recorded = recorded || record.isEquivalentTo(expected);
        }
        if (!recorded)
            return name + " not recorded as it is";
    }
    // The tags and suggestions a read gathered serve the save form only while they are the library's.
    if (const auto tally = database.readTagTally();
        tally != nullptr && !(*tally == LibraryTagTally::ofLibrary(database.libraryTree)))
        return "the tags gathered by the read are served, but the library's are others";
    // So does the columns' walk over the whole library, made by the read.
    if (const auto walk = database.readTagWalk();
        walk != nullptr && !(*walk == LibraryTagWalk::ofEntries(database.libraryTree)))
        return "the columns' walk made by the read is served, but the library's tags are others";
    return {};
}

// What a browser shows, then the same of a browser built afresh on the same instance, with the form's input
// kept as a closing editor leaves it.
std::pair<juce::String, juce::String> liveAndFresh(TKJuce_UniversalPatchBrowser& live,
                                                   TKJuce_UniversalPatchManager& manager)
{
    const auto shown = saveFollowPicture(live);
    manager.guiState->getChildWithName("IVT_State")
        .copyPropertiesAndChildrenFrom(live.getSaveForm().inputValues, nullptr);
    juce::Component host;
    host.setSize(1000, 618);
    TKJuce_UniversalPatchBrowser fresh(manager, std::make_unique<UPB_StyleSheet>(),
                                       juce::AudioProcessor::wrapperType_VST);
    host.addAndMakeVisible(fresh);
    SaveFormRig::settle();
    return {shown, saveFollowPicture(fresh)};
}
} // namespace

// A collection renamed or deleted, or the library read again, ends in one step of the library's (its entries
// changed, removed or replaced at once, and the previous ones freed elsewhere): after every step of a seeded
// walk of those, selections, sorts and saves, this instance and another on the same folder show exactly what
// browsers built afresh on them show, and each library's look-ups answer for every entry as it now is. A
// rename or a deletion leaves the browser's index of the library followed entry by entry, not made again.
TEST(BrowserSaveFollow, ACollectionRenamedDeletedOrReadAgainShowsWhatAFreshBrowserShows)
{
    for (const auto seed : {3, 11})
    {
        SaveFormRig r(saveFollowLibrary);
        pmtest::OtherInstance other(r.h.rig);
        sharedlib::OpenBrowser shownB(*other);
        auto& database = r.h.database();
        database.moveFileToTrash = patchtest::trashInto(r.h.rig.root / "Trash");
        SaveFormRig::settle();
        juce::Random random(seed);
        auto& library = r.browser().getLibrary();
        r.h.manager().qsConfimationState.setProperty("state", false, nullptr);
        const auto folder = pmtest::PatchManagerRig::user().getFullPathName();
        auto& keeper = LibraryIndexKeeper::of(r.h.manager());
        juce::uint64 indexesBefore = 0;
        const auto tagsServed = [&keeper, &indexesBefore]
        {
            keeper.index();
            return keeper.generation() == indexesBefore;
        };

        for (int step = 0; step < 20; ++step)
        {
            keeper.index();
            indexesBefore = keeper.generation();
            juce::StringArray collections;
            for (const auto& e : database.libraryTree)
                if (e["collection"].toString() != "Init")
                    collections.addIfNotAlreadyThere(e["collection"].toString());
            collections.sort(false);
            juce::String what;
            switch (random.nextInt(6))
            {
            case 0:
                what = clickAnyColumnRow(library, random, false);
                break;
            case 5:
            {
                // Over a patch of the library, into the collection the form shows.
                const auto names = patchNamesOf(database.libraryTree);
                if (names.isEmpty())
                    continue;
                what = saveFollowSaveAs(r, random, names[random.nextInt(names.size())], folder);
                break;
            }
            case 1:
            {
                if (collections.isEmpty())
                    continue;
                const auto from = collections[random.nextInt(collections.size())];
                const auto to = juce::StringArray{"Renamed", "Leads", "Fresh Coll"}[random.nextInt(3)];
                what = "rename " + from + " to " + to;
                r.browser().prepareCollectionRename(to, from);
                r.browser().renameCollection(&r.browser().getRenameTask());
                r.browser().reloadLibrary();
                EXPECT_TRUE(tagsServed()) << "seed " << seed << " step " << step << ": " << what;
                break;
            }
            case 2:
            {
                if (collections.size() < 2)
                    continue;
                auto& panel = r.browser().getDirectoryPanel().importExportPanel;
                panel.updateCollectionList();
                const auto name = collections[random.nextInt(collections.size())];
                what = "delete " + name;
                for (int row = 0; row < panel.collections.getNumChildren(); ++row)
                    if (panel.collections.getChild(row).hasType(name))
                        panel.exportList.selectRow(row);
                const auto before = database.libraryTree.getNumChildren();
                panel.deleteCollection();
                ASSERT_TRUE(test::pumpUntil([&] { return !panel.deleteTask.isJobRunning(); }))
                    << "seed " << seed << " step " << step << ": " << what;
                if (database.libraryTree.getNumChildren() < before)
                {
                    EXPECT_TRUE(tagsServed()) << "seed " << seed << " step " << step << ": " << what;
                }
                break;
            }
            case 3:
            {
                what = "refresh";
                library.refreshButton.onClick();
                ASSERT_TRUE(test::pumpUntil(
                    [&] { return !library.refreshTask.isJobRunning() && r.alerts().empty(); }))
                    << "seed " << seed << " step " << step << ": " << what;
                break;
            }
            default:
            {
                const auto id = 1 + random.nextInt(4);
                what = "sort " + juce::String(id);
                library.setSortType(id);
                break;
            }
            }
            SaveFormRig::settle();
            ASSERT_TRUE(r.alerts().empty()) << "seed " << seed << " step " << step << ": " << what << ": "
                                            << r.alerts().size() << " alerts";

            for (auto* instance : {&r.h.manager(), &*other})
                EXPECT_EQ(lookupMismatch(instance->libraryDatabase), "")
                    << "seed " << seed << " step " << step << ": " << what;
            const auto [liveA, freshA] = liveAndFresh(r.browser(), r.h.manager());
            ASSERT_EQ(liveA, freshA) << "seed " << seed << " step " << step << ": " << what;
            const auto [liveB, freshB] = liveAndFresh(shownB.browser, *other);
            ASSERT_EQ(liveB, freshB) << "seed " << seed << " step " << step << ": another instance, " << what;
        }
        // Everything let go of is freed, and what still shows the library holds only live entries.
        database.waitForReleases();
        other->libraryDatabase.waitForReleases();
    }
}
