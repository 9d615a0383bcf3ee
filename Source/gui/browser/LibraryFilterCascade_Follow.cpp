#include "gui/browser/LibraryFilterCascade.h"

#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <algorithm>
#include <array>

namespace
{
// A column as a saved entry meets it: its list, the set its selection narrows to, and the tag it filters on.
struct FollowColumn
{
    TKJuce_UPB_List& list;
    LibraryFilterCascade::FilteredSet& set;
    juce::Identifier property;
    bool numbered;
    bool andMode;
};

// The tags an entry gives a column's rows: the Collection column lists every collection, the others leave
// "Init" out, as their refill does.
juce::StringArray followTagsOf(const juce::ValueTree& entry, const FollowColumn& column, bool collections)
{
    juce::StringArray tags;
    if (!entry.isValid())
        return tags;
    const auto add = [&](const juce::String& tag)
    {
        if (tag.isNotEmpty() && (collections || tag != PatchIds::Init.toString()))
            tags.addIfNotAlreadyThere(tag);
    };
    if (column.numbered)
        LibraryFilterCascade::forEachNumberedTag(entry, column.property.toString(), add);
    else
        add(entry[column.property].toString());
    return tags;
}

// How many of the entry's tags for the column equal tag, as the filters count them.
int followMatches(const juce::ValueTree& entry, const FollowColumn& column, const juce::String& tag)
{
    if (!column.numbered)
        return entry[column.property].toString() == tag ? 1 : 0;
    int matches = 0;
    LibraryFilterCascade::forEachNumberedTag(entry, column.property.toString(),
                                             [&](const juce::String& value)
                                             { matches += value == tag ? 1 : 0; });
    return matches;
}

// How often the column's filter, run over its present selection, puts the entry into its set when the set
// it narrows holds it upstream times; -1 for a selection a refill would settle first (none, or "ALL" with
// tags).
int followCopies(const juce::ValueTree& entry, int upstream, const FollowColumn& column)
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
            copies *= followMatches(entry, column, tag);
        else
            copies += upstream * followMatches(entry, column, tag);
    return copies;
}

// Whether an entry of the set other than skip gives the column the tag.
bool followSetCarries(const LibraryFilterCascade::FilteredSet& set, const juce::ValueTree& skip,
                      const FollowColumn& column, const juce::String& tag)
{
    return std::any_of(set.begin(), set.end(),
                       [&](const juce::ValueTree& e)
                       { return e != skip && followMatches(e, column, tag) > 0; });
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

    std::array<FollowColumn, 4> columns{{
        {collectionList, collectionFilter, PatchIds::collection, false, false},
        {categoryList, categoryFilter, PatchIds::category, false, false},
        {typesList, typeFilter, PatchIds::types, true, typesAnd},
        {timbresList, timbreFilter, PatchIds::timbres, true, timbresAnd},
    }};

    // Where the two entries stand in each set: the replaced one as the sets hold it, the saved one as the
    // present selections take it.
    std::array<bool, 4> replacedWasIn{};
    std::array<int, 4> copies{};
    int upstream = 1;
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const auto& set = columns[c].set;
        replacedWasIn[c] = replaced.isValid() && std::find(set.begin(), set.end(), replaced) != set.end();
        copies[c] = followCopies(entry, upstream, columns[c]);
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
                                ? followTagsOf(replaced, columns[c], collections)
                                : juce::StringArray();
        const auto after = collections || copies[c - 1] > 0 ? followTagsOf(entry, columns[c], collections)
                                                            : juce::StringArray();
        auto& list = columns[c].list;
        for (const auto& tag : before)
        {
            const auto row = list.findTagRow(tag);
            if (after.contains(tag) || row < 0)
                continue;
            const bool carried =
                collections ? database.libraryTree.getChildWithProperty(PatchIds::collection, tag).isValid()
                            : followSetCarries(columns[c - 1].set, replaced, columns[c], tag);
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
            auto& entries = set.edit();
            if (replacedWasIn[c])
                entries.erase(std::remove(entries.begin(), entries.end(), replaced), entries.end());
            entries.insert(entries.end(), static_cast<size_t>(copies[c]), entry);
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

    // The patch list: the saved patch's row, where a refill would put it; rows refilled carry no drag marks.
    // The list box's selection is by row number: it is taken quietly and given back below.
    patchList.setSelectedRows({}, juce::dontSendNotification);
    for (auto row : patchList.listTree)
        if (static_cast<bool>(row[PatchIds::multidrag]))
            row.setProperty(PatchIds::multidrag, false, nullptr);
    const auto name = entry[PatchIds::name].toString();
    const bool found = !searchActive || searchText.isEmpty() || name.containsIgnoreCase(searchText);
    if (copies.back() > 0 && name.isNotEmpty() && found)
        patchList.placePatchRow(
            name, entry[PatchIds::path].toString(), static_cast<int>(entry[PatchIds::favourite]),
            entry.hasProperty(PatchIds::alpha) ? static_cast<int>(entry[PatchIds::alpha]) : -1);
    else
        patchList.removePatchRow(name);
    // Rows marked since the last sort stand where they were; a refill would sort them.
    if (patchList.orderMayBeStale)
        patchList.sortPatches(patchList.sortId);
    patchList.selectPatchByName({});
    return true;
}
