/*
 * Turns a change of a row's selected flag into new filtered sets, new tags for the columns to its
 * right and a refilled patch list. The listener callback opens a Batch, refilters from the changed
 * column on, gathers the tags of the remaining entries and sets them on the next columns, which
 * re-enters the callback before the call returns. The Batch counts that nesting, so the outermost
 * one does the refill and drops the recorded walks. The sets hold slots of one index generation,
 * so index() is called before a set is read: it empties them when the library was indexed anew.
 */
#include "gui/browser/LibraryFilterCascade.h"

#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <algorithm>
#include <vector>

// The four column keys are read by restoreListSelections and reselectTags; searchBarText is the
// key setSearchText writes.
const juce::Identifier LibraryFilterCascade::colLBState{"colLBState"};
const juce::Identifier LibraryFilterCascade::catLBState{"catLBState"};
const juce::Identifier LibraryFilterCascade::typLBState{"typLBState"};
const juce::Identifier LibraryFilterCascade::timLBState{"timLBState"};
const juce::Identifier LibraryFilterCascade::searchBarText{"searchBarText"};
bool LibraryFilterCascade::replayTagWalks = true;

namespace
{
using Column = LibraryIndex::Column;

bool cascadeIsNumbered(Column column)
{
    return column == Column::types || column == Column::timbres;
}

// How many of the slot's tags for the column equal tag: its numbered tags read up to the first gap, or its
// one tag.
int cascadeMatchingTags(const LibraryIndex& index, LibraryIndex::Slot slot, Column column,
                        LibraryIndex::TagId tag)
{
    // A name the index does not know gives noTag. Without this test it would equal the noTag of
    // entries that have no tag in a one-tag column, and so match them.
    if (tag == LibraryIndex::noTag)
        return 0;
    if (!cascadeIsNumbered(column))
        return index.tagOf(slot, column) == tag ? 1 : 0;
    // With types0 = A, types1 = B and types3 = A the count for A is 1, because the missing types2
    // ends the reading.
    const auto tags = index.numberedTags(slot, column, LibraryIndex::Reach::upToGap);
    return static_cast<int>(std::count(tags.begin(), tags.end(), tag));
}

// Whether any tag of the slot for the column equals tag, also one after a gap or after the tenth: a
// deselected tag takes every entry that carries it with it.
bool cascadeCarriesAnywhere(const LibraryIndex& index, LibraryIndex::Slot slot, Column column,
                            LibraryIndex::TagId tag)
{
    if (!cascadeIsNumbered(column))
        return index.tagOf(slot, column) == tag;
    const auto tags = index.numberedTags(slot, column, LibraryIndex::Reach::all);
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}
} // namespace

// Keeps references to all it is given, so the lists, the keeper and the state pointer must outlive
// it. guiState refers to the caller's pointer itself: a tree put there later is the one used from
// then on.
LibraryFilterCascade::LibraryFilterCascade(TKJuce_UPB_MDL_Manager& libraryDatabase,
                                           LibraryIndexKeeper& indexKeeper,
                                           std::shared_ptr<juce::ValueTree>& state,
                                           TKJuce_UPB_List& collections, TKJuce_UPB_List& categories,
                                           TKJuce_UPB_List& types, TKJuce_UPB_List& timbres,
                                           TKJuce_UPB_PatchList& patches)
    : database(libraryDatabase)
    , keeper(indexKeeper)
    , guiState(state)
    , collectionList(collections)
    , categoryList(categories)
    , typesList(types)
    , timbresList(timbres)
    , patchList(patches)
{
    // A listener on a list's tree is also told of changes to its child rows, which is how a row's
    // flags arrive here.
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->listTree.addListener(this);
    patchList.listTree.addListener(this);
}

LibraryFilterCascade::~LibraryFilterCascade()
{
    // Needs the lists still alive: each tree must let go of this listener before it is gone.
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
    // Going from depth 2 to 1 does nothing here; going from 1 to 0 fills the list with the
    // arguments of the last request.
    if (--cascade.cascadeDepth == 0 && cascade.refillPending)
    {
        // Cleared before the fill, so a batch opened while the list is filled does not fill it a
        // second time when it ends.
        cascade.refillPending = false;
        cascade.fillPatchList(cascade.refillFiltered);
    }
    if (cascade.cascadeDepth == 0)
    {
        // Dropped even when no refill was asked for: once the batch is over entries may change
        // their tags, and a kept record would offer the old ones.
        cascade.tagWalks.clear();
        cascade.batchLibraryEntries.reset();
    }
}

LibraryIndex::Column LibraryFilterCascade::columnOf(const juce::String& key)
{
    if (key == PatchIds::types.toString())
        return Column::types;
    if (key == PatchIds::timbres.toString())
        return Column::timbres;
    if (key == PatchIds::category.toString())
        return Column::category;
    // Any key that is not one of the three above, not just the collection key, ends up here.
    return Column::collection;
}

const LibraryIndex& LibraryFilterCascade::index()
{
    // The index is fetched before the generation is compared, so if fetching it reads the library
    // anew, the comparison already sees that.
    const auto& current = keeper.index();
    if (keeper.generation() != setsGeneration)
    {
        setsGeneration = keeper.generation();
        // Emptied rather than translated, as a slot number may stand for another entry in the new
        // index. Walks and the library list hold slots or tag numbers of the old index too, so
        // they go with them.
        for (auto* set : {&collectionFilter, &categoryFilter, &typeFilter, &timbreFilter})
            set->clear();
        tagWalks.clear();
        batchLibraryEntries.reset();
    }
    return current;
}

LibraryFilterCascade::FilteredSet LibraryFilterCascade::libraryEntries()
{
    const auto& library = index();
    // Outside a batch nothing would drop a kept list at the right time, so the slots are listed
    // afresh on each call.
    if (cascadeDepth == 0)
        return library.liveSlots();
    if (!batchLibraryEntries.has_value())
        batchLibraryEntries = FilteredSet(library.liveSlots());
    return *batchLibraryEntries;
}

void LibraryFilterCascade::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == PatchIds::multidrag)
        return;

    if (property == PatchIds::selected)
    {
        // Opened before the filters run, so the selections that setting tags makes in later
        // columns nest inside it and the refill waits for the end of this block.
        const Batch batch(*this);
        // Read before replayTagDeselection, which decides by what is still selected after this
        // change.
        populateCurrentTagArrays();
        const auto selected = static_cast<bool>(tree[PatchIds::selected]);
        if (!replayTagDeselection(tree, selected))
            updateFilteredLists(tree.getParent().getType(), TKJuce_UPB_List::getFilterName(tree), selected);
    }
    else if (property == PatchIds::favourite)
    {
        markedOutOfOrder(tree, property);
        // The value is compared as text: true, the number 1 and the text "1" count as favourite,
        // and a missing property does not.
        if (onFavouriteChanged != nullptr)
            onFavouriteChanged(tree[PatchIds::favourite].toString() == "1", tree);
    }
    else if (property == PatchIds::alpha)
    {
        markedOutOfOrder(tree, property);
        // Removing a property also reports a change, so a row without the property is passed on as
        // -1.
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
    // Only these two columns are read, as they are the ones replayTagDeselection runs again from
    // the remaining selection.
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

// Removing a tag takes out each entry that carries it, even one another selected tag still wants.
// With A and B selected and an entry tagged with both, deselecting A would lose it; emptying the
// set and adding B again keeps it. Answers false, with nothing done, where the plain update is to
// run.
bool LibraryFilterCascade::replayTagDeselection(juce::ValueTree row, bool selected)
{
    const auto parent = row.getParent();
    auto replay = [&](const juce::StringArray& names)
    {
        const auto type = parent.getType();
        // A copy is needed: updateFilteredLists sets tags on later columns, which re-enters the
        // callback and rewrites the very array names refers to.
        const auto remaining = names;
        // An empty name with false empties the column's set, so the loop builds it from nothing,
        // tag after tag in row order.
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
    // Reached when no row of the column stays selected, or for another column: the plain removal
    // is enough there.
    return false;
}

void LibraryFilterCascade::filterTagList(bool andMode, const FilteredSet& source, FilteredSet& dest,
                                         const juce::String& name, bool selected, const juce::String& key,
                                         const juce::ValueTree& listTree)
{
    const auto& library = index();
    if (andMode)
        filterTagListAnd(library, source, dest, name, selected, key, listTree);
    else
        filterTagListOr(library, source, dest, name, selected, key);
}

void LibraryFilterCascade::filterTagListOr(const LibraryIndex& index, const FilteredSet& source,
                                           FilteredSet& dest, const juce::String& name, bool selected,
                                           const juce::String& key)
{
    if (name.isEmpty())
    {
        if (selected)
        {
            // Assigning shares the source's list and copies no slots, so a later column with "ALL"
            // costs nothing extra.
            if (&dest != &source)
                dest = source;
        }
        else
        {
            dest.clear();
        }
        return;
    }

    const auto column = columnOf(key);
    const auto tag = index.findTag(name);
    if (selected)
    {
        // An entry is added once for each of its tags that matches, with no test against dest. The source
        // may be dest itself, which the first match would make a list of its own: it is read first.
        const auto from = source;
        // Taken at the first match, so a tag that matches nothing leaves dest sharing its list.
        // With dest {3} and source {3, 5}, where 3 carries the tag once and 5 twice, dest becomes
        // {3, 3, 5, 5}.
        FilteredSet::Entries* added = nullptr;
        for (const auto slot : from)
            for (int copies = cascadeMatchingTags(index, slot, column, tag); --copies >= 0;)
            {
                if (added == nullptr)
                    added = &dest.edit();
                added->push_back(slot);
            }
        return;
    }

    // cascadeCarriesAnywhere does not test for noTag itself: without this return an unknown name
    // would remove the entries that have no tag in the column.
    if (tag == LibraryIndex::noTag)
        return;
    const auto removed = [&](LibraryIndex::Slot slot)
    { return cascadeCarriesAnywhere(index, slot, column, tag); };
    // A set another column shares is copied only when something leaves it.
    const auto first = std::find_if(dest.begin(), dest.end(), removed);
    if (first == dest.end())
        return;
    // Kept as an offset because edit() may give dest a new list, to which the iterator first does
    // not belong. For {4, 7, 9, 7} losing slot 7 the offset is 1, slot 4 is not tested again, and
    // {4, 9} remains.
    const auto kept = first - dest.begin();
    auto& entries = dest.edit();
    entries.erase(std::remove_if(entries.begin() + kept, entries.end(), removed), entries.end());
}

// The name matters only when it is empty. Otherwise the rows selected in listTree decide, so
// selecting and deselecting a tag both rebuild dest from source.
void LibraryFilterCascade::filterTagListAnd(const LibraryIndex& index, const FilteredSet& source,
                                            FilteredSet& dest, const juce::String& name, bool selected,
                                            const juce::String& key, const juce::ValueTree& listTree)
{
    if (name.isEmpty())
    {
        filterTagListOr(index, source, dest, name, selected, key);
        return;
    }

    juce::StringArray wanted;
    for (const auto& row : listTree)
        if (static_cast<bool>(row[PatchIds::selected]) && !TKJuce_UPB_List::isAllRow(row))
            wanted.add(row.getType().toString());
    // With no tag selected dest stays as it was; it is neither emptied nor set to the source.
    if (wanted.isEmpty())
        return;

    // Narrowed tag by tag: what carries the first tag, of that what carries the second, and so on.
    const auto column = columnOf(key);
    auto work = source;
    for (const auto& text : wanted)
    {
        // The copies multiply: a slot with tags A, A and B, filtered by A and then B, stands in
        // the result 2 x 1 = 2 times. A tag the index does not know matches nothing and leaves the
        // result empty.
        const auto tag = index.findTag(text);
        FilteredSet::Entries narrowed;
        for (const auto slot : work)
            for (int i = cascadeMatchingTags(index, slot, column, tag); --i >= 0;)
                narrowed.push_back(slot);
        work = std::move(narrowed);
    }
    dest = work;
}

void LibraryFilterCascade::filterTypesAndTimbres(bool selected)
{
    // Types come first because typeFilter is the source of the Timbres filter below. Each column
    // uses the name of its last change, also when the change came from a column further left.
    filterTagList(typesAnd, categoryFilter, typeFilter, currentType, selected, PatchIds::types.toString(),
                  typesList.listTree);
    filterTagList(timbresAnd, typeFilter, timbreFilter, currentTimbre, selected, PatchIds::timbres.toString(),
                  timbresList.listTree);
}

// Each branch keeps the same order: filter, clear the names, gather tags, then set them. Setting
// comes last because it re-enters this function for the next column, which needs the finished set
// of this one.
void LibraryFilterCascade::updateFilteredLists(const juce::Identifier& listType, const juce::String& rowName,
                                               bool selected)
{
    const auto& library = index();
    if (listType == collectionList.listTree.getType())
    {
        currentCollection = rowName;
        // The Collection column has no column before it, so its source is the whole library.
        filterTagListOr(library, libraryEntries(), collectionFilter, currentCollection, selected,
                        PatchIds::collection.toString());
        filterTagListOr(library, collectionFilter, categoryFilter, currentCategory, selected,
                        PatchIds::category.toString());
        filterTypesAndTimbres(selected);
        clearNames(categoryNames, categorySeen);
        clearNames(typeNames, typeSeen);
        clearNames(timbreNames, timbreSeen);
        collectTagsOf(collectionFilter);
        collectionList.sortTags(0);
        // A copy is passed, as the nested run may clear and refill the name arrays while setTags
        // is still at work. The arrays passed on the next two lines are then those the nested runs
        // left behind.
        categoryList.setTags(juce::StringArray(categoryNames));
        typesList.setTags(juce::StringArray(typeNames));
        timbresList.setTags(juce::StringArray(timbreNames));
    }
    else if (listType == categoryList.listTree.getType())
    {
        currentCategory = rowName;
        filterTagListOr(library, collectionFilter, categoryFilter, currentCategory, selected,
                        PatchIds::category.toString());
        filterTypesAndTimbres(selected);
        // categoryNames is not cleared here: this branch does not offer it, and the Collection
        // branch clears it before using it.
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
        // The one branch that asks for a refill. Changes further left get here through the "ALL"
        // row selected when the Timbres tags are set.
        refreshPatchList(true);
    }
}

void LibraryFilterCascade::setAndMode(bool typesColumn, bool andMode)
{
    const Batch batch(*this);
    (typesColumn ? typesAnd : timbresAnd) = andMode;
    auto& list = typesColumn ? typesList : timbresList;
    // Read before "ALL" is selected, which replaces this selection.
    const auto rows = list.getSelectedRows();
    // Setting a flag to the value it already has reports no change, so the filter would not run
    // again. Going through "ALL" clears the flags first, and each reselected row then filters in
    // the new mode. Row 0 is "ALL" itself and is skipped below.
    list.selectTag(0, true);
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] > 0)
            list.selectTag(rows[i], false);
}

// Names and marks must be emptied together: a mark left standing would keep its tag out of the new
// names.
void LibraryFilterCascade::clearNames(juce::StringArray& names, std::vector<char>& seen)
{
    names.clear();
    std::fill(seen.begin(), seen.end(), 0);
}

void LibraryFilterCascade::noteTag(LibraryIndex::TagId tag, juce::StringArray& names, std::vector<char>& seen)
{
    if (tag == LibraryIndex::noTag)
        return;
    // Grown to cover all the tags of the index at once: with 40 tags and an empty array, tag 12
    // makes it 41 long, and later tags need no growth.
    if (seen.size() <= static_cast<size_t>(tag))
        seen.resize(static_cast<size_t>(index().numTags()) + 1, 0);
    if (seen[static_cast<size_t>(tag)] != 0)
        return;
    seen[static_cast<size_t>(tag)] = 1;
    names.add(index().tagText(tag));
}

LibraryFilterCascade::TagWalk LibraryFilterCascade::walkTags(const LibraryIndex& index,
                                                             const FilteredSet& entries)
{
    // Each column's tags once, in the order the walk meets them; the numbered ones up to the first gap.
    TagWalk walk;
    // Shares the list. A filter set changed afterwards makes its own copy, so the record still
    // holds exactly the entries that were walked.
    walk.entries = entries;
    // Four marks for each tag, one per column, as the same tag number may occur in several
    // columns. Tag 5 in Timbres has its mark at 5 x 4 + 3 = 23.
    std::vector<char> seen(static_cast<size_t>(index.numTags()) * 4, 0);
    const auto note = [&seen](std::vector<LibraryIndex::TagId>& to, size_t column, LibraryIndex::TagId tag)
    {
        if (tag == LibraryIndex::noTag)
            return;
        auto& mark = seen[static_cast<size_t>(tag) * 4 + column];
        if (mark == 0)
        {
            mark = 1;
            to.push_back(tag);
        }
    };
    for (const auto slot : entries)
    {
        note(walk.collections, 0, index.tagOf(slot, Column::collection));
        note(walk.categories, 1, index.tagOf(slot, Column::category));
        for (const auto tag : index.numberedTags(slot, Column::types, LibraryIndex::Reach::upToGap))
            note(walk.types, 2, tag);
        for (const auto tag : index.numberedTags(slot, Column::timbres, LibraryIndex::Reach::upToGap))
            note(walk.timbres, 3, tag);
    }
    return walk;
}

void LibraryFilterCascade::offerTags(const TagWalk& walk)
{
    const auto& library = index();
    // Collections go straight into their list, while the other tags only go into the name arrays,
    // which updateFilteredLists hands to the columns.
    for (const auto tag : walk.collections)
        collectionList.addTag(library.tagText(tag));
    for (const auto tag : walk.categories)
        noteTag(tag, categoryNames, categorySeen);
    for (const auto tag : walk.types)
        noteTag(tag, typeNames, typeSeen);
    for (const auto tag : walk.timbres)
        noteTag(tag, timbreNames, timbreSeen);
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
                offerTags(walk);
                return;
            }

    auto walk = walkTags(index(), entries);
    offerTags(walk);
    // Recorded only inside a batch, whose end clears the records, and only after offering, since
    // the move empties walk.
    if (cascadeDepth > 0)
        tagWalks.push_back(std::move(walk));
}

void LibraryFilterCascade::repopulateLists()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
    {
        // The null argument means the change is made without an undo manager.
        list->listTree.removeAllChildren(nullptr);
        list->updateContent();
        list->triggerAsyncUpdate();
    }
    patchList.clearRows();

    // The row starts unselected, so selecting it later is a real change and starts the cascade.
    collectionList.listTree.appendChild(
        juce::ValueTree(PatchIds::ALL, {{PatchIds::selected, false}, {TKJuce_UPB_List::allRowId, true}}),
        nullptr);
    collectionList.updateContent();
    // The names gathered here are not offered: the cascade gathers them again before it uses them.
    batchLibraryEntries.reset();
    collectTagsOf(libraryEntries());
}

void LibraryFilterCascade::restoreListSelection(TKJuce_UPB_List& list, const juce::var& stored,
                                                bool deselectOthers)
{
    // repopulateLists leaves an update pending; it is delivered now so that it does not arrive
    // after the selection made below.
    list.deliverPendingUpdate();
    list.clearSelection();
    // When none of the stored tags is found, "ALL" is selected, so the column still passes its
    // entries on.
    if (list.selectStoredRows(stored, deselectOthers) == 0)
        list.selectTag(0, true);
}

void LibraryFilterCascade::restoreListSelections()
{
    // Each selection rewrites the state of the columns to its right: read them all first.
    const auto snapshot = guiState != nullptr ? guiState->createCopy() : juce::ValueTree();
    const Batch batch(*this);
    repopulateLists();
    // The order is from left to right, because each selection sets the tags of the columns after
    // it, and a tag can be selected only once its row is there. Without a GUI state the stored
    // values are void.
    restoreListSelection(collectionList, snapshot[colLBState], true);
    restoreListSelection(categoryList, snapshot[catLBState], true);
    restoreListSelection(typesList, snapshot[typLBState], false);
    restoreListSelection(timbresList, snapshot[timLBState], false);
}

void LibraryFilterCascade::reselectTags(const juce::ValueTree& guiStateSnapshot)
{
    // A ValueTree is a handle to shared data, so the argument may be the live state, which the
    // selections below rewrite; createCopy detaches it.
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
        // A later request in the same batch overwrites the earlier one: asked with true and then
        // false, the list shows the whole library.
        refillPending = true;
        refillFiltered = filtered;
        return;
    }
    fillPatchList(filtered);
}

void LibraryFilterCascade::fillPatchList(bool filtered)
{
    // followEntryChange reads this and leaves the work to a refill while the whole library is
    // listed.
    listsWholeLibrary = !filtered;
    // Comes before timbreFilter is read, as index() may empty it.
    const auto& library = index();
    // A patch that carries a selected tag twice stands in the filtered set twice, and is listed once (the
    // patch list keeps the first of each name).
    const auto source = filtered ? timbreFilter : libraryEntries();
    std::vector<Slot> patches;
    patches.reserve(source.size());
    const bool searching = searchActive && searchText.isNotEmpty();
    // An entry whose name starts with a zero byte has an empty name and is not listed, whether or
    // not a search is on.
    for (const auto slot : source)
        if (*library.nameBytes(slot) != 0 && (!searching || library.nameContainsIgnoreCase(slot, searchText)))
            patches.push_back(slot);
    patchList.setRowSlots(std::move(patches));
}

void LibraryFilterCascade::setSearchText(const juce::String& text)
{
    const auto wholeLibrary = text.startsWithChar('~');
    // "~bass" searches the whole library for "bass". "~" alone leaves no search text, so the whole
    // library is listed unsearched, and an empty text lists the filtered set.
    searchText = wholeLibrary ? text.substring(1) : text;
    searchActive = searchText.isNotEmpty();
    refreshPatchList(!wholeLibrary);

    if (guiState != nullptr)
        guiState->setProperty(searchBarText, searchText, nullptr);
}
