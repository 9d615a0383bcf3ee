#pragma once

#include "patches/LibraryWalk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

struct LibraryLookups;

// What a read of the library found, built without touching any library: the entries in the order the walk
// met their files, and the files it could not use. malformedFiles are our own patch files that are damaged;
// skippedFiles are everything else the read could not use (other programs' files, files too large to be
// patches, pipes and devices), which are never ours to remove. walkCut tells which folders the bounded walk
// left out.
struct LibraryScanResult
{
    juce::Array<juce::ValueTree> entries;
    std::vector<juce::File> malformedFiles, skippedFiles, legacyFiles, duplicateFiles;
    LibraryWalk::Cut walkCut;
    // Read from a cache: its entries that were left out (unusable paths, names taken twice).
    int droppedFromCache = 0;
    // Made on the reading thread (see LibraryPicture::prepareLookups); unset, the look-ups are made when the
    // entries land.
    std::shared_ptr<LibraryLookups> lookups;
};
