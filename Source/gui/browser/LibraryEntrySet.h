#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <vector>

// Library entries in filter order, shared by every holder of the same entries: a column's "ALL" hands the
// set of the column before it on whole, several times per click, and a copy of thousands of entries would
// touch every one of them. A change made through one holder makes that holder's own copy first when others
// still share it; emptying one only lets go of the share. Message thread only.
class LibraryEntrySet
{
public:
    using Entries = std::vector<juce::ValueTree>;
    using const_iterator = Entries::const_iterator;

    LibraryEntrySet() = default;
    // A list of entries stands for its set.
    LibraryEntrySet(Entries entries);

    const_iterator begin() const { return list().cbegin(); }
    const_iterator end() const { return list().cend(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }

    void clear() { entries.reset(); }
    void push_back(const juce::ValueTree& entry) { edit().push_back(entry); }
    // The entries to change, this holder's own.
    Entries& edit();

    // Whether the two hold the very same entries, not equal copies of them.
    bool sharesWith(const LibraryEntrySet& other) const { return entries == other.entries; }

    // The same entries in the same order.
    bool operator==(const LibraryEntrySet& other) const;
    bool operator!=(const LibraryEntrySet& other) const { return !operator==(other); }

private:
    const Entries& list() const;

    std::shared_ptr<Entries> entries;
};
