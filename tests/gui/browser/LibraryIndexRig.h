#pragma once

#include "gui/browser/LibraryIndex.h"
#include "patches/PatchIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

namespace libindex
{
// A library entry of that name and collection, its types split as a patch's list is (a blank item keeps
// its number), with its flags.
inline juce::ValueTree indexEntry(const juce::String& name, const juce::String& collection,
                                  const juce::String& types, int favourite = 0, int alpha = -1)
{
    juce::ValueTree entry(PatchIds::Patch, {{PatchIds::name, name}, {PatchIds::collection, collection}});
    auto tags = juce::StringArray::fromTokens(types, ",", {});
    for (int i = 0; i < tags.size(); ++i)
        if (tags[i].trim().isNotEmpty())
            entry.setProperty("types" + juce::String(i), tags[i].trim(), nullptr);
    entry.setProperty(PatchIds::favourite, favourite, nullptr);
    if (alpha >= 0)
        entry.setProperty(PatchIds::alpha, alpha, nullptr);
    return entry;
}

// What the index tells of each live entry, in order, read from the index alone.
inline juce::String indexPicture(const LibraryIndex& index)
{
    juce::StringArray lines;
    for (const auto slot : index.liveSlots())
    {
        juce::StringArray types;
        for (const auto tag :
             index.numberedTags(slot, LibraryIndex::Column::types, LibraryIndex::Reach::upToGap))
            types.add(tag == LibraryIndex::noTag ? juce::String("-") : index.tagText(tag));
        const auto collection = index.tagOf(slot, LibraryIndex::Column::collection);
        lines.add(index.nameOf(slot) + "@" +
                  (collection == LibraryIndex::noTag ? "" : index.tagText(collection)) + "[" +
                  types.joinIntoString(",") + "]" + (index.isFavourite(slot) ? " fav" : "") +
                  (index.alphaOf(slot) >= 0 ? " alpha " + juce::String(index.alphaOf(slot)) : ""));
    }
    return lines.joinIntoString("\n");
}

// The live slots in the natural order of their lower-cased names, by the index's ranks.
inline juce::StringArray indexNameOrder(const LibraryIndex& index)
{
    auto slots = index.liveSlots();
    std::stable_sort(slots.begin(), slots.end(),
                     [&index](int a, int b) { return index.compareNames(a, b) < 0; });
    juce::StringArray names;
    for (const auto slot : slots)
        names.add(index.nameOf(slot));
    return names;
}
} // namespace libindex
