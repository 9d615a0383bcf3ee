#pragma once

#include "patches/LibraryFiles.h"
#include "patches/LibraryNotices.h"
#include "patches/LibraryPicture.h"
#include "patches/LibraryTagTally.h"
#include "patches/LibraryTagWalk.h"
#include "patches/LibraryWalk.h"
#include "patches/NotifyingListenerList.h"
#include "patches/PatchLibraryTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include "patches/LibraryEntries.h"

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
//
// This class is the library's face: the selection, the listeners and the operations of the Parts. Under it
// the picture (LibraryPicture: the entries and their look-ups), the cache (LibraryCache) and the files
// (LibraryFiles, LibraryEntries) each do one job.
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

    using ListedName = LibraryLookups::ListedName;
    using Lookups = LibraryLookups;
    static std::shared_ptr<Lookups> makeLookups(const juce::Array<juce::ValueTree>& entries)
    {
        return LibraryPicture::makeLookups(entries);
    }

    // Lower-cased names and their places in the natural order (juce::String::compareNatural): names that
    // compare equal share one, so comparing two places answers as comparing the two texts would.
    using NameRanks = LibraryLookups::NameRanks;
    static std::shared_ptr<const NameRanks> rankNames(const std::vector<juce::String>& lowerNames)
    {
        return LibraryPicture::rankNames(lowerNames);
    }
    // The names of the last whole read as identifiers (the type of a list row) with their ranks among
    // readNameRanks, made on its thread: making an identifier looks its text up in the process's whole pool,
    // and ranking a name lower-cases it.
    using NameIds = LibraryLookups::NameIds;
    // The save form's tags and suggestions of the last whole read, gathered on its thread; null once an
    // entry was added, removed, moved or changed since (a save, a mark, a rename), when only a walk over
    // the library tells them. Message thread.
    std::shared_ptr<const LibraryTagTally> readTagTally() const;
    // The browser columns' walk over the whole library, made on the last whole read's thread; null as
    // readTagTally is. Message thread.
    std::shared_ptr<const LibraryTagWalk> readTagWalk() const;

    // The outcome of a scan, built without touching the database (see LibraryScanResult).
    using ScanResult = LibraryScanResult;

    // Makes the result's look-ups now, on the calling thread; any thread.
    static void prepareLookups(ScanResult& result) { LibraryPicture::prepareLookups(result); }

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

    using TrashOutcome = LibraryFiles::TrashOutcome;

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
    juce::uint64 editsSoFar() const { return picture().editsSoFar(); }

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

    // The "Patch" entry for a patch tree and its file; not added to the library (see LibraryEntries).
    static juce::ValueTree createLibraryEntry(juce::ValueTree patch, juce::File file)
    {
        return LibraryEntries::createEntry(patch, file);
    }

    static constexpr int maxTagsPerList = LibraryEntries::maxTagsPerList;

    // Splits a comma-separated tag list into the properties name0, name1, ... (at most maxTagsPerList)
    // and removes name.
    static void splitListProperty(juce::ValueTree& entry, juce::String list, juce::Identifier name)
    {
        LibraryEntries::splitListProperty(entry, list, name);
    }

    // The tags of a comma-separated list that splitListProperty leaves out, past maxTagsPerList, in order.
    static juce::StringArray itemsPastBound(const juce::String& list)
    {
        return LibraryEntries::itemsPastBound(list);
    }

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
                                  LibraryWalk::Limits limits = {})
    {
        return LibraryFiles::scan(task, directories, found, legacyFilter, limits);
    }

    // Replaces the entries, the file lists and the walk's cut by a scan's result, keeping the mark on the
    // entry of the name that was selected. Ends the undo history. Writes no cache.
    void applyScanResult(ScanResult result);

    // A read of the whole library made away from the message thread (an instance's first read, a refresh),
    // begun before it looks at any file; any thread. Whatever this database changes of its entries while the
    // read runs (a patch saved, rewritten, flagged or deleted: on disk before its entry changes) may or may
    // not be in what the read finds.
    using FullRead = LibraryPicture::FullRead;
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
    void awaitFirstRead() { pictureOfLibrary->wholeLibrary = false; }
    bool holdsWholeLibrary() const noexcept { return pictureOfLibrary->wholeLibrary; }

    // True when the patch tree cannot be indexed. An empty file skips the file test.
    static bool isMalformedPatch(const juce::ValueTree& patch, juce::File file)
    {
        return LibraryEntries::isMalformedPatch(patch, file);
    }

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
    static bool writeCache(const ScanResult& result, const juce::File& cacheFile)
    {
        return LibraryCache::write(result, cacheFile);
    }

    // Replaces the library by the cache's entries, dropping entries whose file is gone or is not a
    // trusted library file (and then rewriting the cache). When the cache is missing or damaged the
    // library is rebuilt from the known folders instead, so it is not left empty; answers false then. The
    // entry of the name that was selected stays marked; the undo history ends. While the first read is
    // under way nothing changes: the read brings the library, and what was saved meanwhile stays in it.
    bool loadLibraryCache();

    // The cache file's entries, checked as loadLibraryCache checks them, without touching the database; any
    // thread. Nothing when the file is missing or damaged.
    static std::optional<ScanResult> readCacheFile(const juce::File& file,
                                                   const juce::Array<juce::File>* folders)
    {
        return LibraryCache::read(file, folders);
    }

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
    static bool isDamagedPatchFile(const juce::File& file) { return LibraryFiles::isDamagedPatchFile(file); }

    // Tells the database its library folders and legacy-file test before the first scan, so that paths
    // read from the cache can be checked and a damaged cache can be replaced by a scan.
    void setLibraryFolders(juce::Array<juce::File> folders, LegacyFilter legacyFilter = {});

    // The entry marked selected, invalid when none (the library marks one at a time). Message thread.
    juce::ValueTree markedEntry() const;
    // Whether the entry is the one marked selected: the mark is this instance's, not a property of the
    // entry, as the library's entries are shared by every instance of the process. Message thread.
    bool isMarked(const juce::ValueTree& entry) const;

    // The picture this face shows; its tree is libraryTree.
    LibraryPicture& picture() noexcept { return *pictureOfLibrary; }
    const LibraryPicture& picture() const noexcept { return *pictureOfLibrary; }

private:
    std::shared_ptr<LibraryPicture> pictureOfLibrary;

public:
    // The members below are read and written directly by the patch browser.
    juce::UndoManager* undoManager;
    juce::ValueTree& libraryTree;
    juce::ValueTree selectedEntry;
    NotifyingListenerList<Listener> listeners;
    juce::File cacheFile;
    std::vector<juce::File>&malformedFiles, &skippedFiles, &legacyFiles, &duplicateFiles;
    // What the last scan's walk left out of the library folders (too many entries, too deep); kept with the
    // cache, so that a start from the cache knows it too.
    LibraryWalk::Cut& walkCut;
    // Whether walkCut is still to be said: set by each scan that left something out, and by a cache holding
    // such a cut that this instance did not know yet; the browser clears it once it has said it.
    bool walkCutToTell = false;
    // The bounds of every scan's walk.
    LibraryWalk::Limits scanLimits;

    // The ranks of the names of the last whole read (none before a read lands): a list of the library's
    // names sorts by them without comparing texts on the message thread.
    std::shared_ptr<const NameRanks>& readNameRanks;
    // The names of the last whole read as identifiers with their ranks among readNameRanks.
    std::shared_ptr<const NameIds>& readNameIds;

    // How files are moved to the trash; tests and systems without a trash folder substitute their own.
    // Answers whether the file was moved.
    std::function<bool(const juce::File&)> moveFileToTrash;
    // Why the last file that could not be moved to the trash stayed: the file or folder and the system's
    // reason.
    juce::String lastTrashFailure;

private:
    juce::ValueTree findEntryNamed(const juce::String& name) const { return picture().findEntryNamed(name); }
    // Replaces every entry at once (the copies other threads read are rebuilt once, not per entry), the
    // entry of the marked patch's name marked again. Entries of the library among them stay the same
    // objects; when every entry the library holds stays, the undo history (whose selections name them)
    // goes on.
    void replaceEntries(const juce::Array<juce::ValueTree>& entries,
                        const std::shared_ptr<Lookups>& prepared = nullptr);
    void applyScanEntries(ScanResult result);
    void applyCacheEntries(ScanResult result);
    // selectPatch's work, at once.
    void markSelected(const juce::String& name, bool notifySelf);
    // Marks the entry of that name (none for a name the library lacks) and tells the listeners: a selection
    // when notify and the entry is there, otherwise a change of the mark alone.
    void setMark(const juce::String& name, bool notify);
    class MarkStep;
    // The name of the entry marked selected (empty when none).
    juce::String markedName() const;
    // The name marked: its entry is the marked one, also after the library was read again.
    juce::String markName;
    // The entry markedEntry last found: it answers again while it is in the library under the marked name.
    mutable juce::ValueTree lastMarked;
    TrashOutcome trashEntryFile(const juce::ValueTree& entry);
    const juce::Array<juce::File>* foldersForPathChecks() const;
    // Serves prepared tags as the library's own (readTagTally, readTagWalk) from now on.
    void servePreparedTags(const PreparedTags& prepared);
    // Whether the file of a deletion's item went: moved to the trash and not written again since.
    static bool fileWent(const Deletion::Item& item);

    // What other instances wrote, taken in the order they wrote it; one entriesChanged for a burst.
    void takeNotices(std::vector<LibraryNotices::Notice> notices);
    bool takeNotice(const LibraryNotices::Notice& notice);
    // Last: it goes first, so no notice reaches a database being taken apart.
    std::unique_ptr<LibraryNotices::Inbox> inbox;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UPB_MDL_Manager)
};
