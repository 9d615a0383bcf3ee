#pragma once

#include "patches/LibraryCache.h"
#include "patches/LibraryScanResult.h"
#include "patches/LibraryTagTally.h"
#include "patches/LibraryTagWalk.h"
#include "patches/LibraryWalk.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class LibraryRetirement;

// The library's look-ups of a set of entries: their names, a private copy of each by its path (what other
// threads read) and the entries themselves by name and by path. Built where a read is made, away from the
// message thread, so that taking a read over costs no pass over its entries there.
struct LibraryLookups
{
    // A name of a whole read as a list row needs it: the row's type and the name's place in the natural order
    // of the lower-cased names (see LibraryPicture::rankNames).
    struct ListedName
    {
        juce::Identifier id;
        int rank = -1;
    };
    using NameRanks = std::unordered_map<juce::String, int>;
    using NameIds = std::unordered_map<juce::String, ListedName>;

    // The entries these were made of, in order: the look-ups serve only exactly these.
    juce::Array<juce::ValueTree> entries;
    // Names as PatchNames::comparable gives them: names that look the same are one.
    std::unordered_multiset<juce::String> names;
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> recordsByPath, liveByName, liveByPath;
    // What the cache stores of each entry, in order (see LibraryCache::copyOf): the records themselves where
    // they are the same, so that the first write after a read copies nothing on the message thread.
    LibraryCacheCopies cacheCopies;
    // Set by LibraryPicture::prepareLookups only.
    std::shared_ptr<const NameRanks> nameRanks;
    std::shared_ptr<const NameIds> nameIds;
    std::shared_ptr<const LibraryTagTally> tagTally;
    std::shared_ptr<const LibraryTagWalk> tagWalk;
    // What LibraryPicture::prepareForBrowsing made of the entries.
    std::shared_ptr<void> forBrowsing;
};

/**
    The picture of the library: one "Patch" entry per usable patch file, as the children of an "MD_LIB" tree,
    and everything that finds an entry again without a walk over all of them: by name, by the path of its
    file, and the copies other threads read. It knows which entries changed while a whole read of the library
    was under way, and takes reads and bulk changes over in one step, its own bookkeeping done once. What it
    lets go of is freed on a thread of its own.

    The tree and the look-ups of live entries belong to the message thread; the names and the records by path
    are copies that any thread may ask for.
*/
class LibraryPicture : private juce::ValueTree::Listener
{
public:
    using NameRanks = LibraryLookups::NameRanks;
    using NameIds = LibraryLookups::NameIds;
    using ListedName = LibraryLookups::ListedName;

    explicit LibraryPicture(juce::File cacheFile);
    ~LibraryPicture() override;

    juce::ValueTree tree;

    // Called on every change of the entries (not of the marks): one entry or many at once.
    std::function<void()> onChanged;

    // Others that listen to the tree (the library's faces), left out of the bulk changes as the picture is.
    void addFollower(juce::ValueTree::Listener* follower);
    void removeFollower(juce::ValueTree::Listener* follower);

    // The first entry of that name (or one that looks the same) in the library's order, or an invalid tree.
    juce::ValueTree findEntryNamed(const juce::String& name) const;
    // The live entries whose file is at that path.
    juce::Array<juce::ValueTree> entriesAtPath(const juce::String& path) const;

    // Copies of the entries whose "path" is the file's (by its full path); any thread.
    juce::Array<juce::ValueTree> recordedEntriesFor(const juce::File& file) const;
    // Whether an entry has that name, or one that looks the same; any thread.
    bool hasEntryNamed(const juce::String& name) const;

    // Look-ups of a set of entries and of a whole read (see LibraryLookups); any thread.
    static std::shared_ptr<LibraryLookups> makeLookups(const juce::Array<juce::ValueTree>& entries);
    static void prepareLookups(LibraryScanResult& result);
    // Lower-cased names and their places in the natural order (juce::String::compareNatural): names that
    // compare equal share one, so comparing two places answers as comparing the two texts would.
    static std::shared_ptr<const NameRanks> rankNames(const std::vector<juce::String>& lowerNames);

    // The ranks and identifiers of the names of the last whole read (none before a read lands).
    std::shared_ptr<const NameRanks> readNameRanks;
    std::shared_ptr<const NameIds> readNameIds;
    // The save form's tags and the columns' walk of the last whole read, or prepared by a job that changed
    // the library; null once an entry was added, removed, moved or changed since.
    std::shared_ptr<const LibraryTagTally> readTagTally() const;
    std::shared_ptr<const LibraryTagWalk> readTagWalk() const;
    // Serves prepared tags as the library's own from now on.
    void servePreparedTags(std::shared_ptr<const LibraryTagTally> tally,
                           std::shared_ptr<const LibraryTagWalk> walk);
    // What shows the library may have each whole read make its own look-up of what it read, on the read's
    // thread (the browser's index of the entries): the function to set, once, before the first read. This
    // layer never looks into what it makes.
    using BrowsingLookup = std::function<std::shared_ptr<void>(const juce::Array<juce::ValueTree>& entries)>;
    static BrowsingLookup& prepareForBrowsing();
    // That look-up of the last whole read, handed over once, while the library is still as read (else null,
    // and it is let go of). Message thread.
    std::shared_ptr<void> takeReadForBrowsing();
    // What shows the library keeps of it for as long as the picture lives (the browser's index, which
    // follows the tree): made by the first browser, shared with the picture, let go of before the tree.
    std::shared_ptr<void> browserView;

    // The count of the library's edits so far (all but marks).
    juce::uint64 editsSoFar() const noexcept { return edits; }

    // Replaces every entry at once, the look-ups made once (or taken from prepared ones). Entries of the
    // library among them stay the same objects. Answers whether any entry the library held went.
    bool replaceEntries(const juce::Array<juce::ValueTree>& entries,
                        const std::shared_ptr<LibraryLookups>& prepared = nullptr);
    // Removes the entries in one pass over the library; answers the entries that went.
    std::vector<juce::ValueTree> removeEntries(const juce::Array<juce::ValueTree>& going);
    // Takes over what was rewritten into library files (see TKJuce_UPB_MDL_Manager::takeRewrittenEntries).
    bool takeRewrittenEntries(const juce::Array<juce::ValueTree>& written);
    // The entry takes what a read of its file made of it, in place (its properties and children), so that
    // whatever refers to the entry still does.
    static void takeInPlace(juce::ValueTree& entry, const juce::ValueTree& read);

    // The entries the library knows of each file, as other threads may read them (see LibraryFiles::scan):
    // one entry per file; paths receives the path of every entry, those of files known twice included.
    void knownFiles(std::unordered_map<juce::String, juce::ValueTree>& known,
                    std::set<juce::String>& paths) const;

    // The full reads of the library under way, and the files whose entries changed since they began.
    struct FullRead
    {
        juce::uint64 id = 0;
    };
    FullRead beginFullRead();
    void abandonFullRead(const FullRead& read);
    bool changedDuringUnfinishedRead() const;
    // Ends a read: nothing when it is older than the library (a read begun before one already taken over),
    // otherwise the paths of the files whose entries changed since it began.
    std::optional<std::set<juce::String>> endFullRead(const FullRead& read);
    // A whole read was made here and now: reads begun before are older than the library.
    void tookWholeRead();
    // The cache was written from the library: a read under way that wrote it before finds it replaced.
    void noteCacheWritten();

    // Whether the picture holds the whole library: false while the instance's first read is under way.
    bool wholeLibrary = true;

    // The results of the last read: the files it could not use and what its walk left out.
    std::vector<juce::File> malformedFiles, skippedFiles, legacyFiles, duplicateFiles;
    LibraryWalk::Cut walkCut;

    // The library folders, once known.
    std::optional<juce::Array<juce::File>> knownFolders;

    LibraryCache& getCache() noexcept { return cache; }

    // Lets go of trees and anything else (look-ups, copies) away from the message thread.
    void retire(std::vector<juce::ValueTree> trees, std::shared_ptr<void> rest = nullptr);
    void waitForReleases();

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;

    // The picture and its followers stop and start listening to the tree around a bulk change.
    void deafen();
    void listenAgain();

    void rebuildNameCopy();
    void installLookups(LibraryLookups&& lookups);
    void recordEntry(const juce::ValueTree& entry);
    void indexEntry(const juce::ValueTree& entry);
    void unindexEntry(const juce::ValueTree& entry);
    void forgetEntry(const juce::ValueTree& entry);
    std::vector<bool> placesOf(const juce::Array<juce::ValueTree>& entries) const;
    void noteChanged(const juce::String& path);
    void noteChangedEntry(const juce::ValueTree& entry, const juce::Identifier& property);
    void forgetChangesNoReadNeeds();
    LibraryRetirement& retirement();

    std::vector<juce::ValueTree::Listener*> followers;

    juce::uint64 edits = 0, tagTallyEdits = 0;
    std::shared_ptr<const LibraryTagTally> preparedTagTally;
    std::shared_ptr<const LibraryTagWalk> preparedTagWalk;
    std::shared_ptr<void> preparedForBrowsing;

    // The full reads under way (by when they began) and the files whose entries changed since the oldest
    // of them began, each with when; one sequence orders both. readLock guards them.
    mutable juce::CriticalSection readLock;
    juce::uint64 readSequence = 0;
    std::set<juce::uint64> readsUnderWay;
    std::vector<std::pair<juce::uint64, juce::String>> changedDuringReads;
    juce::uint64 newestReadTaken = 0;

    mutable juce::CriticalSection namesLock;
    std::unordered_multiset<juce::String> entryNames;
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> entriesByPath;

    // The entries themselves by name and by path. Message thread.
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> liveByName, liveByPath;

    // Made at the first release.
    std::unique_ptr<LibraryRetirement> retirementThread;
    LibraryCache cache;

    JUCE_DECLARE_NON_COPYABLE(LibraryPicture)
};
