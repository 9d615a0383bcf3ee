#include "gui/browser/TKJuce_UPB_PatchList.h"

#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

TKJuce_UPB_PatchList::TKJuce_UPB_PatchList(juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& state,
                                           juce::Identifier key, TKJuce_UniversalPatchManager* manager,
                                           TKJuce_UPB_MDL_Manager* libraryDatabase,
                                           TKJuce_UPB_AlertManager* alerts)
    : TKJuce_UPB_List(treeType, state, key, manager, libraryDatabase, alerts)
{
    initListPopup();
    if (database != nullptr)
        database->addListener(this);
}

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

void TKJuce_UPB_PatchList::addPatch(const juce::String& name, const juce::String& path, int favourite,
                                    int alpha)
{
    if (name.isEmpty() || listTree.getChildWithName(name).isValid())
        return;
    appendPatchRow(name, path, favourite, alpha);
}

void TKJuce_UPB_PatchList::appendPatchRow(const juce::String& name, const juce::String& path, int favourite,
                                          int alpha)
{
    // A row's type is its name: making an identifier looks the text up in the process's whole pool, which a
    // refill of thousands of rows would do for each. The library's read made those of its names already, on
    // its own thread; the identifiers of other names listed before are kept here.
    const juce::Identifier* id = nullptr;
    if (const auto* read = database != nullptr ? database->readNameIds.get() : nullptr)
        if (const auto found = read->find(name); found != read->end())
            id = &found->second.id;
    if (id == nullptr)
    {
        if (rowIds.size() > static_cast<size_t>(4 * listTree.getNumChildren() + 1024))
            rowIds.clear();
        auto kept = rowIds.find(name);
        if (kept == rowIds.end())
            kept = rowIds.emplace(name, juce::Identifier(name)).first;
        id = &kept->second;
    }
    appendRow(*id, path, favourite, alpha);
}

void TKJuce_UPB_PatchList::appendRow(const juce::Identifier& name, const juce::String& path, int favourite,
                                     int alpha)
{
    juce::ValueTree entry(name, {{PatchIds::path, path}, {PatchIds::favourite, favourite}});
    if (alpha >= 0)
        entry.setProperty(PatchIds::alpha, alpha, nullptr);
    listTree.appendChild(entry, nullptr);
}

namespace
{
// What the orders compare of a row, read once per sort: a sort of thousands of rows would otherwise
// lower-case both names and look their flags up again in every comparison.
struct PatchSortKey
{
    // A patch row of a name already ranked.
    PatchSortKey(int rank, bool isFavourite, int alphaValue)
        : allRow(false)
        , favourite(isFavourite)
        , hasAlpha(alphaValue >= 0)
        , alpha(hasAlpha ? alphaValue : 0)
        , nameRank(rank)
    {
    }

    explicit PatchSortKey(const juce::ValueTree& row)
        : lowerName(row.getType().toString().toLowerCase())
        , allRow(TKJuce_UPB_List::isAllRow(row))
        , favourite(static_cast<bool>(row[PatchIds::favourite]))
        , hasAlpha(row.hasProperty(PatchIds::alpha))
        , alpha(hasAlpha ? static_cast<int>(row[PatchIds::alpha]) : 0)
    {
    }

    juce::String lowerName;
    bool allRow, favourite, hasAlpha;
    int alpha;
    // The name's place in the natural order of the names ranked, or -1 where it was not ranked (a row
    // placed into the sorted list one at a time): such names compare by their texts.
    int nameRank = -1;
};

int patchCompareNames(const PatchSortKey& a, const PatchSortKey& b)
{
    if (a.nameRank < 0 || b.nameRank < 0)
        return a.lowerName.compareNatural(b.lowerName);
    return a.nameRank < b.nameRank ? -1 : (a.nameRank > b.nameRank ? 1 : 0);
}

// The orders of the sort ids: 1 names A to Z, 2 Z to A ("ALL" first in both), 3 favourites first, 4
// patches with an alpha flag first by its value; the others by name.
int patchCompare(int sortId, const PatchSortKey& a, const PatchSortKey& b)
{
    switch (sortId)
    {
    case 1:
    case 2:
        if (a.allRow != b.allRow)
            return a.allRow ? -1 : 1;
        return sortId == 1 ? patchCompareNames(a, b) : patchCompareNames(b, a);
    case 3:
        if (a.favourite == b.favourite)
            return patchCompareNames(a, b);
        return a.favourite ? -1 : 1;
    case 4:
        if (a.hasAlpha != b.hasAlpha)
            return a.hasAlpha ? -1 : 1;
        if (a.hasAlpha && a.alpha != b.alpha)
            return a.alpha < b.alpha ? -1 : 1;
        return patchCompareNames(a, b);
    default:
        return 0;
    }
}
} // namespace

bool TKJuce_UPB_PatchList::sortsBy(const juce::Identifier& property) const
{
    return (sortId == 3 && property == PatchIds::favourite) || (sortId == 4 && property == PatchIds::alpha);
}

void TKJuce_UPB_PatchList::sortPatches(int newSortId)
{
    sortId = newSortId;
    orderMayBeStale = false;
    if (sortId >= 1 && sortId <= 4)
    {
        std::vector<juce::ValueTree> rows;
        std::vector<PatchSortKey> keys;
        rows.reserve(static_cast<size_t>(listTree.getNumChildren()));
        keys.reserve(rows.capacity());
        for (const auto& row : listTree)
        {
            rows.push_back(row);
            keys.emplace_back(row);
        }
        // The names are ranked once and kept: a refill of names ranked already (the library narrowed, or
        // read again) compares numbers, where comparing the texts of thousands of rows holds the browser.
        // The library's own ranks, made where it was read, serve a list of its names. Each name is looked up
        // once: a set of ranks that lacks one is dropped at that name.
        const auto rankAll = [&keys](const TKJuce_UPB_MDL_Manager::NameRanks* ranks)
        {
            if (ranks == nullptr)
                return false;
            for (auto& key : keys)
            {
                const auto found = ranks->find(key.lowerName);
                if (found == ranks->end())
                    return false;
                key.nameRank = found->second;
            }
            return true;
        };
        if (!rankAll(nameRanks.get()))
        {
            if (database != nullptr && rankAll(database->readNameRanks.get()))
            {
                nameRanks = database->readNameRanks;
            }
            else
            {
                std::vector<juce::String> names;
                names.reserve(keys.size());
                for (const auto& key : keys)
                    names.push_back(key.lowerName);
                nameRanks = TKJuce_UPB_MDL_Manager::rankNames(names);
                rankAll(nameRanks.get());
            }
        }
        // The same unstable sort over the same sequence as the tree's own sort, so the rows end where it
        // would put them; the tree is then laid out once, where moving rows one by one costs a search each.
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return patchCompare(sortId, keys[a], keys[b]) < 0; });
        bool moved = false;
        for (size_t i = 0; i < order.size() && !moved; ++i)
            moved = order[i] != i;
        if (moved)
        {
            listTree.removeAllChildren(nullptr);
            for (const auto index : order)
                listTree.appendChild(rows[index], nullptr);
        }
    }
    selectPatchByName({});
}

void TKJuce_UPB_PatchList::fillPatchRows(const std::vector<RowSource>& patches)
{
    listTree.removeAllChildren(nullptr);
    triggerAsyncUpdate();
    if (fillReadRows(patches))
    {
        orderMayBeStale = false;
        selectPatchByName({});
        return;
    }
    std::unordered_set<juce::String> listed;
    for (const auto& patch : patches)
        if (patch.name.isNotEmpty() && listed.insert(patch.name).second)
            appendPatchRow(patch.name, patch.path, patch.favourite, patch.alpha);
    sortPatches(sortId);
}

bool TKJuce_UPB_PatchList::fillReadRows(const std::vector<RowSource>& patches)
{
    const auto* read = database != nullptr ? database->readNameIds.get() : nullptr;
    if (read == nullptr || database->readNameRanks == nullptr)
        return false;
    std::vector<const TKJuce_UPB_MDL_Manager::ListedName*> names;
    names.reserve(patches.size());
    for (const auto& patch : patches)
    {
        if (patch.name.isEmpty())
        {
            names.push_back(nullptr);
            continue;
        }
        const auto found = read->find(patch.name);
        if (found == read->end())
            return false;
        names.push_back(&found->second);
    }

    // The first patch of each name stays: a name's look-up is one and the same object, so the later ones
    // are found next to it in an order of those objects.
    std::vector<size_t> byName;
    byName.reserve(patches.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != nullptr)
            byName.push_back(i);
    std::sort(byName.begin(), byName.end(),
              [&names](size_t a, size_t b)
              { return names[a] != names[b] ? std::less<>()(names[a], names[b]) : a < b; });
    std::vector<bool> kept(patches.size(), false);
    for (size_t i = 0; i < byName.size(); ++i)
        kept[byName[i]] = i == 0 || names[byName[i]] != names[byName[i - 1]];

    std::vector<size_t> order;
    std::vector<PatchSortKey> keys;
    order.reserve(byName.size());
    keys.reserve(byName.size());
    for (size_t i = 0; i < patches.size(); ++i)
        if (kept[i])
        {
            order.push_back(order.size());
            keys.emplace_back(names[i]->rank, patches[i].favourite != 0, patches[i].alpha);
        }
    // The sort sortPatches makes of these rows appended in this order, which puts them where it would.
    if (sortId >= 1 && sortId <= 4)
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return patchCompare(sortId, keys[a], keys[b]) < 0; });
    nameRanks = database->readNameRanks;

    std::vector<size_t> source;
    source.reserve(order.size());
    for (size_t i = 0; i < patches.size(); ++i)
        if (kept[i])
            source.push_back(i);
    for (const auto index : order)
    {
        const auto& patch = patches[source[index]];
        appendRow(names[source[index]]->id, patch.path, patch.favourite, patch.alpha);
    }
    return true;
}

void TKJuce_UPB_PatchList::placePatchRow(const juce::String& name, const juce::String& path, int favourite,
                                         int alpha)
{
    juce::ValueTree row(name, {{PatchIds::path, path}, {PatchIds::favourite, favourite}});
    if (alpha >= 0)
        row.setProperty(PatchIds::alpha, alpha, nullptr);
    if (const auto existing = listTree.getChildWithName(name); existing.isValid())
    {
        if (existing.isEquivalentTo(row))
            return;
        listTree.removeChild(existing, nullptr);
    }

    // The rows are in the sort's order: the first row the new one sorts before is found by halving.
    auto index = listTree.getNumChildren();
    if (sortId >= 1 && sortId <= 4)
    {
        const PatchSortKey key(row);
        int low = 0;
        while (low < index)
        {
            const auto middle = (low + index) / 2;
            if (patchCompare(sortId, key, PatchSortKey(listTree.getChild(middle))) < 0)
                index = middle;
            else
                low = middle + 1;
        }
    }
    listTree.addChild(row, index, nullptr);
    triggerAsyncUpdate();
}

void TKJuce_UPB_PatchList::removePatchRow(const juce::String& name)
{
    if (name.isEmpty())
        return;
    if (const auto existing = listTree.getChildWithName(name); existing.isValid())
    {
        listTree.removeChild(existing, nullptr);
        triggerAsyncUpdate();
    }
}

void TKJuce_UPB_PatchList::selectPatchByName(juce::String name)
{
    if (!currentPatch.isValid())
        return;
    if (name.isEmpty())
        name = currentPatch[PatchIds::name].toString();

    const auto index = name.isEmpty() ? -1 : listTree.indexOf(listTree.getChildWithName(name));
    deliverPendingUpdate();
    // The list box may not have seen the latest rows yet.
    updateContent();
    silentSelection = true;
    if (index >= 0)
        selectRow(index, false, true);
    else
        deselectAllRows();
    silentSelection = false;
    triggerAsyncUpdate();
    scrollToEnsureRowIsOnscreen(index);
}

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
    currentPatch = {};
    deselectAllQuietly();
}

void TKJuce_UPB_PatchList::loadEntry(const juce::ValueTree& entry)
{
    if (database != nullptr && entry.isValid())
        database->selectPatch(entry.getType().toString(), true);
}

void TKJuce_UPB_PatchList::rowSelected(int row)
{
    if (silentSelection)
        return;
    clickLoaded = true;
    loadEntry(getEntry(row));
}

void TKJuce_UPB_PatchList::selectedRowsChanged(int lastRow)
{
    if (getNumSelectedRows() > 0 && guiState != nullptr)
        guiState->setProperty(stateKey, getSelectionState(), nullptr);

    if (lastRow >= 0)
        rowSelected(lastRow);
}

void TKJuce_UPB_PatchList::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    const auto loadedBySelection = clickLoaded;
    clickLoaded = false;
    if (e.getNumberOfClicks() > 1)
        return;

    if (e.mods.isLeftButtonDown() && !e.mods.isPopupMenu() && !loadedBySelection && isRowSelected(row))
        rowSelected(row);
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

void TKJuce_UPB_PatchList::selectSibling(int delta)
{
    const auto name = currentPatch[PatchIds::name].toString();
    if (name.isEmpty())
        return;
    const auto index = listTree.indexOf(listTree.getChildWithName(name));
    if (index < 0)
        return;
    loadEntry(listTree.getChild(index + delta));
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
    auto rows = getNumRows();
    if (rows <= 1)
        return;
    int pick = random.nextInt(rows);
    while (isRowSelected(pick))
    {
        rows = getNumRows();
        pick = random.nextInt(rows);
    }
    loadEntry(getEntry(pick));
}

void TKJuce_UPB_PatchList::deselectAllQuietly()
{
    silentSelection = true;
    deselectAllRows();
    silentSelection = false;
    triggerAsyncUpdate();
}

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

void TKJuce_UPB_PatchList::deletePatchEntry(const juce::ValueTree& entry)
{
    if (!entry.isValid() || database == nullptr)
        return;

    const auto name = entry.getType().toString();
    const juce::File file(entry[PatchIds::path].toString());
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

void TKJuce_UPB_PatchList::showPatchFile()
{
    const auto path = getEntry(getSelectedRow(0))[PatchIds::path].toString();
    if (path.isEmpty())
        return;
    const juce::File file(path);
    if (file.existsAsFile() && revealFile != nullptr)
        revealFile(file);
}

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
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
    {
        const auto entry = getEntry(row);
        look->drawPatchListRow(
            row, g, width, height, programChangeMode ? juce::String() : entry.getType().toString(),
            rowIsSelected,
            PatchListboxRowComponent::textRight(width, entry.hasProperty(PatchIds::alpha), look->textIndent));
    }
}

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

void TKJuce_UPB_PatchList::handleAsyncUpdate()
{
    setRowHeight(getScaledRowHeight());
    updateContent();
    repaint();
}
