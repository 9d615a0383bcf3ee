#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_set>

// What the browser's columns gather in one walk over a set of entries: the collections offered to the
// Collection column, in order (once each time the collection changes along the walk, and for every entry
// without one), and the categories, types and timbres in the order the walk first meets them, empty texts
// left out. The numbered tags of an entry (types0, types1, ...) are read from 0 up to the first missing
// number. A read of the library makes the walk of all of it on its own thread (TKJuce_UPB_MDL_Manager::
// Lookups), so that building the browser does not walk thousands of patches on the message thread.
class LibraryTagWalk
{
public:
    template <typename Entries> static LibraryTagWalk ofEntries(const Entries& entries)
    {
        LibraryTagWalk walk;
        Builder builder(walk);
        for (const auto& entry : entries)
            builder.read(entry);
        return walk;
    }

    // The identifier key + i, from a table made once for the types and timbres keys: each new identifier
    // is a look-up in the process's global pool.
    static juce::Identifier numberedTagId(const juce::String& key, int i);

    // Calls visit with the value of each numbered tag key0, key1, ... the entry has, up to the first
    // missing number: a tag after a gap is not visited.
    template <typename Visit>
    static void forEachNumberedTag(const juce::ValueTree& entry, const juce::String& key, Visit&& visit)
    {
        for (int i = 0;; ++i)
        {
            const auto* value = entry.getPropertyPointer(numberedTagId(key, i));
            if (value == nullptr)
                return;
            visit(value->toString());
        }
    }

    bool operator==(const LibraryTagWalk& other) const
    {
        return collectionsAdded == other.collectionsAdded && categories == other.categories &&
               types == other.types && timbres == other.timbres;
    }

    juce::StringArray collectionsAdded, categories, types, timbres;

private:
    struct Builder
    {
        explicit Builder(LibraryTagWalk& walkToFill)
            : walk(walkToFill)
        {
        }
        LibraryTagWalk& walk;
        juce::String lastCollection;
        std::unordered_set<juce::String> categoriesSeen, typesSeen, timbresSeen;
        void read(const juce::ValueTree& entry);
    };
};
