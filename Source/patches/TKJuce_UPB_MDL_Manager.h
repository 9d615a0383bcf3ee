#pragma once

#include "patches/LibraryNotices.h"
#include "patches/LibraryTagTally.h"
#include "patches/LibraryTagWalk.h"
#include "patches/LibraryWalk.h"
#include "patches/NotifyingListenerList.h"
#include "patches/PatchLibraryTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The patch library database: one "Patch" entry per usable patch file of the library folders, kept as
// the children of an "MD_LIB" tree. It carries the selection, answers whether a name is taken, adds the
// entry of a freshly saved patch, deletes patches, fills itself by scanning the folders, and keeps a
// cache file so that start-up need not scan. Listeners hear of selections, additions and deletions,
// synchronously on the calling thread, the most recently added listener first.
//
// Everything that changes the database runs on the message thread (or while its owner is being built):
// a browser task scans with scanLibrary, which touches nothing of the database, writes the cache with
// writeCache and hands the result over on the message thread with applyScanResult.
class LibraryCacheWriter;
class LibraryRetirement;
class PatchFileStamp;

class TKJuce_UPB_MDL_Manager : public juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // entry became the selected entry.
        virtual void selectedPatchChanged(juce::ValueTree& entry) { juce::ignoreUnused(entry); }
        // The entry marked selected changed without a selection that loads it: a mark of the patch already
        // current, or an undo that leaves no entry marked. The mark is libraryTree's now (none, maybe).
        virtual void markChanged() {}
        // entry was added, or replaced an entry of the same name.
        virtual void entryAdded(juce::ValueTree& entry) { juce::ignoreUnused(entry); }
        // The same, with the entry it replaced (no longer in the library; invalid when none was): what
        // shows the library can follow the one change.
        virtual void entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry)
        {
            juce::ignoreUnused(replaced);
            entryAdded(entry);
        }
        // One or more entries and their files were deleted.
        virtual void entriesRemoved(juce::ValueTree& entry) { juce::ignoreUnused(entry); }
        // The instance's first whole read of the library has been taken over: every entry is new but those
        // saved meanwhile.
        virtual void libraryRead() {}
        // Another instance in the process wrote or removed files of the library: entries were added, changed
        // in place or removed as the files now hold them. The mark stays where it was; nothing is loaded.
        virtual void entriesChanged() {}
    };

    // A name of a whole read as a list row needs it: the row's type and the name's place in the natural
    // order of the lower-cased names (see rankNames).
    struct ListedName
    {
        juce::Identifier id;
        int rank = -1;
    };

    // The library's look-ups of a set of entries: their names, a private copy of each by its path (what
    // other threads read) and the entries themselves by name and by path. Built where a read is made, away
    // from the message thread, so that taking a read over costs no pass over its entries there.
    struct Lookups
    {
        // The entries these were made of, in order: the look-ups serve only exactly these.
        juce::Array<juce::ValueTree> entries;
        std::unordered_multiset<juce::String> names;
        std::unordered_map<juce::String, juce::Array<juce::ValueTree>> recordsByPath, liveByName, liveByPath;
        // Set by prepareLookups only.
        std::shared_ptr<const std::unordered_map<juce::String, int>> nameRanks;
        std::shared_ptr<const std::unordered_map<juce::String, ListedName>> nameIds;
        std::shared_ptr<const LibraryTagTally> tagTally;
        std::shared_ptr<const LibraryTagWalk> tagWalk;
        // What prepareForBrowsing made of the entries.
        std::shared_ptr<void> forBrowsing;
    };
    static std::shared_ptr<Lookups> makeLookups(const juce::Array<juce::ValueTree>& entries);

    // Lower-cased names and their places in the natural order (juce::String::compareNatural): names that
    // compare equal share one, so comparing two places answers as comparing the two texts would.
    using NameRanks = std::unordered_map<juce::String, int>;
    static std::shared_ptr<const NameRanks> rankNames(const std::vector<juce::String>& lowerNames);
    // The ranks of the names of the last whole read, made on its thread (none before a read lands): a list
    // of the library's names sorts by them without comparing texts on the message thread.
    std::shared_ptr<const NameRanks> readNameRanks;
    // The names of the last whole read as identifiers (the type of a list row) with their ranks among
    // readNameRanks, made on its thread: making an identifier looks its text up in the process's whole pool,
    // and ranking a name lower-cases it.
    using NameIds = std::unordered_map<juce::String, ListedName>;
    std::shared_ptr<const NameIds> readNameIds;
    // The save form's tags and suggestions of the last whole read, gathered on its thread; null once an
    // entry was added, removed, moved or changed since (a save, a mark, a rename), when only a walk over
    // the library tells them. Message thread.
    std::shared_ptr<const LibraryTagTally> readTagTally() const;
    // The browser columns' walk over the whole library, made on the last whole read's thread; null as
    // readTagTally is. Message thread.
    std::shared_ptr<const LibraryTagWalk> readTagWalk() const;
    // What shows the library may have each whole read make its own look-up of what it read, on the read's
    // thread (the browser's index of the entries): the function to set, once, before the first read. This
    // layer never looks into what it makes.
    using BrowsingLookup = std::function<std::shared_ptr<void>(const juce::Array<juce::ValueTree>& entries)>;
    static BrowsingLookup& prepareForBrowsing();
    // That look-up of the last whole read, handed over once, while the library is still as read (else null,
    // and it is let go of). Message thread.
    std::shared_ptr<void> takeReadForBrowsing();

    // The outcome of a scan, built without touching the database. malformedFiles are our own patch
    // files that are damaged; skippedFiles are everything else the scan could not use (other programs'
    // files, files too large to be patches, pipes and devices), which are never ours to remove. walkCut
    // tells which folders the bounded walk left out.
    struct ScanResult
    {
        juce::Array<juce::ValueTree> entries;
        std::vector<juce::File> malformedFiles, skippedFiles, legacyFiles, duplicateFiles;
        LibraryWalk::Cut walkCut;
        // Read from a cache: its entries that were left out (unusable paths, names taken twice).
        int droppedFromCache = 0;
        // Made by prepareLookups on the reading thread; unset, the look-ups are made when the entries land.
        std::shared_ptr<Lookups> lookups;
    };

    // Makes the result's look-ups now, on the calling thread; any thread.
    static void prepareLookups(ScanResult& result);

    using LegacyFilter = std::function<bool(juce::File)>;

    // Starts empty and loads nothing: the owner then loads the cache or rebuilds the library.
    TKJuce_UPB_MDL_Manager(juce::File libraryCacheFile, juce::UndoManager* undoManager);
    ~TKJuce_UPB_MDL_Manager() override;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // Unselects the selected entry and selects the entry of that name, as one undo transaction. With
    // notifySelf false (marking the patch already current) the database does not react: selectedEntry
    // stays, no selectedPatchChanged is sent and nothing is recorded for undo, while other listeners of
    // libraryTree still see the change. Message thread. A selection that notifies goes through
    // makeSelection when one is set.
    void selectPatch(juce::String name, bool notifySelf);

    // Runs a selection that loads its patch (the mark and everything its listeners do about it) as one
    // whole-state change of the instance, in its turn among the others: the patch manager's. Unset, a
    // selection runs at once.
    std::function<void(std::function<void()> selection)> makeSelection;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged(juce::ValueTree& parent, int oldIndex, int newIndex) override;

    // Appends the entry, replacing an entry of the same name, and sends entryAdded. Ends the undo history.
    void addOrReplaceEntry(juce::ValueTree entry);

    // Indexes a patch file that was just written and selects it. False (and nothing changes) when the
    // file cannot be read as a "patch" document with metadata.
    bool addSavedPatchFile(const juce::File& file);

    // Whether an entry's "name" equals withName's "name" (exact text).
    bool containsPatchNamed(const juce::ValueTree& withName) const;

    // The same for a name, on any thread: a browser task asks while the message thread may be changing
    // the library, so this reads a copy of the names kept up to date on the message thread.
    bool hasEntryNamed(const juce::String& name) const;

    // Moves the patch's file to the trash and drops its entry. True when that happened; false for an
    // unknown name, an entry whose file is not a trusted library file, a file that no longer holds the
    // patch the entry records (gone, or changed on disk since the library was read: it is left exactly as
    // it is, and its name is added to changedOnDisk when given), and a file that could not be moved to the
    // trash; in each case the entry stays and no listener is told. Ends the undo history.
    bool deletePatch(juce::String name, juce::StringArray* changedOnDisk = nullptr);

    // deletePatch for each name, then one entriesRemoved when any entry was removed (none otherwise).
    // Returns the names whose files could not be moved to the trash; their entries stay in the library, as
    // do those of files that changed on disk (named in changedOnDisk when given).
    juce::StringArray deletePatches(juce::StringArray names, juce::StringArray* changedOnDisk = nullptr);

    enum class TrashOutcome
    {
        notTried,
        moved,
        noUsableFile,
        changedOnDisk,
        failed
    };

    // The save form's tally and the columns' walk of the library as a job that changes it away from the
    // message thread will leave it, made on the job's thread from copies of the entries taken as the job
    // began: taking the change over then serves them, unless anything else changed the library meanwhile.
    struct PreparedTags
    {
        // libraryEdits when the copies were taken.
        juce::uint64 edits = 0;
        std::shared_ptr<const LibraryTagTally> tally;
        std::shared_ptr<const LibraryTagWalk> walk;
        // Gathers both from the entries as the library will hold them, in its order. Any thread.
        void gather(const juce::Array<juce::ValueTree>& entries);
    };
    // The count of the library's edits so far (all but marks). Message thread.
    juce::uint64 editsSoFar() const { return libraryEdits; }

    // deletePatches in three steps, so that the files of a large collection are checked and trashed away
    // from the message thread: beginDeletion looks the entries up (message thread), trashFiles checks and
    // trashes each file in the order of the names (any thread; it reads only the deletion, polls the task
    // to stop and tells the other instances of each removal), and finishDeletion drops the entries of the
    // files that went (message thread). The library may change between the steps: an entry goes only when
    // the library still holds it at the path trashed and nothing wrote that file since.
    struct Deletion
    {
        struct Item
        {
            juce::String name;
            // A copy of the entry as the library held it when the deletion began.
            juce::ValueTree entry;
            std::atomic<TrashOutcome> outcome{TrashOutcome::notTried};
        };
        std::vector<std::unique_ptr<Item>> items;
        std::optional<juce::Array<juce::File>> folders;
        std::function<bool(const juce::File&)> moveToTrash;
        // Why the last file that could not be moved stayed; written by the trashing thread.
        juce::String trashFailure;
        // The last name asked for: what listeners hear of.
        juce::String lastName;
        // Set by pictureLibraryFor: the cache's copies of the library's entries as the deletion began, from
        // which the trashing thread prepares the tags of the library without the files that went (after),
        // and the paths it found gone then, which finishDeletion must find again for after to serve.
        juce::Array<juce::ValueTree> libraryPicture;
        PreparedTags after;
        std::unordered_set<juce::String> pathsGone;
    };
    std::unique_ptr<Deletion> beginDeletion(const juce::StringArray& names) const;
    // Lets trashFiles prepare the library's tags as the deletion will leave them (a collection of
    // thousands): the library's copies are brought up to date here. Message thread.
    void pictureLibraryFor(Deletion& deletion);
    void trashFiles(Deletion& deletion, PatchLibraryTask* task) const;
    // Returns the names whose files could not be moved to the trash, in order; those of files that changed
    // on disk go to changedOnDisk. Names never tried (a stop) stay in the library and in neither list. The
    // deletion's copies of the entries are let go of (its items' entries are invalid afterwards).
    juce::StringArray finishDeletion(Deletion& deletion, juce::StringArray* changedOnDisk = nullptr);

    // Takes over what was rewritten into library files (each written entry as a reading of its file would
    // make it): the entry of the written entry's path and name takes its properties, keeping its mark. The
    // library's own bookkeeping is done once for all of them, not once per property of each; no listener is
    // told (the caller shows the outcome). Answers whether any entry changed. The tags prepared of the
    // library as the rewrites leave it serve when nothing else changed it since they were begun. Message
    // thread.
    bool takeRewrittenEntries(const juce::Array<juce::ValueTree>& written,
                              const PreparedTags* prepared = nullptr);

    // Lets go of trees this database or its browser no longer needs (a copy of the whole library, the
    // entries of a collection gone): they are freed on a thread of their own once nothing else holds them.
    void releaseInBackground(std::vector<juce::ValueTree> trees);
    // Returns once everything let go of so far is freed; tests use it.
    void waitForReleases();

    // The library's records of the patch a file holds: a copy of each entry whose "path" is the file's (by
    // its full path). More than one means the library has not caught up with the file: another instance
    // saved a patch of another name there. Any thread: a browser task asks while the message thread may be
    // changing the library.
    juce::Array<juce::ValueTree> recordedEntriesFor(const juce::File& file) const;

    // Tells every other instance in the process whose library folders hold the file what this one wrote
    // there (patch, with the stamp of the write), or that it removed the file; their libraries follow on the
    // message thread. Any thread.
    void tellOthersWritten(const juce::File& file, const juce::ValueTree& patch,
                           const PatchFileStamp& written) const;
    void tellOthersRemoved(const juce::File& file) const;

    // The "Patch" entry for a patch tree and its file; not added to the library.
    static juce::ValueTree createLibraryEntry(juce::ValueTree patch, juce::File file);

    // The save form offers ten tags of each kind; a list in a file may hold more, but only this many
    // become entry properties (each is an identifier of its own).
    static constexpr int maxTagsPerList = 64;

    // Splits a comma-separated tag list into the properties name0, name1, ... (at most maxTagsPerList)
    // and removes name.
    static void splitListProperty(juce::ValueTree& entry, juce::String list, juce::Identifier name);

    // The tags of a comma-separated list that splitListProperty leaves out, past maxTagsPerList, in order.
    static juce::StringArray itemsPastBound(const juce::String& list);

    // Empties and refills the library from the directories (in list order, the first file of a name
    // wins), then writes the cache. task may be null; legacyFilter may be null or empty. found receives
    // each searched directory's file list in turn. Remembers the directories and the filter for
    // loadLibraryCache.
    void rebuildLibrary(PatchLibraryTask* task, juce::Array<juce::File>& directories,
                        juce::Array<juce::File>& found, LegacyFilter* legacyFilter);

    // The scan of rebuildLibrary alone; safe on any thread as it touches nothing of the database. The
    // folders are walked within the limits (see LibraryWalk).
    static ScanResult scanLibrary(PatchLibraryTask* task, const juce::Array<juce::File>& directories,
                                  juce::Array<juce::File>& found, const LegacyFilter* legacyFilter,
                                  LibraryWalk::Limits limits = {});

    // Replaces the entries, the file lists and the walk's cut by a scan's result, keeping the mark on the
    // entry of the name that was selected. Ends the undo history. Writes no cache.
    void applyScanResult(ScanResult result);

    // A read of the whole library made away from the message thread (an instance's first read, a refresh),
    // begun before it looks at any file; any thread. Whatever this database changes of its entries while the
    // read runs (a patch saved, rewritten, flagged or deleted: on disk before its entry changes) may or may
    // not be in what the read finds.
    struct FullRead
    {
        juce::uint64 id = 0;
    };
    FullRead beginFullRead();

    // Takes a finished read over, as applyScanResult (fromCache: applyCacheResult) would, except that the
    // entries of the files changed since it began stay as the library holds them (the files are on disk
    // as the library knows them; their names are theirs), and the cache is written again with them. A read
    // begun before one already taken over (or before a whole read made here) is older than the library:
    // nothing changes, the cache it may have written is replaced by the library's, and the answer is false.
    // Message thread.
    bool takeFullRead(const FullRead& read, ScanResult result, bool fromCache);

    // A read that ended without a result (stopped half way); any thread.
    void abandonFullRead(const FullRead& read);

    // Whether entries changed since a read began that was never taken over: the cache may lack them.
    bool changedDuringUnfinishedRead() const;

    // The instance's first read of the library is under way: until a whole read is taken over the library
    // holds only what was saved meanwhile, so no cache is written from it and the cache is not read into
    // it.
    void awaitFirstRead() { wholeLibrary = false; }
    bool holdsWholeLibrary() const noexcept { return wholeLibrary; }

    // True when the patch tree cannot be indexed. An empty file skips the file test.
    static bool isMalformedPatch(const juce::ValueTree& patch, juce::File file);

    // Writes the library without selection flags to the cache file; false when that fails. Nothing is
    // written while the first read is under way (the read writes the cache as it lands).
    bool saveLibraryCache();
    // The same, written on the cache's own thread: the library is copied now, the file written after the
    // call returns, in order with every other write of this database (see LibraryCacheWriter).
    void saveLibraryCacheInBackground();
    // Returns once every cache write queued by this database is on disk.
    void waitForCacheWrites();

    // Writes a scan's entries as the cache file, as saveLibraryCache would once they are the library;
    // any thread.
    static bool writeCache(const ScanResult& result, const juce::File& cacheFile);

    // Replaces the library by the cache's entries, dropping entries whose file is gone or is not a
    // trusted library file (and then rewriting the cache). When the cache is missing or damaged the
    // library is rebuilt from the known folders instead, so it is not left empty; answers false then. The
    // entry of the name that was selected stays marked; the undo history ends. While the first read is
    // under way nothing changes: the read brings the library, and what was saved meanwhile stays in it.
    bool loadLibraryCache();

    // The cache file's entries, checked as loadLibraryCache checks them, without touching the database; any
    // thread. Nothing when the file is missing or damaged.
    static std::optional<ScanResult> readCacheFile(const juce::File& file,
                                                   const juce::Array<juce::File>* folders);

    // Replaces the entries by a cache's, keeping the mark; the cache's walk cut is said when it is new.
    void applyCacheResult(ScanResult result);

    // A deep copy of libraryTree without "selected" on any entry: what the cache stores.
    juce::ValueTree copyWithoutSelection() const;

    // With confirm above 0, moves every file of malformedFiles to the trash that still is a damaged
    // patch file (isDamagedPatchFile); skippedFiles are never moved. False when a file could not be
    // moved.
    bool trashMalformedFiles(int confirm);

    // Whether the file is a plain file of ours that cannot be indexed: its root element is "patch", but
    // the document is not well-formed or the patch fails isMalformedPatch.
    static bool isDamagedPatchFile(const juce::File& file);

    // Tells the database its library folders and legacy-file test before the first scan, so that paths
    // read from the cache can be checked and a damaged cache can be replaced by a scan.
    void setLibraryFolders(juce::Array<juce::File> folders, LegacyFilter legacyFilter = {});

    // The entry marked selected, invalid when none (the library marks one at a time). Message thread.
    juce::ValueTree markedEntry() const;

    // The members below are read and written directly by the patch browser.
    juce::UndoManager* undoManager;
    juce::ValueTree libraryTree;
    juce::ValueTree selectedEntry;
    NotifyingListenerList<Listener> listeners;
    juce::File cacheFile;
    std::vector<juce::File> malformedFiles, skippedFiles, legacyFiles, duplicateFiles;
    // What the last scan's walk left out of the library folders (too many entries, too deep); kept with the
    // cache, so that a start from the cache knows it too.
    LibraryWalk::Cut walkCut;
    // Whether walkCut is still to be said: set by each scan that left something out, and by a cache holding
    // such a cut that this instance did not know yet; the browser clears it once it has said it.
    bool walkCutToTell = false;
    // The bounds of every scan's walk.
    LibraryWalk::Limits scanLimits;

    // How files are moved to the trash; tests and systems without a trash folder substitute their own.
    // Answers whether the file was moved.
    std::function<bool(const juce::File&)> moveFileToTrash;
    // Why the last file that could not be moved to the trash stayed: the file or folder and the system's
    // reason.
    juce::String lastTrashFailure;

private:
    juce::ValueTree findEntryNamed(const juce::String& name) const;
    // Replaces every entry at once (the copies other threads read are rebuilt once, not per entry), the
    // entry of the marked patch's name marked again. Entries of the library among them stay the same
    // objects; when every entry the library holds stays, the undo history (whose selections name them)
    // goes on.
    void replaceEntries(const juce::Array<juce::ValueTree>& entries,
                        const std::shared_ptr<Lookups>& prepared = nullptr);
    void applyScanEntries(ScanResult result);
    void applyCacheEntries(ScanResult result);
    // A whole read was made here and now: reads begun before are older than the library.
    void tookWholeRead();
    // The entry of a file changed; recorded while a full read is under way.
    void noteChanged(const juce::String& path);
    void noteChangedEntry(const juce::ValueTree& entry, const juce::Identifier& property);
    // selectPatch's work, at once.
    void markSelected(const juce::String& name, bool notifySelf);
    // While selectPatch takes the mark from the entry that holds it, to set it on another or on none.
    bool unmarkingForAnother = false;
    // The name of the entry marked selected (empty when none), and the mark set again on the entry of that
    // name after the library was read again.
    juce::String markedName() const;
    // The entry markedEntry last found: it answers again while it is in the library and marked, where
    // finding the mark walks every entry.
    mutable juce::ValueTree lastMarked;
    void markAgain(const juce::String& name);
    TrashOutcome trashEntryFile(const juce::ValueTree& entry);
    TrashOutcome trashEntryFile(const juce::ValueTree& entry, const juce::Array<juce::File>* folders,
                                const std::function<bool(const juce::File&)>& moveToTrash,
                                juce::String& failure) const;
    static juce::String describeTrashFailure(const juce::File& file);
    const juce::Array<juce::File>* foldersForPathChecks() const;

    // The copies other threads read: the names, and each entry by its path.
    void rebuildNameCopy();
    void installLookups(Lookups&& lookups);
    // Serves prepared tags as the library's own (readTagTally, readTagWalk) from now on.
    void servePreparedTags(const PreparedTags& prepared);
    // Lets go of a read's look-up for browsing on the retirement's thread.
    void releaseForBrowsing(std::shared_ptr<void> prepared);
    // Whether the file of a deletion's item went: moved to the trash and not written again since.
    static bool fileWent(const Deletion::Item& item);
    void recordEntry(const juce::ValueTree& entry);

    // Counts the changes of the library's entries (all but their marks): the read's tally serves while the
    // count stands where it stood when the read was taken over.
    juce::uint64 libraryEdits = 0, tagTallyEdits = 0;
    std::shared_ptr<const LibraryTagTally> preparedTagTally;
    std::shared_ptr<const LibraryTagWalk> preparedTagWalk;
    std::shared_ptr<void> preparedForBrowsing;

    // Made at the first write.
    LibraryCacheWriter& cacheWriterForFile();
    // Made at the first release.
    LibraryRetirement& retirement();
    std::unique_ptr<LibraryRetirement> retirementThread;
    // Drops the picture, on the retirement's thread.
    void dropCachePicture();
    // What the database keeps about an entry that left libraryTree, but the cache picture.
    void forgetEntry(const juce::ValueTree& entry);
    // Removes the entries from libraryTree in one pass; the database's bookkeeping follows once.
    void removeEntries(const juce::Array<juce::ValueTree>& going);
    // Which of libraryTree's children are among the entries (each given once).
    std::vector<bool> placesOf(const juce::Array<juce::ValueTree>& entries) const;

    // What the cache stores of each entry (copyWithoutSelection's entries), in library order: copies no one
    // changes once made, so that a write in the background hands them to the writing thread as they are
    // and a change of one entry copies that entry alone. Entries changed since the last write are copied
    // then; after a change of many, or of the whole library, the picture is made again whole.
    juce::Array<juce::ValueTree> cachePicture;
    juce::Array<juce::ValueTree> cachePictureStale;
    bool cachePictureWhole = false;
    int cachePictureEdits = 0;
    static juce::ValueTree cacheCopyOf(const juce::ValueTree& entry);
    // Whether the picture follows one more edit of the library: past a handful since the last write, each
    // would cost a search or a shift of thousands, and the picture is made again whole at the next write.
    bool cachePictureFollows();
    void cachePictureChanged(const juce::ValueTree& entry);
    // The same for entries changed together, without this database listening.
    void repictureEntries(const std::vector<juce::ValueTree>& changed);
    // Brings the picture up to date with the library.
    void updateCachePicture();
    std::unique_ptr<LibraryCacheWriter> cacheWriter;

    std::optional<juce::Array<juce::File>> knownFolders;
    LegacyFilter knownLegacyFilter;

    // The full reads under way (by when they began) and the files whose entries changed since the oldest
    // of them began, each with when; one sequence orders both. readLock guards them.
    mutable juce::CriticalSection readLock;
    juce::uint64 readSequence = 0;
    std::set<juce::uint64> readsUnderWay;
    std::vector<std::pair<juce::uint64, juce::String>> changedDuringReads;
    juce::uint64 newestReadTaken = 0;
    void forgetChangesNoReadNeeds();
    bool wholeLibrary = true;

    mutable juce::CriticalSection namesLock;
    std::unordered_multiset<juce::String> entryNames;
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> entriesByPath;

    // The entries themselves by name and by path, so that another instance's write is taken without a pass
    // over the library. Message thread.
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> liveByName, liveByPath;
    void indexEntry(const juce::ValueTree& entry);
    void unindexEntry(const juce::ValueTree& entry);

    // What other instances wrote, taken in the order they wrote it; one entriesChanged for a burst.
    void takeNotices(std::vector<LibraryNotices::Notice> notices);
    bool takeNotice(const LibraryNotices::Notice& notice);
    // Last: it goes first, so no notice reaches a database being taken apart.
    std::unique_ptr<LibraryNotices::Inbox> inbox;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UPB_MDL_Manager)
};
