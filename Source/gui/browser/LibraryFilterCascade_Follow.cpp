#include "gui/browser/LibraryFilterCascade.h"

#include "gui/browser/LibraryIndexKeeper.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "patches/PatchIdentifiers.h"

#include <algorithm>
#include <array>

namespace
{
using Column = LibraryIndex::Column;
using Slot = LibraryIndex::Slot;

// A column as a saved entry meets it: its list, the set its selection narrows to, and the tag it filters on.
struct FollowColumn
{
    TKJuce_UPB_List& list;
    LibraryFilterCascade::FilteredSet& set;
    Column column;
    bool numbered;
    bool andMode;
};

// The tags an entry gives a column's rows: the Collection column lists every collection, the others leave
// "Init" out, as their refill does.
juce::StringArray followTagsOf(const LibraryIndex& index, Slot slot, const FollowColumn& column,
                               bool collections)
{
    juce::StringArray tags;
    if (slot < 0)
        return tags;
    const auto add = [&](LibraryIndex::TagId tag)
    {
        if (tag == LibraryIndex::noTag)
            return;
        const auto& text = index.tagText(tag);
        if (collections || text != PatchIds::Init.toString())
            tags.addIfNotAlreadyThere(text);
    };
    if (column.numbered)
        for (const auto tag : index.numberedTags(slot, column.column, LibraryIndex::Reach::upToGap))
            add(tag);
    else
        add(index.tagOf(slot, column.column));
    return tags;
}

// How many of the entry's tags for the column equal tag, as the filters count them.
int followMatches(const LibraryIndex& index, Slot slot, const FollowColumn& column, const juce::String& text)
{
    const auto tag = index.findTag(text);
    if (tag == LibraryIndex::noTag)
        return 0;
    if (!column.numbered)
        return index.tagOf(slot, column.column) == tag ? 1 : 0;
    const auto tags = index.numberedTags(slot, column.column, LibraryIndex::Reach::upToGap);
    return static_cast<int>(std::count(tags.begin(), tags.end(), tag));
}

// How often the column's filter, run over its present selection, puts the entry into its set when the set
// it narrows holds it upstream times; -1 for a selection a refill would settle first (none, or "ALL" with
// tags).
int followCopies(const LibraryIndex& index, Slot slot, int upstream, const FollowColumn& column)
{
    bool all = false;
    juce::StringArray selected;
    for (const auto& row : column.list.listTree)
        if (static_cast<bool>(row[PatchIds::selected]))
        {
            if (TKJuce_UPB_List::isAllRow(row))
                all = true;
            else
                selected.add(row.getType().toString());
        }
    if (all == !selected.isEmpty())
        return -1;
    if (all || upstream == 0)
        return upstream;
    int copies = column.andMode ? upstream : 0;
    for (const auto& tag : selected)
        if (column.andMode)
            copies *= followMatches(index, slot, column, tag);
        else
            copies += upstream * followMatches(index, slot, column, tag);
    return copies;
}

// Whether an entry of the set other than skip gives the column the tag.
bool followSetCarries(const LibraryIndex& index, const LibraryFilterCascade::FilteredSet& set, Slot skip,
                      const FollowColumn& column, const juce::String& tag)
{
    return std::any_of(set.begin(), set.end(),
                       [&](Slot s)
                       { return s != skip && index.isLive(s) && followMatches(index, s, column, tag) > 0; });
}

// Whether a live entry of the library has the collection.
bool followLibraryHasCollection(const LibraryIndex& index, const juce::String& collection)
{
    const auto tag = index.findTag(collection);
    if (tag == LibraryIndex::noTag)
        return false;
    for (Slot slot = 0; slot < index.numSlots(); ++slot)
        if (index.isLive(slot) && index.tagOf(slot, Column::collection) == tag)
            return true;
    return false;
}

// The rows a column loses and gains.
struct FollowRows
{
    juce::StringArray gone, added;
};
} // namespace

bool LibraryFilterCascade::followEntryChange(const juce::ValueTree& replaced, const juce::ValueTree& entry)
{
    if (listsWholeLibrary || cascadeDepth > 0 || !entry.isValid())
        return false;
    const auto& library = index();
    const auto saved = library.slotOf(entry);
    const auto former = replaced.isValid() ? keeper.formerSlotOf(replaced) : -1;
    if (saved < 0 || (replaced.isValid() && former < 0))
        return false;

    std::array<FollowColumn, 4> columns{{
        {collectionList, collectionFilter, Column::collection, false, false},
        {categoryList, categoryFilter, Column::category, false, false},
        {typesList, typeFilter, Column::types, true, typesAnd},
        {timbresList, timbreFilter, Column::timbres, true, timbresAnd},
    }};

    // Where the two entries stand in each set: the replaced one as the sets hold it, the saved one as the
    // present selections take it.
    std::array<bool, 4> replacedWasIn{};
    std::array<int, 4> copies{};
    int upstream = 1;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const auto& set = columns[c].set;
        replacedWasIn[c] = former >= 0 && std::find(set.begin(), set.end(), former) != set.end();
        copies[c] = followCopies(library, saved, upstream, columns[c]);
        if (copies[c] < 0)
            return false;
        upstream = copies[c];
    }

    // The Collection column lists the library's collections; each other column the tags of the set of the
    // column before it. A tag goes when nothing else gives it; a selected one going changes the selection,
    // which a refill settles.
    std::array<FollowRows, 4> rows;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const bool collections = c == 0;
        const auto before = collections || replacedWasIn[c - 1]
                                ? followTagsOf(library, former, columns[c], collections)
                                : juce::StringArray();
        const auto after = collections || copies[c - 1] > 0
                               ? followTagsOf(library, saved, columns[c], collections)
                               : juce::StringArray();
        auto& list = columns[c].list;
        for (const auto& tag : before)
        {
            const auto row = list.findTagRow(tag);
            if (after.contains(tag) || row < 0)
                continue;
            const bool carried = collections
                                     ? followLibraryHasCollection(library, tag)
                                     : followSetCarries(library, columns[c - 1].set, former, columns[c], tag);
            if (carried)
                continue;
            if (static_cast<bool>(list.getEntry(row)[PatchIds::selected]))
                return false;
            rows[c].gone.add(tag);
        }
        for (const auto& tag : after)
            if (list.findTagRow(tag) < 0)
                rows[c].added.add(tag);
    }

    // A column whose set is the one of the column before it, changed alike, shares it again.
    std::array<bool, 4> sharedBefore{};
    for (size_t c = 1; c < columns.size(); ++c)
        sharedBefore[c] = columns[c].set.sharesWith(columns[c - 1].set);
    for (size_t c = 0; c < columns.size(); ++c)
    {
        auto& set = columns[c].set;
        if (sharedBefore[c] && copies[c] == copies[c - 1])
        {
            set = columns[c - 1].set;
        }
        else if (replacedWasIn[c] || copies[c] > 0)
        {
            auto& slots = set.edit();
            if (replacedWasIn[c])
                slots.erase(std::remove(slots.begin(), slots.end(), former), slots.end());
            slots.insert(slots.end(), static_cast<size_t>(copies[c]), saved);
        }

        auto& list = columns[c].list;
        for (const auto& tag : rows[c].gone)
            list.listTree.removeChild(list.findTagRow(tag), nullptr);
        for (const auto& tag : rows[c].added)
            list.addTag(tag);
        if (!rows[c].added.isEmpty())
            list.sortTags(list.sortId);
        list.reshowSelection();
    }

    // The patch list: the saved patch's row, where a refill would put it, in place of the replaced one's;
    // rows refilled carry no drag marks.
    const bool found =
        !searchActive || searchText.isEmpty() || library.nameContainsIgnoreCase(saved, searchText);
    patchList.replaceRowSlot(former,
                             copies.back() > 0 && *library.nameBytes(saved) != 0 && found ? saved : -1,
                             entry[PatchIds::name].toString());
    return true;
}
