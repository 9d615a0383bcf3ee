#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

// The bounds of a LibraryWalk.
struct LibraryWalkLimits
{
    // Entries looked at below one library folder.
    int maxEntries = 50000;
    // Folder levels entered below a library folder (its own files are level 0).
    int maxDepth = 16;
};

/**
    The walk of the library folders for candidate files (patches, banks and presets). Links are followed,
    since users keep their sounds elsewhere and link them in, but the walk is bounded whatever the links
    lead to: a folder is walked once however many paths reach it (it is known by its identity on disk, not
    by its path, so a link back to any folder above, by an absolute path or not, ends there), folders lying
    deeper than maxDepth below their library folder are not entered, and each library folder's walk stops
    after maxEntries entries (files and folders, hidden or not). What was left out is kept in the cut, for
    the user to be told.

    Folders are read level by level, so a walk cut short has seen everything nearer its library folder than
    where it stopped: a patch beside a link to a huge folder is still found. One walk serves one scan, on
    one thread.
*/
class LibraryWalk
{
public:
    using Limits = LibraryWalkLimits;

    // What the walk left out.
    struct Cut
    {
        // Library folders whose walk stopped at maxEntries, each with the folder it was reading then.
        std::vector<std::pair<juce::File, juce::File>> stoppedWalks;
        // Folders not entered because they lie deeper than maxDepth below their library folder.
        std::vector<juce::File> tooDeepFolders;

        bool isEmpty() const noexcept { return stoppedWalks.empty() && tooDeepFolders.empty(); }
    };

    explicit LibraryWalk(Limits limitsToUse = Limits());

    // The candidate files below a library folder that this walk has not reached before, hidden files and
    // folders left out, in a fixed order: folder by folder as a sorted depth-first walk meets them, names
    // compared without regard to case first, so the same folder gives the same list on every system. Names
    // that are not valid UTF-8 are found too, with their paths kept byte for byte as the system gave them.
    juce::Array<juce::File> findCandidateFiles(const juce::File& libraryFolder);

    const Cut& getCut() const noexcept { return cut; }
    const Limits& getLimits() const noexcept { return limits; }
    // Entries looked at so far, over all library folders.
    int getEntriesVisited() const noexcept { return entriesVisited; }

private:
    // Marks the folder as walked; false when it was walked (or is queued) already, or cannot be identified.
    bool markVisited(const juce::File& folder);

    Limits limits;
    Cut cut;
    int entriesVisited = 0;
    // Each walked folder's identity: its device and inode where the system has them, else its real path.
    std::set<std::string> visitedFolders;
};
