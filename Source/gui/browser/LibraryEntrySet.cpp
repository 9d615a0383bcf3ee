/*
 * Holds a list of entries behind a shared pointer and duplicates it only when a shared one is
 * about to be edited; an empty list needs no allocation.
 */
#include "gui/browser/LibraryEntrySet.h"

#include <algorithm>

LibraryEntrySet::LibraryEntrySet(Entries list)
    : entries(list.empty() ? nullptr : std::make_shared<Entries>(std::move(list)))
{
}

const LibraryEntrySet::Entries& LibraryEntrySet::list() const
{
    static const Entries none;
    return entries != nullptr ? *entries : none;
}

LibraryEntrySet::Entries& LibraryEntrySet::edit()
{
    if (entries == nullptr)
        entries = std::make_shared<Entries>();
    else if (entries.use_count() > 1)
        entries = std::make_shared<Entries>(*entries);
    return *entries;
}

bool LibraryEntrySet::operator==(const LibraryEntrySet& other) const
{
    // Equal sizes are checked first, so std::equal cannot run past other's end.
    return sharesWith(other) || (size() == other.size() && std::equal(begin(), end(), other.begin()));
}
