/*
 * Keeps the listed patches as slot numbers into a library index and makes a value tree for a row
 * only when something asks for that row. Readers of the rows go through rowIndex() first, which
 * empties the list when the index has been made anew, so that old slots are not looked up in a new
 * index. A refill sorts the whole list, while a single saved or removed patch is worked in by
 * replaceRowSlot(). A row chosen by the user is loaded by name through the database; the
 * database's mark is shown by selecting its row silently, so that showing it does not load it
 * again. Row changes reach the list box in handleAsyncUpdate(), which selectPatchByName() runs
 * early when it needs the rows at once.
 */
#include "gui/browser/TKJuce_UPB_PatchList.h"

#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

// The manager and the database may both be null: without a manager there is no keeper and the list
// stays empty, without a database nothing is loaded or deleted.
TKJuce_UPB_PatchList::TKJuce_UPB_PatchList(juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& state,
                                           juce::Identifier key, TKJuce_UniversalPatchManager* manager,
                                           TKJuce_UPB_MDL_Manager* libraryDatabase,
                                           TKJuce_UPB_AlertManager* alerts)
    : TKJuce_UPB_List(treeType, state, key, manager, libraryDatabase, alerts)
{
    initListPopup();
    if (patchManager != nullptr)
        keeper = &LibraryIndexKeeper::of(*patchManager);
    if (database != nullptr)
        database->addListener(this);
}

// The database holds this list as a listener, so it must be taken off before the list is gone.
TKJuce_UPB_PatchList::~TKJuce_UPB_PatchList()
{
    if (database != nullptr)
        database->removeListener(this);
}

float TKJuce_UPB_PatchList::getRowTextIndent()
{
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        return look->textIndent;
    return 0.015f;
}

// Gives the current index after bringing the rows in line with it; null only without a keeper.
// Though const, it can empty rows and shownRows, so call it before reading either, and keep no row
// number or iterator across a call.
const LibraryIndex* TKJuce_UPB_PatchList::rowIndex() const
{
    if (keeper == nullptr)
        return nullptr;
    // Asked for before the generation is read, so that a change of generation during this call is
    // noticed below.
    const auto& index = keeper->index();
    if (rowsGeneration != keeper->generation())
    {
        // The slots belong to an index made before: the library was read again, and the list is refilled
        // from the new one.
        rows.clear();
        // A copy of a ValueTree refers to the same node, so the children leave the real listTree
        // although this method is const.
        auto tree = listTree;
        for (auto& [slot, row] : shownRows)
            tree.removeChild(row, nullptr);
        shownRows.clear();
        rowsGeneration = keeper->generation();
    }
    return &index;
}

int TKJuce_UPB_PatchList::getNumRows()
{
    rowIndex();
    return static_cast<int>(rows.size());
}

// Gives -1 for a row outside the list, so callers may pass a neighbour's number without checking
// it.
TKJuce_UPB_PatchList::Slot TKJuce_UPB_PatchList::slotAt(int row) const
{
    rowIndex();
    return juce::isPositiveAndBelow(row, static_cast<int>(rows.size())) ? rows[static_cast<size_t>(row)] : -1;
}

// Makes the row's tree on the first request and gives the same node afterwards, so flags and marks
// set on it last until the row is dropped or the list refilled. A row outside the list gives an
// invalid tree.
juce::ValueTree TKJuce_UPB_PatchList::getEntry(int row) const
{
    const auto* index = rowIndex();
    const auto slot = slotAt(row);
    if (index == nullptr || slot < 0)
        return {};
    if (const auto shown = shownRows.find(slot); shown != shownRows.end())
        return shown->second;

    // A row's type is its name: making an identifier looks the text up in the process's whole pool, so
    // only the rows asked for are made.
    juce::ValueTree entry(juce::Identifier(index->nameOf(slot)),
                          {{PatchIds::path, index->entryAt(slot)[PatchIds::path].toString()},
                           {PatchIds::favourite, index->isFavourite(slot) ? 1 : 0}});
    // A negative alpha means no flag, and then the property is left out. Its presence is what
    // rowKey() and the painting test, so 0 counts as a flag.
    if (const auto alpha = index->alphaOf(slot); alpha >= 0)
        entry.setProperty(PatchIds::alpha, alpha, nullptr);
    auto tree = listTree;
    tree.appendChild(entry, nullptr);
    shownRows.emplace(slot, entry);
    return entry;
}

// Flags and multidrag marks that were set only on the row trees are lost here; the next getEntry()
// reads the flags from the index again.
void TKJuce_UPB_PatchList::forgetShownRows()
{
    listTree.removeAllChildren(nullptr);
    shownRows.clear();
}

// Leaves currentPatch alone, so a later refill can select its row again.
void TKJuce_UPB_PatchList::clearRows()
{
    rowIndex();
    rows.clear();
    forgetShownRows();
    triggerAsyncUpdate();
}

// Tells whether a change of this property can move rows under the present sort; sorts 1 and 2 read
// no flags.
bool TKJuce_UPB_PatchList::sortsBy(const juce::Identifier& property) const
{
    return (sortId == 3 && property == PatchIds::favourite) || (sortId == 4 && property == PatchIds::alpha);
}

// Collects what compareRows() needs of one row. If the index has alpha 3 for a slot but its shown
// tree has lost the property, the key says hasAlpha false and the row sorts among the unflagged.
TKJuce_UPB_PatchList::RowKey TKJuce_UPB_PatchList::rowKey(const LibraryIndex& index, Slot slot) const
{
    // A flag a row was given since it was made counts as the row shows it.
    RowKey key{index.nameRank(slot), index.alphaOf(slot), index.isFavourite(slot), index.alphaOf(slot) >= 0,
               slot};
    if (!shownRows.empty())
        if (const auto shown = shownRows.find(slot); shown != shownRows.end())
        {
            key.favourite = static_cast<bool>(shown->second[PatchIds::favourite]);
            const auto* alpha = shown->second.getPropertyPointer(PatchIds::alpha);
            key.hasAlpha = alpha != nullptr;
            key.alpha = key.hasAlpha ? static_cast<int>(*alpha) : 0;
        }
    return key;
}

// Negative when a comes first, positive when b does. Under sort 4, rows with alpha 5, none and 2
// come out as 2, 5, none. For sorts 1 to 4 two different slots never compare equal, so the result
// does not depend on the order the rows came in.
int TKJuce_UPB_PatchList::compareRows(const LibraryIndex& index, const RowKey& a, const RowKey& b) const
{
    // The orders of the sort ids: 1 names A to Z, 2 Z to A, 3 favourites first, 4 patches with an alpha flag
    // first by its value; the others by name.
    const auto byName = [](const RowKey& x, const RowKey& y)
    { return x.rank < y.rank ? -1 : (x.rank > y.rank ? 1 : 0); };
    int order = 0;
    switch (sortId)
    {
    case 1:
        order = byName(a, b);
        break;
    // Only the ranks are swapped: names of equal rank still fall through to the exact comparison
    // below and stand in ascending order there.
    case 2:
        order = byName(b, a);
        break;
    case 3:
        if (a.favourite != b.favourite)
            return a.favourite ? -1 : 1;
        order = byName(a, b);
        break;
    case 4:
        if (a.hasAlpha != b.hasAlpha)
            return a.hasAlpha ? -1 : 1;
        if (a.hasAlpha && a.alpha != b.alpha)
            return a.alpha < b.alpha ? -1 : 1;
        order = byName(a, b);
        break;
    // An unknown sort id has no order; the callers check for 1 to 4 before they sort by it.
    default:
        return 0;
    }
    if (order != 0 || a.slot == b.slot)
        return order;
    // Names the natural order holds equal ("Pad 1", "pad 01") keep one order whatever the refill.
    if (const auto exact = std::strcmp(index.nameBytes(a.slot), index.nameBytes(b.slot)); exact != 0)
        return exact < 0 ? -1 : 1;
    return a.slot < b.slot ? -1 : 1;
}

// Sorts either by comparing the rows or by walking the index's name order, and both must give the
// order of compareRows(), since replaceRowSlot() later searches the rows by it. Ids outside 1 to 4
// leave the rows as they came.
void TKJuce_UPB_PatchList::sortRows(const LibraryIndex& index)
{
    if (sortId < 1 || sortId > 4)
        return;
    const auto& inNameOrder = index.inNameOrder();
    // Rows that show flags of their own (marked since they were made) are sorted by what they show; a list
    // of thousands is otherwise laid out along the index's name order, which a sort of the rows would only
    // find again.
    const bool flagsShown = !shownRows.empty() && (sortId == 3 || sortId == 4);
    // A walk passes over the whole index, so it pays only for longer lists. With 10000 names, 500
    // rows (500 * 16 = 8000) are sorted directly, while 700 rows (11200) are laid out by the walk.
    if (flagsShown || rows.size() * 16 < inNameOrder.size())
    {
        // What the order reads of each row, read once: a sort compares each row many times.
        std::vector<RowKey> keys;
        keys.reserve(rows.size());
        for (const auto slot : rows)
            keys.push_back(rowKey(index, slot));
        std::sort(keys.begin(), keys.end(),
                  [&](const RowKey& a, const RowKey& b) { return compareRows(index, a, b) < 0; });
        for (size_t i = 0; i < keys.size(); ++i)
            rows[i] = keys[i].slot;
        return;
    }

    // One mark per slot, so the slots must be below numSlots(); a slot that stood twice in the
    // rows would come out once.
    std::vector<char> listed(static_cast<size_t>(index.numSlots()), 0);
    for (const auto slot : rows)
        listed[static_cast<size_t>(slot)] = 1;
    std::vector<Slot> ordered;
    ordered.reserve(rows.size());
    // Appends the listed slots that take() accepts, in name order. Calling it once per group puts
    // the groups one after another, each sorted by name.
    const auto walk = [&](auto&& take)
    {
        for (const auto slot : inNameOrder)
            if (listed[static_cast<size_t>(slot)] != 0 && take(slot))
                ordered.push_back(slot);
    };
    switch (sortId)
    {
    case 1:
        walk([](Slot) { return true; });
        break;
    case 2:
        // Names in reverse, those the order holds equal still by their exact texts.
        for (auto end = inNameOrder.size(); end > 0;)
        {
            // Steps back to the start of a run of equal ranks, then copies that run forwards.
            // Ranks 0, 1, 1, 2 come out as 2, the two 1s in their forward order, then 0.
            auto begin = end - 1;
            while (begin > 0 &&
                   index.nameRank(inNameOrder[begin - 1]) == index.nameRank(inNameOrder[end - 1]))
                --begin;
            for (auto i = begin; i < end; ++i)
                if (listed[static_cast<size_t>(inNameOrder[i])] != 0)
                    ordered.push_back(inNameOrder[i]);
            end = begin;
        }
        break;
    // Under sorts 3 and 4 this point is reached only while no row trees exist, so the index's own
    // flags are what the rows show.
    case 3:
        walk([&index](Slot slot) { return index.isFavourite(slot); });
        walk([&index](Slot slot) { return !index.isFavourite(slot); });
        break;
    // Only sort 4 arrives here, as other ids have returned at the top.
    default:
    {
        // The few patches with an alpha flag first, by its value.
        std::vector<RowKey> flagged;
        for (const auto slot : rows)
            if (index.alphaOf(slot) >= 0)
                flagged.push_back(rowKey(index, slot));
        std::sort(flagged.begin(), flagged.end(),
                  [&](const RowKey& a, const RowKey& b) { return compareRows(index, a, b) < 0; });
        for (const auto& key : flagged)
            ordered.push_back(key.slot);
        walk([&index](Slot slot) { return index.alphaOf(slot) < 0; });
        break;
    }
    }
    rows = std::move(ordered);
}

// Sorts the rows already listed and reselects the current patch, because the list box remembers
// row numbers and the patch may now stand in another row.
void TKJuce_UPB_PatchList::sortPatches(int newSortId)
{
    sortId = newSortId;
    orderMayBeStale = false;
    // The rows are slots: a sort compares the index's ranks and flags, and no row moves in a tree.
    if (const auto* index = rowIndex())
        sortRows(*index);
    triggerAsyncUpdate();
    selectPatchByName({});
}

// Replaces the whole list. The slots must belong to the index that rowIndex() gives, because they
// are used as positions in it unchecked.
void TKJuce_UPB_PatchList::setRowSlots(std::vector<Slot> slots)
{
    const auto* index = rowIndex();
    forgetShownRows();
    rows.clear();
    triggerAsyncUpdate();
    if (index != nullptr)
    {
        // The first of each slot stays (an entry that carries a selected tag twice stands in the set twice),
        // and of each name, where the library may hold two of one.
        std::vector<char> listed(static_cast<size_t>(index->numSlots()), 0);
        rows.reserve(slots.size());
        // A slot with an empty name is left out, since getEntry() makes an Identifier of the name
        // and that must not be empty.
        for (const auto slot : slots)
            if (listed[static_cast<size_t>(slot)] == 0 && *index->nameBytes(slot) != 0)
            {
                listed[static_cast<size_t>(slot)] = 1;
                rows.push_back(slot);
            }
        // The set copies every listed name, so it is built only when a repeat is possible. It runs
        // before the sort: of two slots with one name, the one given first stays.
        if (index->mayHoldNameTwice())
        {
            std::unordered_set<std::string> names;
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [&](Slot slot)
                                      { return !names.insert(index->nameBytes(slot)).second; }),
                       rows.end());
        }
        sortRows(*index);
    }
    orderMayBeStale = false;
    selectPatchByName({});
}

// The row must exist. The selection and the redraw are left to the caller, as the row numbers
// below it move up by one.
void TKJuce_UPB_PatchList::dropRowAt(int row)
{
    const auto slot = rows[static_cast<size_t>(row)];
    rows.erase(rows.begin() + row);
    if (const auto shown = shownRows.find(slot); shown != shownRows.end())
    {
        listTree.removeChild(shown->second, nullptr);
        shownRows.erase(shown);
    }
}

// Changes one patch without a refill, so the other rows keep their trees. A negative former only
// adds a row, a negative saved only removes one.
void TKJuce_UPB_PatchList::replaceRowSlot(Slot former, Slot saved, const juce::String& name)
{
    const auto* index = rowIndex();
    if (index == nullptr)
        return;
    // The list box's selection is by row number: it is taken quietly and given back below.
    setSelectedRows({}, juce::dontSendNotification);
    // A refill would lose these marks with the row trees; here the trees stay, so the marks are
    // taken off one by one.
    for (auto row : listTree)
        if (static_cast<bool>(row[PatchIds::multidrag]))
            row.setProperty(PatchIds::multidrag, false, nullptr);

    if (former >= 0)
        if (const auto at = std::find(rows.begin(), rows.end(), former); at != rows.end())
            dropRowAt(static_cast<int>(at - rows.begin()));
    // Any row still listed under the name goes too, so that a name stands once. If that row is
    // saved itself, it is inserted again below at the place its present flags give it.
    if (const auto row = findRow(name); row >= 0)
        dropRowAt(row);
    if (saved >= 0 && std::find(rows.begin(), rows.end(), saved) == rows.end())
    {
        // The rows are in the sort's order: the first row the new one sorts before is found by halving.
        auto at = rows.end();
        // Without a known sort the row goes to the end. Otherwise, with "Bass", "Lead", "Pad"
        // under sort 1, a saved "Keys" finds "Lead" as the first row it sorts before and is
        // inserted there. The key of the new row is made once, so the comparison ignores its first
        // argument.
        if (sortId >= 1 && sortId <= 4)
        {
            const auto key = rowKey(*index, saved);
            at = std::upper_bound(rows.begin(), rows.end(), saved,
                                  [&](Slot, Slot b)
                                  { return compareRows(*index, key, rowKey(*index, b)) < 0; });
        }
        rows.insert(at, saved);
    }
    triggerAsyncUpdate();
    // Rows marked since the last sort stand where they were; a refill would sort them.
    if (orderMayBeStale)
        sortPatches(sortId);
    selectPatchByName({});
}

// Finds the slot by name in the index and then its place in the rows, so no row tree is made for
// the search. Gives -1 for an empty, unknown or unlisted name.
int TKJuce_UPB_PatchList::findRow(const juce::String& name) const
{
    const auto* index = rowIndex();
    if (index == nullptr || name.isEmpty())
        return -1;
    const auto named = index->findNamed(name);
    if (named < 0)
        return -1;
    if (const auto at = std::find(rows.begin(), rows.end(), named); at != rows.end())
        return static_cast<int>(at - rows.begin());
    // Another entry of the name, listed in its place (the library holds two of a name while it catches up).
    for (size_t row = 0; row < rows.size(); ++row)
        if (index->sameName(rows[row], named))
            return static_cast<int>(row);
    return -1;
}

// Selects the row without loading its patch; an empty name stands for the current patch. Without a
// current patch nothing happens, even when a name is given.
void TKJuce_UPB_PatchList::selectPatchByName(juce::String name)
{
    if (!currentPatch.isValid())
        return;
    if (name.isEmpty())
        name = currentPatch[PatchIds::name].toString();

    const auto index = findRow(name);
    // Runs a waiting handleAsyncUpdate() now, so that the row height and content are up to date
    // before a row is selected and scrolled to.
    deliverPendingUpdate();
    // The list box may not have seen the latest rows yet.
    updateContent();
    // Selecting a row calls selectedRowsChanged() at once, and rowSelected() would load the patch
    // again without this flag.
    silentSelection = true;
    if (index >= 0)
        selectRow(index, false, true);
    else
        deselectAllRows();
    silentSelection = false;
    triggerAsyncUpdate();
    scrollToEnsureRowIsOnscreen(index);
}

// An entry that does not carry the database's mark is ignored, so currentPatch follows the mark.
void TKJuce_UPB_PatchList::selectedPatchChanged(juce::ValueTree& entry)
{
    if (database == nullptr || !database->isMarked(entry))
        return;
    currentPatch = entry;
    selectPatchByName({});
}

void TKJuce_UPB_PatchList::markChanged()
{
    // The list shows the library's mark, also where nothing loads: a patch the library does not hold plays.
    auto marked = database->markedEntry();
    if (marked.isValid())
    {
        selectedPatchChanged(marked);
        return;
    }
    // With currentPatch cleared, later refills select nothing and selectSibling() finds no
    // starting row.
    currentPatch = {};
    deselectAllQuietly();
}

void TKJuce_UPB_PatchList::loadEntry(const juce::ValueTree& entry)
{
    if (database != nullptr && entry.isValid())
        database->selectPatch(entry.getType().toString(), true);
}

// Loads by name straight from the index, without making the row's tree. A slot of -1 does nothing,
// which is what stops the previous and next steps at the ends of the list.
void TKJuce_UPB_PatchList::loadSlot(Slot slot)
{
    if (const auto* index = rowIndex(); index != nullptr && slot >= 0 && database != nullptr)
        database->selectPatch(index->nameOf(slot), true);
}

void TKJuce_UPB_PatchList::rowSelected(int row)
{
    if (silentSelection)
        return;
    // Tells listBoxItemClicked() that this click's change of selection has loaded the patch
    // already.
    clickLoaded = true;
    loadEntry(getEntry(row));
}

// The selection is recorded in the GUI state for silent changes too; only the loading is held
// back. An empty selection is not recorded, so the last one stays there.
void TKJuce_UPB_PatchList::selectedRowsChanged(int lastRow)
{
    if (getNumSelectedRows() > 0 && guiState != nullptr)
        guiState->setProperty(stateKey, getSelectionState(), nullptr);

    if (lastRow >= 0)
        rowSelected(lastRow);
}

// A click on an unselected row has loaded its patch through selectedRowsChanged() before this
// runs. A click on the selected row changes no selection, so its patch is loaded again from here.
void TKJuce_UPB_PatchList::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    const auto loadedBySelection = clickLoaded;
    clickLoaded = false;
    // The second click of a double click does nothing here. The flag was cleared above, so it is
    // not left set by this return.
    if (e.getNumberOfClicks() > 1)
        return;

    if (e.mods.isLeftButtonDown() && !e.mods.isPopupMenu() && !loadedBySelection && isRowSelected(row))
        rowSelected(row);
    // rowSelected() has just set the flag again; left set, the next click on the selected row
    // would be taken as loaded and do nothing.
    clickLoaded = false;

    // The click has selected and loaded the row's patch: the menu's items act on the selected row.
    if (!programChangeMode && (e.mods.isPopupMenu() || e.mods.isCommandDown()))
        if (prepareRowMenu(getEntry(row)) && showMenu != nullptr)
            showMenu(rowMenu, *this, [](int) {});
    triggerAsyncUpdate();
}

void TKJuce_UPB_PatchList::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    if (!programChangeMode && onDoubleClick != nullptr)
        onDoubleClick();
}

// Counts from the current patch's row, not from the list box's selection, and does not wrap: from
// row 0 a step of -1 gives slot -1 and loads nothing.
void TKJuce_UPB_PatchList::selectSibling(int delta)
{
    const auto row = findRow(currentPatch[PatchIds::name].toString());
    if (row < 0)
        return;
    loadSlot(slotAt(row + delta));
}

void TKJuce_UPB_PatchList::selectPrevious(bool)
{
    selectSibling(-1);
}

void TKJuce_UPB_PatchList::selectNext(bool)
{
    selectSibling(1);
}

void TKJuce_UPB_PatchList::selectRandomPatch()
{
    auto count = getNumRows();
    // With a single row that is selected, the loop below would never find another one.
    if (count <= 1)
        return;
    int pick = random.nextInt(count);
    while (isRowSelected(pick))
    {
        count = getNumRows();
        pick = random.nextInt(count);
    }
    loadSlot(slotAt(pick));
}

void TKJuce_UPB_PatchList::deselectAllQuietly()
{
    silentSelection = true;
    deselectAllRows();
    silentSelection = false;
    triggerAsyncUpdate();
}

// The actions look up the selected row when they run, so the menu can be built once and serve
// whichever row was clicked.
void TKJuce_UPB_PatchList::initListPopup()
{
    rowMenu.clear();
    rowMenu.addItem(juce::PopupMenu::Item("Delete Patch")
                        .setID(deleteItemId)
                        .setAction([this] { deletePatchAtRow(getSelectedRow(0)); }));
    rowMenu.addItem(juce::PopupMenu::Item("Show Patch File")
                        .setID(showFileItemId)
                        .setAction([this] { showPatchFile(); }));
}

void TKJuce_UPB_PatchList::deletePatchAtRow(int row)
{
    deletePatchEntry(getEntry(row));
}

// Deletes by name through the database. When that fails, the list of changed files tells the
// reasons apart: empty means the file could not go to the trash, filled means the file on disk had
// changed.
void TKJuce_UPB_PatchList::deletePatchEntry(const juce::ValueTree& entry)
{
    if (!entry.isValid() || database == nullptr)
        return;

    const auto name = entry.getType().toString();
    const juce::File file(entry[PatchIds::path].toString());
    // Compared as files, so the platform's rules on upper and lower case in paths apply. The check
    // for an empty path keeps an entry without a path from counting as the current patch.
    const auto wasCurrent = patchManager != nullptr && patchManager->currentPatchPath.isNotEmpty() &&
                            juce::File(patchManager->currentPatchPath) == file;
    juce::StringArray changed;
    if (!database->deletePatch(name, &changed))
    {
        if (changed.isEmpty())
            reportUndeleted(name);
        else
            reportChangedOnDisk(name, file);
        return;
    }
    // The sound stays, but its file is gone: a quick save must not write into the trash.
    if (wasCurrent && patchManager != nullptr)
        patchManager->currentPatchPath = {};
}

void TKJuce_UPB_PatchList::reportUndeleted(const juce::String& name)
{
    if (alertManager != nullptr)
        alertManager->createAndShowAlert(
            [](int) {}, "WARNING",
            "The patch \"" + name +
                "\" could not be deleted:\n"
                "its file could not be moved to the trash.\n" +
                (database != nullptr ? database->lastTrashFailure : juce::String()),
            "OK", {}, {}, false, false);
}

void TKJuce_UPB_PatchList::reportChangedOnDisk(const juce::String& name, const juce::File& file)
{
    if (alertManager != nullptr)
        alertManager->createAndShowAlert([](int) {}, "WARNING",
                                         "The patch \"" + name + "\" was not deleted.\n" +
                                             PatchSaveResult::changedOnDiskText(file),
                                         "OK", {}, {}, false, false);
    if (onLibraryChangedOnDisk != nullptr)
        onLibraryChangedOnDisk();
}

// With nothing selected the row is -1, the entry invalid and its path empty, so the method ends at
// the first check.
void TKJuce_UPB_PatchList::showPatchFile()
{
    const auto path = getEntry(getSelectedRow(0))[PatchIds::path].toString();
    if (path.isEmpty())
        return;
    const juce::File file(path);
    if (file.existsAsFile() && revealFile != nullptr)
        revealFile(file);
}

// Looking through listTree is enough, because only a row whose tree has been made can carry the
// mark.
int TKJuce_UPB_PatchList::countMultidragPatches() const
{
    int count = 0;
    for (const auto& entry : listTree)
        if (static_cast<bool>(entry[PatchIds::multidrag]))
            ++count;
    return count;
}

bool TKJuce_UPB_PatchList::hasMultidragPatches() const
{
    return countMultidragPatches() > 0;
}

// Gives copies, because a tree can have only one parent and the originals must stay in listTree.
// They are sorted by name whatever the list's own sort is.
juce::ValueTree TKJuce_UPB_PatchList::getMultidragPatches() const
{
    juce::ValueTree marked("multidragVT");
    for (const auto& entry : listTree)
        if (static_cast<bool>(entry[PatchIds::multidrag]))
            marked.appendChild(entry.createCopy(), nullptr);
    NameAscending order;
    marked.sort(order, nullptr, false);
    return marked;
}

void TKJuce_UPB_PatchList::clearMultidrag()
{
    for (auto entry : listTree)
        entry.setProperty(PatchIds::multidrag, false, nullptr);
    lastMultidragRow = -1;
    triggerAsyncUpdate();
}

// Up and down load the neighbour of the current patch instead of moving the list box's selection,
// and count as handled even at the ends of the list. In program-change mode they are passed on.
// Keys other than the four arrows do not reach the base class.
bool TKJuce_UPB_PatchList::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        if (programChangeMode)
            return false;
        if (key == juce::KeyPress::upKey)
            selectPrevious(false);
        else
            selectNext(false);
        return true;
    }
    if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        return TKJuce_UPB_List::keyPressed(key);
    return false;
}

void TKJuce_UPB_PatchList::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                            bool rowIsSelected)
{
    const auto* index = rowIndex();
    const auto slot = slotAt(row);
    // A slot of 0 or more also means that index is not null, since rows are filled only when there
    // is an index.
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()); look != nullptr && slot >= 0)
    {
        // Asks the row's tree, not the index, so that a flag given since the last refill already
        // makes room beside the name. Painting a row therefore makes its tree.
        const auto hasAlpha = getEntry(row).hasProperty(PatchIds::alpha);
        look->drawPatchListRow(row, g, width, height,
                               programChangeMode ? juce::String() : index->nameOf(slot), rowIsSelected,
                               PatchListboxRowComponent::textRight(width, hasAlpha, look->textIndent));
    }
}

// The list box hands over the existing component: it must be returned for reuse or deleted here. A
// row past the end gets no component.
juce::Component* TKJuce_UPB_PatchList::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    if (row < getNumRows())
    {
        if (auto* rowComponent = dynamic_cast<PatchListboxRowComponent*>(existing))
        {
            rowComponent->update(row);
            return rowComponent;
        }
        delete existing;
        return new PatchListboxRowComponent(*this, row);
    }
    delete existing;
    return nullptr;
}

// Several triggers before the message loop comes round end in one call. The row height is set
// first, so that the content is laid out with it.
void TKJuce_UPB_PatchList::handleAsyncUpdate()
{
    setRowHeight(getScaledRowHeight());
    updateContent();
    repaint();
}
