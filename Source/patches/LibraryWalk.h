#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The bounds of a LibraryWalk.
struct LibraryWalkLimits
{
    // Entries looked at below one library folder (files and folders, whatever they are): the bound of a
    // link that leads to a huge folder of other things, such as the whole disk.
    int maxEntries = 4000000;
    // Folder levels entered below a library folder (its own files are level 0).
    int maxDepth = 16;
    // Candidate files found below one library folder: twenty times the largest libraries users keep.
    int maxPatches = 1000000;
};

/**
    The walk of the library folders for candidate files (patches, banks and presets). Links are followed,
    since users keep their sounds elsewhere and link them in, but the walk is bounded whatever the links
    lead to: a folder is walked once however many paths reach it (it is known by its identity on disk, not
    by its path, so a link back to any folder above, by an absolute path or not, ends there), folders lying
    deeper than maxDepth below their library folder are not entered, and each library folder's walk stops
    after maxPatches candidate files or maxEntries entries (files and folders, hidden or not), whichever
    comes first. What was left out is kept in the cut, for the user to be told.

    A folder counts as walked once it has been read whole, not when a walk first meets it: a walk that stops
    before reading a folder whole leaves it to any other path that reaches it, which finds only the files the
    first walk did not (each file is found once, whatever the bounds), and a walk that reaches a folder
    with more levels left below it than the walk that read it goes on below it. Every library folder the
    user listed is walked as its own, within its own bounds: another library folder's walk that reaches it
    through a link or as a subfolder leaves it alone.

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
        // Library folders whose walk stopped at maxPatches or maxEntries, each with the folder it was reading
        // then.
        std::vector<std::pair<juce::File, juce::File>> stoppedWalks;
        // Folders not entered because they lie deeper than maxDepth below their library folder, and never
        // read through another path either.
        std::vector<juce::File> tooDeepFolders;
        // The library folder below which each of tooDeepFolders lies, in the same order.
        std::vector<juce::File> tooDeepBelow;

        bool isEmpty() const noexcept { return stoppedWalks.empty() && tooDeepFolders.empty(); }
        // The library folders whose walk left something out, each once, in the order they were cut.
        std::vector<juce::File> libraryFoldersCut() const;

        bool operator==(const Cut& other) const
        {
            return stoppedWalks == other.stoppedWalks && tooDeepFolders == other.tooDeepFolders &&
                   tooDeepBelow == other.tooDeepBelow;
        }
        bool operator!=(const Cut& other) const { return !(*this == other); }
    };

    // libraryFolders: every folder of the library, so that each is walked by its own walk only.
    explicit LibraryWalk(Limits limitsToUse = Limits(), const juce::Array<juce::File>& libraryFolders = {});

    // The candidate files below a library folder that this walk has not reached before, hidden files and
    // folders left out, in a fixed order: folder by folder as a sorted depth-first walk meets them, names
    // compared without regard to case first, so the same folder gives the same list on every system. Names
    // that are not valid UTF-8 are found too, with their paths kept byte for byte as the system gave them.
    juce::Array<juce::File> findCandidateFiles(const juce::File& libraryFolder);

    // What the walks so far left out.
    Cut getCut() const;
    const Limits& getLimits() const noexcept { return limits; }
    // Entries looked at so far, over all library folders.
    int getEntriesVisited() const noexcept { return entriesVisited; }
    // The folders in which the walks so far met temporary files of the file writer (AtomicFileWriter), which
    // a killed writer may have left behind.
    const std::vector<juce::File>& getFoldersWithTemporaries() const noexcept
    {
        return foldersWithTemporaries;
    }

private:
    // A folder's identity: its device and inode where the system has them, else its real path. False when
    // it cannot be identified.
    static bool identify(const juce::File& folder, std::string& identity);

    struct TooDeep
    {
        juce::File folder, libraryFolder;
        std::string identity;
    };

    // Whether the folder was read whole with at least that many levels left below it.
    bool isWalkedWithin(const std::string& identity, int levelsLeft) const;

    Limits limits;
    std::vector<std::pair<juce::File, juce::File>> stoppedWalks;
    std::vector<TooDeep> tooDeep;
    int entriesVisited = 0;
    std::vector<juce::File> foldersWithTemporaries;
    // Every folder read whole so far, by identity, with the levels its walk had left below it then.
    std::map<std::string, int> visitedFolders;
    // The names of the files found so far in each folder, by its identity, so that a folder one walk read
    // in part and another reads again gives each file once.
    std::map<std::string, std::set<juce::String>> filesFoundIn;
    // The library folders, by identity.
    std::set<std::string> libraryFolderIds;
};
