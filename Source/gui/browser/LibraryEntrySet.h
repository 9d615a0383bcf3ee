#pragma once

#include "gui/browser/LibraryIndex.h"

#include <cstddef>
#include <memory>
#include <vector>

// Library entries in filter order, by their slots in the library's index, shared by every holder of the same
// entries: a column's "ALL" hands the set of the column before it on whole, several times per click. A change
// made through one holder makes that holder's own copy first when others still share it; emptying one only
// lets go of the share. Message thread only.
class LibraryEntrySet
{
public:
    using Slot = LibraryIndex::Slot;
    using Entries = std::vector<Slot>;
    using const_iterator = Entries::const_iterator;

    LibraryEntrySet() = default;
    // A list of slots stands for its set.
    LibraryEntrySet(Entries entries);

    const_iterator begin() const { return list().cbegin(); }
    const_iterator end() const { return list().cend(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }

    void clear() { entries.reset(); }
    void push_back(Slot slot) { edit().push_back(slot); }
    // The entries to change, this holder's own.
    Entries& edit();

    // Whether the two hold the very same list, not equal copies of it.
    bool sharesWith(const LibraryEntrySet& other) const { return entries == other.entries; }

    // The same entries in the same order.
    bool operator==(const LibraryEntrySet& other) const;
    bool operator!=(const LibraryEntrySet& other) const { return !operator==(other); }

private:
    const Entries& list() const;

    std::shared_ptr<Entries> entries;
};
