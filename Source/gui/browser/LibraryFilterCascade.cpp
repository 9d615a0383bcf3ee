#include "gui/browser/LibraryFilterCascade.h"

#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

const juce::Identifier LibraryFilterCascade::colLBState{"colLBState"};
const juce::Identifier LibraryFilterCascade::catLBState{"catLBState"};
const juce::Identifier LibraryFilterCascade::typLBState{"typLBState"};
const juce::Identifier LibraryFilterCascade::timLBState{"timLBState"};
const juce::Identifier LibraryFilterCascade::searchBarText{"searchBarText"};
bool LibraryFilterCascade::replayTagWalks = true;

namespace
{
bool cascadeIsNumberedKey(const juce::String& key)
{
    return key == PatchIds::types.toString() || key == PatchIds::timbres.toString();
}

// How many of the entry's numbered tags, read up to the first gap, equal name.
int cascadeMatchingTags(const juce::ValueTree& entry, const juce::String& key, const juce::String& name)
{
    int matches = 0;
    LibraryFilterCascade::forEachNumberedTag(
        entry, key, [&](const juce::String& value) { matches += value == name ? 1 : 0; });
    return matches;
}

// Whether any numbered tag of the entry equals name, also one after a gap or after the tenth: a deselected
// tag takes every entry that carries it with it.
bool cascadeCarriesAnywhere(const juce::ValueTree& entry, const juce::String& key, const juce::String& name)
{
    for (int i = 0; i < entry.getNumProperties(); ++i)
    {
        const auto property = entry.getPropertyName(i);
        const auto text = property.toString();
        if (text.length() > key.length() && text.startsWith(key) &&
            text.substring(key.length()).containsOnly("0123456789") && entry[property].toString() == name)
            return true;
    }
    return false;
}
} // namespace

LibraryFilterCascade::LibraryFilterCascade(TKJuce_UPB_MDL_Manager& libraryDatabase,
                                           std::shared_ptr<juce::ValueTree>& state,
                                           TKJuce_UPB_List& collections, TKJuce_UPB_List& categories,
                                           TKJuce_UPB_List& types, TKJuce_UPB_List& timbres,
                                           TKJuce_UPB_PatchList& patches)
    : database(libraryDatabase)
    , guiState(state)
    , collectionList(collections)
    , categoryList(categories)
    , typesList(types)
    , timbresList(timbres)
    , patchList(patches)
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->listTree.addListener(this);
    patchList.listTree.addListener(this);
}

LibraryFilterCascade::~LibraryFilterCascade()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->listTree.removeListener(this);
    patchList.listTree.removeListener(this);
}

LibraryFilterCascade::Batch::Batch(LibraryFilterCascade& c)
    : cascade(c)
{
    ++cascade.cascadeDepth;
}

LibraryFilterCascade::Batch::~Batch()
{
    if (--cascade.cascadeDepth == 0 && cascade.refillPending)
    {
        cascade.refillPending = false;
        cascade.fillPatchList(cascade.refillFiltered);
    }
    if (cascade.cascadeDepth == 0)
    {
        cascade.tagWalks.clear();
        cascade.batchLibraryEntries.reset();
    }
}

std::vector<juce::ValueTree> LibraryFilterCascade::entriesOf(const juce::ValueTree& library)
{
    std::vector<juce::ValueTree> entries;
    entries.reserve(static_cast<size_t>(library.getNumChildren()));
    for (const auto& entry : library)
        entries.push_back(entry);
    return entries;
}

LibraryFilterCascade::FilteredSet LibraryFilterCascade::libraryEntries()
{
    if (cascadeDepth == 0)
        return entriesOf(database.libraryTree);
    if (!batchLibraryEntries.has_value())
        batchLibraryEntries = FilteredSet(entriesOf(database.libraryTree));
    return *batchLibraryEntries;
}

void LibraryFilterCascade::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == PatchIds::multidrag)
        return;

    if (property == PatchIds::selected)
    {
        const Batch batch(*this);
        populateCurrentTagArrays();
        const auto selected = static_cast<bool>(tree[PatchIds::selected]);
        if (!replayTagDeselection(tree, selected))
            updateFilteredLists(tree.getParent().getType(), TKJuce_UPB_List::getFilterName(tree), selected);
    }
    else if (property == PatchIds::favourite)
    {
        markedOutOfOrder(tree, property);
        if (onFavouriteChanged != nullptr)
            onFavouriteChanged(tree[PatchIds::favourite].toString() == "1", tree);
    }
    else if (property == PatchIds::alpha)
    {
        markedOutOfOrder(tree, property);
        if (onAlphaChanged != nullptr)
            onAlphaChanged(tree.hasProperty(PatchIds::alpha) ? static_cast<int>(tree[PatchIds::alpha]) : -1,
                           tree);
    }
}

void LibraryFilterCascade::markedOutOfOrder(const juce::ValueTree& row, const juce::Identifier& property)
{
    // A mark does not move its row: the list is in its order again at its next sort.
    if (row.getParent() == patchList.listTree && patchList.sortsBy(property))
        patchList.orderMayBeStale = true;
}

void LibraryFilterCascade::populateCurrentTagArrays()
{
    collectSelectedTags(selectedTypes, typesList);
    collectSelectedTags(selectedTimbres, timbresList);
}

void LibraryFilterCascade::collectSelectedTags(juce::StringArray& out, TKJuce_UPB_List& list)
{
    out.clear();
    const auto rows = list.getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (const auto entry = list.getEntry(rows[i]); entry.isValid())
            out.add(TKJuce_UPB_List::getFilterName(entry));
}

bool LibraryFilterCascade::replayTagDeselection(juce::ValueTree row, bool selected)
{
    const auto parent = row.getParent();
    auto replay = [&](const juce::StringArray& names)
    {
        const auto type = parent.getType();
        const auto remaining = names;
        updateFilteredLists(type, {}, false);
        for (const auto& name : remaining)
            updateFilteredLists(type, name, true);
        return true;
    };

    if (selected)
        return false;
    if (parent == typesList.listTree && !selectedTypes.isEmpty())
        return replay(selectedTypes);
    if (parent == timbresList.listTree && !selectedTimbres.isEmpty())
        return replay(selectedTimbres);
    return false;
}

void LibraryFilterCascade::filterTagList(bool andMode, const FilteredSet& source, FilteredSet& dest,
                                         const juce::String& name, bool selected, const juce::String& key,
                                         const juce::ValueTree& listTree)
{
    if (andMode)
        filterTagListAnd(source, dest, name, selected, key, listTree);
    else
        filterTagListOr(source, dest, name, selected, key);
}

void LibraryFilterCascade::filterTagListOr(const FilteredSet& source, FilteredSet& dest,
                                           const juce::String& name, bool selected, const juce::String& key)
{
    if (name.isEmpty())
    {
        if (selected)
        {
            if (&dest != &source)
                dest = source;
        }
        else
        {
            dest.clear();
        }
        return;
    }

    const auto numbered = cascadeIsNumberedKey(key);
    const juce::Identifier property(key);
    if (selected)
    {
        // An entry is added once for each of its tags that matches, with no test against dest. The source
        // may be dest itself, which the first match would make a list of its own: it is read first.
        const auto from = source;
        FilteredSet::Entries* added = nullptr;
        for (const auto& child : from)
        {
            const auto copies = numbered ? cascadeMatchingTags(child, key, name)
                                         : (child[property].toString() == name ? 1 : 0);
            for (int i = 0; i < copies; ++i)
            {
                if (added == nullptr)
                    added = &dest.edit();
                added->push_back(child);
            }
        }
        return;
    }

    const auto removed = [&](const juce::ValueTree& child)
    { return numbered ? cascadeCarriesAnywhere(child, key, name) : child[property].toString() == name; };
    // A set another column shares is copied only when something leaves it.
    const auto first = std::find_if(dest.begin(), dest.end(), removed);
    if (first == dest.end())
        return;
    const auto kept = first - dest.begin();
    auto& entries = dest.edit();
    entries.erase(std::remove_if(entries.begin() + kept, entries.end(), removed), entries.end());
}

void LibraryFilterCascade::filterTagListAnd(const FilteredSet& source, FilteredSet& dest,
                                            const juce::String& name, bool selected, const juce::String& key,
                                            const juce::ValueTree& listTree)
{
    if (name.isEmpty())
    {
        filterTagListOr(source, dest, name, selected, key);
        return;
    }

    juce::StringArray wanted;
    for (const auto& row : listTree)
        if (static_cast<bool>(row[PatchIds::selected]) && !TKJuce_UPB_List::isAllRow(row))
            wanted.add(row.getType().toString());
    if (wanted.isEmpty())
        return;

    // Narrowed tag by tag: what carries the first tag, of that what carries the second, and so on.
    auto work = source;
    for (const auto& tag : wanted)
    {
        FilteredSet::Entries narrowed;
        for (const auto& child : work)
            for (int i = cascadeMatchingTags(child, key, tag); --i >= 0;)
                narrowed.push_back(child);
        work = std::move(narrowed);
    }
    dest = work;
}

void LibraryFilterCascade::filterTypesAndTimbres(bool selected)
{
    filterTagList(typesAnd, categoryFilter, typeFilter, currentType, selected, PatchIds::types.toString(),
                  typesList.listTree);
    filterTagList(timbresAnd, typeFilter, timbreFilter, currentTimbre, selected, PatchIds::timbres.toString(),
                  timbresList.listTree);
}

void LibraryFilterCascade::updateFilteredLists(const juce::Identifier& listType, const juce::String& rowName,
                                               bool selected)
{
    if (listType == collectionList.listTree.getType())
    {
        currentCollection = rowName;
        filterTagListOr(libraryEntries(), collectionFilter, currentCollection, selected,
                        PatchIds::collection.toString());
        filterTagListOr(collectionFilter, categoryFilter, currentCategory, selected,
                        PatchIds::category.toString());
        filterTypesAndTimbres(selected);
        clearNames(categoryNames, categorySeen);
        clearNames(typeNames, typeSeen);
        clearNames(timbreNames, timbreSeen);
        collectTagsOf(collectionFilter);
        collectionList.sortTags(0);
        categoryList.setTags(juce::StringArray(categoryNames));
        typesList.setTags(juce::StringArray(typeNames));
        timbresList.setTags(juce::StringArray(timbreNames));
    }
    else if (listType == categoryList.listTree.getType())
    {
        currentCategory = rowName;
        filterTagListOr(collectionFilter, categoryFilter, currentCategory, selected,
                        PatchIds::category.toString());
        filterTypesAndTimbres(selected);
        clearNames(typeNames, typeSeen);
        clearNames(timbreNames, timbreSeen);
        collectTagsOf(categoryFilter);
        typesList.setTags(juce::StringArray(typeNames));
        timbresList.setTags(juce::StringArray(timbreNames));
    }
    else if (listType == typesList.listTree.getType())
    {
        currentType = rowName;
        filterTypesAndTimbres(selected);
        clearNames(timbreNames, timbreSeen);
        collectTagsOf(typeFilter);
        timbresList.setTags(juce::StringArray(timbreNames));
    }
    else if (listType == timbresList.listTree.getType())
    {
        currentTimbre = rowName;
        filterTagList(timbresAnd, typeFilter, timbreFilter, currentTimbre, selected,
                      PatchIds::timbres.toString(), timbresList.listTree);
        refreshPatchList(true);
    }
}

void LibraryFilterCascade::setAndMode(bool typesColumn, bool andMode)
{
    const Batch batch(*this);
    (typesColumn ? typesAnd : timbresAnd) = andMode;
    auto& list = typesColumn ? typesList : timbresList;
    const auto rows = list.getSelectedRows();
    list.selectTag(0, true);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] > 0)
            list.selectTag(rows[i], false);
}

void LibraryFilterCascade::clearNames(juce::StringArray& names, std::unordered_set<juce::String>& seen)
{
    names.clear();
    seen.clear();
}

void LibraryFilterCascade::noteTag(const juce::String& value, juce::StringArray& names,
                                   std::unordered_set<juce::String>& seen)
{
    if (value.isNotEmpty() && seen.insert(value).second)
        names.add(value);
}

void LibraryFilterCascade::offerTags(const LibraryTagWalk& walk)
{
    for (const auto& collection : walk.collectionsAdded)
        collectionList.addTag(collection);
    for (const auto& value : walk.categories)
        noteTag(value, categoryNames, categorySeen);
    for (const auto& value : walk.types)
        noteTag(value, typeNames, typeSeen);
    for (const auto& value : walk.timbres)
        noteTag(value, timbreNames, timbreSeen);
}

void LibraryFilterCascade::collectTagsOf(const FilteredSet& entries)
{
    // The nested steps of one change walk the same set again and again (every column's "ALL" hands its set
    // on whole). While a batch lasts the entries' tags do not change, so a walk over a set walked already
    // is replayed from its record: the same tags asked for in the same order give the same columns.
    if (cascadeDepth > 0 && replayTagWalks)
        for (const auto& walk : tagWalks)
            if (walk.entries == entries)
            {
                offerTags(walk.tags);
                return;
            }

    auto tags = LibraryTagWalk::ofEntries(entries);
    offerTags(tags);
    if (cascadeDepth > 0)
        tagWalks.push_back({entries, std::move(tags)});
}

void LibraryFilterCascade::repopulateLists()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
    {
        list->listTree.removeAllChildren(nullptr);
        list->updateContent();
        list->triggerAsyncUpdate();
    }
    patchList.listTree.removeAllChildren(nullptr);
    patchList.triggerAsyncUpdate();

    collectionList.listTree.appendChild(
        juce::ValueTree(PatchIds::ALL, {{PatchIds::selected, false}, {TKJuce_UPB_List::allRowId, true}}),
        nullptr);
    collectionList.updateContent();
    // The names gathered here are not offered: the cascade gathers them again before it uses them. The
    // whole library's walk comes from its read while the library is as read.
    batchLibraryEntries.reset();
    if (const auto prepared = database.readTagWalk(); prepared != nullptr)
    {
        offerTags(*prepared);
        if (cascadeDepth > 0)
            tagWalks.push_back({libraryEntries(), *prepared});
    }
    else
    {
        collectTagsOf(libraryEntries());
    }
}

void LibraryFilterCascade::restoreListSelection(TKJuce_UPB_List& list, const juce::var& stored,
                                                bool deselectOthers)
{
    list.deliverPendingUpdate();
    list.clearSelection();
    if (list.selectStoredRows(stored, deselectOthers) == 0)
        list.selectTag(0, true);
}

void LibraryFilterCascade::restoreListSelections()
{
    // Each selection rewrites the state of the columns to its right: read them all first.
    const auto snapshot = guiState != nullptr ? guiState->createCopy() : juce::ValueTree();
    const Batch batch(*this);
    repopulateLists();
    restoreListSelection(collectionList, snapshot[colLBState], true);
    restoreListSelection(categoryList, snapshot[catLBState], true);
    restoreListSelection(typesList, snapshot[typLBState], false);
    restoreListSelection(timbresList, snapshot[timLBState], false);
}

void LibraryFilterCascade::reselectTags(const juce::ValueTree& guiStateSnapshot)
{
    const auto snapshot = guiStateSnapshot.createCopy();
    const Batch batch(*this);
    collectionList.selectStoredRows(snapshot[colLBState]);
    categoryList.selectStoredRows(snapshot[catLBState]);
    typesList.selectStoredRows(snapshot[typLBState]);
    timbresList.selectStoredRows(snapshot[timLBState]);
}

void LibraryFilterCascade::refreshPatchList(bool filtered)
{
    if (cascadeDepth > 0)
    {
        refillPending = true;
        refillFiltered = filtered;
        return;
    }
    fillPatchList(filtered);
}

void LibraryFilterCascade::fillPatchList(bool filtered)
{
    listsWholeLibrary = !filtered;
    // A patch that carries a selected tag twice stands in the filtered set twice, and is listed once.
    std::vector<TKJuce_UPB_PatchList::RowSource> patches;
    patches.reserve(filtered ? timbreFilter.size()
                             : static_cast<size_t>(database.libraryTree.getNumChildren()));
    const auto add = [&](const juce::ValueTree& child)
    {
        auto name = child[PatchIds::name].toString();
        if (name.isEmpty() ||
            (searchActive && searchText.isNotEmpty() && !name.containsIgnoreCase(searchText)))
            return;
        const auto* alpha = child.getPropertyPointer(PatchIds::alpha);
        patches.push_back({std::move(name), child[PatchIds::path].toString(),
                           static_cast<int>(child[PatchIds::favourite]),
                           alpha != nullptr ? static_cast<int>(*alpha) : -1});
    };
    if (filtered)
        for (const auto& child : timbreFilter)
            add(child);
    else
        for (const auto& child : database.libraryTree)
            add(child);
    patchList.fillPatchRows(patches);
}

void LibraryFilterCascade::setSearchText(const juce::String& text)
{
    const auto wholeLibrary = text.startsWithChar('~');
    searchText = wholeLibrary ? text.substring(1) : text;
    searchActive = searchText.isNotEmpty();
    refreshPatchList(!wholeLibrary);

    if (guiState != nullptr)
        guiState->setProperty(searchBarText, searchText, nullptr);
}
