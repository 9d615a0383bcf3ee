/*
 * Reads one entry at a time into the lists of a LibraryTagWalk. The Builder carries what must last
 * between entries, the previous collection and the sets of tags already met, so one Builder has to
 * see all entries of a walk, in order.
 */
#include "patches/LibraryTagWalk.h"

#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <vector>

namespace
{
void noteWalkedTagOnce(const juce::String& value, juce::StringArray& names,
                       std::unordered_set<juce::String>& seen)
{
    // The set decides whether a value is new, as searching the growing list for every tag would be
    // slow; the list keeps the order.
    if (value.isNotEmpty() && seen.insert(value).second)
        names.add(value);
}
} // namespace

juce::Identifier LibraryTagWalk::numberedTagId(const juce::String& key, int i)
{
    static const auto table = [](const juce::Identifier& base)
    {
        std::vector<juce::Identifier> ids;
        for (int n = 0; n < TKJuce_UPB_MDL_Manager::maxTagsPerList; ++n)
            ids.emplace_back(base.toString() + juce::String(n));
        return ids;
    };
    static const auto typeIds = table(PatchIds::types);
    static const auto timbreIds = table(PatchIds::timbres);
    // An entry that fills every number of the table is still asked for the next one, which falls
    // through to the identifier made below.
    if (i >= 0 && i < TKJuce_UPB_MDL_Manager::maxTagsPerList)
    {
        if (key == PatchIds::types.toString())
            return typeIds[static_cast<size_t>(i)];
        if (key == PatchIds::timbres.toString())
            return timbreIds[static_cast<size_t>(i)];
    }
    return juce::Identifier(key + juce::String(i));
}

void LibraryTagWalk::Builder::read(const juce::ValueTree& entry)
{
    // Entries of one collection mostly follow each other: the Collection column is offered a collection
    // only when it changes along the walk.
    const auto collection = entry[PatchIds::collection].toString();
    // Collections A, A, B, A are added as A, B, A. The empty test is needed because lastCollection
    // starts empty and would otherwise swallow a first entry without a collection.
    if (collection != lastCollection || collection.isEmpty())
    {
        walk.collectionsAdded.add(collection);
        lastCollection = collection;
    }
    noteWalkedTagOnce(entry[PatchIds::category].toString(), walk.categories, categoriesSeen);
    forEachNumberedTag(entry, PatchIds::types.toString(),
                       [&](const juce::String& value) { noteWalkedTagOnce(value, walk.types, typesSeen); });
    forEachNumberedTag(entry, PatchIds::timbres.toString(),
                       [&](const juce::String& value)
                       { noteWalkedTagOnce(value, walk.timbres, timbresSeen); });
}
