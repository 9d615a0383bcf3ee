#pragma once

#include "gui/browser/LibraryEntrySet.h"
#include "gui/browser/LibraryIndex.h"
#include "patches/LibraryTagWalk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class TKJuce_UPB_List;
class TKJuce_UPB_PatchList;
class TKJuce_UPB_MDL_Manager;
class LibraryIndexKeeper;

// The library view's narrowing from left to right: the rows selected in the Collection column choose a
// set of patches, the Category column narrows it, then Types, then Timbres, and the Patch column lists
// what is left, narrowed further by the search text. Each column's filtered set is a view of the library's
// index (LibraryIndex): the slots of its entries, never copies of them, and the columns whose sets are the
// same share one list; filtering, gathering tags and searching read the index's compact keys, not the
// entries. Collection and Category combine their selected rows with OR, Types and Timbres with AND or OR as
// their switches say. Tag values compare exactly; the name search ignores case, and a leading "~" searches
// the whole library whatever the columns select, until the next change of a column. The numbered tags of an
// entry (types0, types1, ...) are read from 0 up to the first missing number.
//
// It listens to the five lists' trees: a row's "selected" flag changing runs the cascade from that
// column on. Setting a column's tags selects its "ALL" row, which re-enters the cascade for the next
// column before the call returns, so every change ends in the patch list being refilled: once, when the
// outermost change is done, as only the last of the nested refills would stay.
//
// The selections are kept in the GUI state by tag name, so a rescan or a rename that moves rows leaves
// the same tags selected; a restore gives the Collection and Category columns back only the last tag
// they had selected, the Types and Timbres columns all of theirs. Message thread only.
class LibraryFilterCascade : public juce::ValueTree::Listener
{
public:
    // Slots of the library's entries in filter order; an entry that carries a selected tag twice stands in it
    // twice.
    using FilteredSet = LibraryEntrySet;
    using Slot = LibraryIndex::Slot;

    LibraryFilterCascade(TKJuce_UPB_MDL_Manager& database, LibraryIndexKeeper& keeper,
                         std::shared_ptr<juce::ValueTree>& guiState, TKJuce_UPB_List& collections,
                         TKJuce_UPB_List& categories, TKJuce_UPB_List& types, TKJuce_UPB_List& timbres,
                         TKJuce_UPB_PatchList& patches);
    ~LibraryFilterCascade() override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    // The search box's text changed. The GUI state keeps the search text without a leading "~", so the
    // search box of the next panel searches the filtered set.
    void setSearchText(const juce::String& text);

    // Re-runs the filters of the column of listType and those to its right. rowName is the changed row's
    // filter name, empty for the "ALL" row.
    void updateFilteredLists(const juce::Identifier& listType, const juce::String& rowName, bool selected);

    // Empties the lists and offers every collection of the library.
    void repopulateLists();
    // repopulateLists, then selects the tags the GUI state records.
    void restoreListSelections();
    // Selects again the tags recorded in a copy of the GUI state, adding to the present selections.
    void reselectTags(const juce::ValueTree& guiStateSnapshot);
    // Refills the patch list from the Timbres set (or the whole library) and the search.
    void refreshPatchList(bool filtered);

    // Follows one saved entry (replaced: the entry of its name it took the place of, no longer in the
    // library; invalid when there was none) as a refill with the same selections would show it, at the cost
    // of the change: the filtered sets, the columns and the patch list change only where the two entries'
    // tags are. Answers false, having changed nothing, where a refill would change more than that: the change
    // takes a selected tag out of its column, a column selects nothing, or the patch list lists the whole
    // library.
    bool followEntryChange(const juce::ValueTree& replaced, const juce::ValueTree& entry);

    // While one lives, the changes of the columns refill the patch list once, when the last one ends:
    // for a group of selections made together.
    struct Batch
    {
        explicit Batch(LibraryFilterCascade& c);
        ~Batch();
        LibraryFilterCascade& cascade;
        JUCE_DECLARE_NON_COPYABLE(Batch)
    };

    // Switches the Types (or Timbres) filter between AND and OR and filters the column's present
    // selection again in the new mode.
    void setAndMode(bool typesColumn, bool andMode);

    // The AND/OR switches of the Types and Timbres columns.
    bool typesAnd = false, timbresAnd = false;

    std::function<void(bool, juce::ValueTree&)> onFavouriteChanged;
    std::function<void(int, juce::ValueTree&)> onAlphaChanged;

    FilteredSet collectionFilter, categoryFilter, typeFilter, timbreFilter;
    // Filter names of the last change in each column; empty for "ALL".
    juce::String currentCollection, currentCategory, currentType, currentTimbre;
    juce::StringArray selectedTypes, selectedTimbres;
    juce::StringArray categoryNames, typeNames, timbreNames;
    juce::String searchText;
    bool searchActive = false;

    // Whether a walk over a set walked already in the same batch is replayed from its record; tests turn
    // it off to compare with walking every time.
    static bool replayTagWalks;

    // GUI-state keys.
    static const juce::Identifier colLBState, catLBState, typLBState, timLBState, searchBarText;

    // Calls visit with the value of each numbered tag key0, key1, ... the entry has, up to the first
    // missing number: a tag after a gap is not visited.
    template <typename Visit>
    static void forEachNumberedTag(const juce::ValueTree& entry, const juce::String& key, Visit&& visit)
    {
        LibraryTagWalk::forEachNumberedTag(entry, key, std::forward<Visit>(visit));
    }

    // The identifier key + i (see LibraryTagWalk::numberedTagId).
    static juce::Identifier numberedTagId(const juce::String& key, int i)
    {
        return LibraryTagWalk::numberedTagId(key, i);
    }

    // The filters of a column over the index's entries: OR adds the matches of a selected row to dest or
    // removes those of a deselected one; AND rebuilds dest from the rows selected in listTree. An empty name
    // stands for "ALL".
    static void filterTagListOr(const LibraryIndex& index, const FilteredSet& source, FilteredSet& dest,
                                const juce::String& name, bool selected, const juce::String& key);
    static void filterTagListAnd(const LibraryIndex& index, const FilteredSet& source, FilteredSet& dest,
                                 const juce::String& name, bool selected, const juce::String& key,
                                 const juce::ValueTree& listTree);
    // The column a tag key filters on.
    static LibraryIndex::Column columnOf(const juce::String& key);

private:
    // The index as the library is now; a library indexed anew since the sets were made (a read) empties
    // them: their slots belong to the index before.
    const LibraryIndex& index();
    void populateCurrentTagArrays();
    void markedOutOfOrder(const juce::ValueTree& row, const juce::Identifier& property);
    void collectSelectedTags(juce::StringArray& out, TKJuce_UPB_List& list);
    bool replayTagDeselection(juce::ValueTree row, bool selected);
    void filterTagList(bool andMode, const FilteredSet& source, FilteredSet& dest, const juce::String& name,
                       bool selected, const juce::String& key, const juce::ValueTree& listTree);
    // What one walk of collectTagsOf gathered, in the order it met them, and over which entries. Kept while
    // the outermost batch lasts.
    struct TagWalk
    {
        FilteredSet entries;
        std::vector<LibraryIndex::TagId> collections, categories, types, timbres;
    };
    std::vector<TagWalk> tagWalks;
    static TagWalk walkTags(const LibraryIndex& index, const FilteredSet& entries);
    // The library's entries, listed once while the outermost batch lasts.
    std::optional<FilteredSet> batchLibraryEntries;
    FilteredSet libraryEntries();
    void noteTag(LibraryIndex::TagId tag, juce::StringArray& names, std::vector<char>& seen);
    // Offers the columns what a walk gathered, as the walk itself would have.
    void offerTags(const TagWalk& walk);
    void collectTagsOf(const FilteredSet& entries);
    static void clearNames(juce::StringArray& names, std::vector<char>& seen);
    void fillPatchList(bool filtered);

    // Nested cascade steps ask for the patch list's refill; the outermost does it once, as asked last.
    int cascadeDepth = 0;
    bool refillPending = false, refillFiltered = true;
    // Whether the patch list was last filled from the whole library (a search starting with "~").
    bool listsWholeLibrary = false;
    // The tags gathered so far, by their numbers in the index.
    std::vector<char> categorySeen, typeSeen, timbreSeen;
    void filterTypesAndTimbres(bool selected);
    void restoreListSelection(TKJuce_UPB_List& list, const juce::var& stored, bool deselectOthers);

    TKJuce_UPB_MDL_Manager& database;
    LibraryIndexKeeper& keeper;
    // The index the sets' slots belong to.
    juce::uint64 setsGeneration = 0;
    std::shared_ptr<juce::ValueTree>& guiState;
    TKJuce_UPB_List& collectionList;
    TKJuce_UPB_List& categoryList;
    TKJuce_UPB_List& typesList;
    TKJuce_UPB_List& timbresList;
    TKJuce_UPB_PatchList& patchList;

    JUCE_DECLARE_NON_COPYABLE(LibraryFilterCascade)
};
