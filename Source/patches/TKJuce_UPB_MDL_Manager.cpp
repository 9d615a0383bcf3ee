#include "patches/TKJuce_UPB_MDL_Manager.h"

#include "parameters/EditHistory.h"
#include "patches/LibraryLock.h"
#include "patches/LibraryPaths.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

TKJuce_UPB_MDL_Manager::TKJuce_UPB_MDL_Manager(juce::File libraryCacheFile, juce::UndoManager* undo)
    : TKJuce_UPB_MDL_Manager(OntoShared{}, std::make_shared<SharedLibrary>(libraryCacheFile), undo)
{
}

TKJuce_UPB_MDL_Manager::TKJuce_UPB_MDL_Manager(OntoShared, std::shared_ptr<SharedLibrary> libraryToShow,
                                               juce::UndoManager* undo)
    : library(std::move(libraryToShow))
    , undoManager(undo)
    , libraryTree(library->picture().tree)
    , cacheFile(library->getCacheFile())
    , malformedFiles(library->picture().malformedFiles)
    , skippedFiles(library->picture().skippedFiles)
    , legacyFiles(library->picture().legacyFiles)
    , duplicateFiles(library->picture().duplicateFiles)
    , walkCut(library->picture().walkCut)
    , readNameRanks(library->picture().readNameRanks)
    , readNameIds(library->picture().readNameIds)
    , moveFileToTrash([](const juce::File& file) { return platform::getFileServices().moveToTrash(file); })
{
    library->addFace(this);
    // A library read whole already, that left something out, is said by this face too once it shows it.
    walkCutToTell = library->wasReadOnce() && holdsWholeLibrary() && !walkCut.isEmpty();
}

TKJuce_UPB_MDL_Manager::~TKJuce_UPB_MDL_Manager()
{
    library->removeFace(this);
}

void TKJuce_UPB_MDL_Manager::libraryTaken(bool becameWhole, bool cutIsNew)
{
    if (becameWhole || cutIsNew)
        walkCutToTell = !walkCut.isEmpty();
    if (!becameWhole)
        return;
    // The owner marks its patch first and tells the listeners itself.
    if (onLibraryBecameWhole != nullptr)
        onLibraryBecameWhole();
    else
        listeners.call([](Listener& l) { l.libraryRead(); });
}

void TKJuce_UPB_MDL_Manager::cacheNotWritten(const juce::String& reason)
{
    listeners.call([&reason](Listener& l) { l.cacheNotWritten(reason); });
}

void TKJuce_UPB_MDL_Manager::entriesChangedElsewhere()
{
    listeners.call([](Listener& l) { l.entriesChanged(); });
}

void TKJuce_UPB_MDL_Manager::addListener(Listener* listener)
{
    listeners.add(listener);
}

void TKJuce_UPB_MDL_Manager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void TKJuce_UPB_MDL_Manager::selectPatch(juce::String name, bool notifySelf)
{
    // A choice that loads its patch is a whole-state change: the mark waits with the load for the changes
    // made before it (a program change the audio thread saw, a project a host is restoring), so that one of
    // them applied later cannot leave its own patch marked over the one this choice loads.
    if (notifySelf && makeSelection != nullptr)
    {
        makeSelection([this, name] { markSelected(name, true); });
        return;
    }
    markSelected(name, notifySelf);
}

// One choice of a patch in the undo history: the mark moves from the patch marked before to the chosen one.
// Undone, the earlier patch is marked again and its listeners told, as a choice of it would tell them; the
// load that followed the choice lies in the same step and gives back the sound.
class TKJuce_UPB_MDL_Manager::MarkStep : public juce::UndoableAction
{
public:
    MarkStep(TKJuce_UPB_MDL_Manager& owner, juce::String markedBefore, juce::String chosen)
        : database(owner)
        , before(std::move(markedBefore))
        , after(std::move(chosen))
    {
    }

    bool perform() override
    {
        database.setMark(after, true);
        return true;
    }
    bool undo() override
    {
        database.setMark(before, true);
        return true;
    }

private:
    TKJuce_UPB_MDL_Manager& database;
    const juce::String before, after;
};

void TKJuce_UPB_MDL_Manager::markSelected(const juce::String& name, bool notifySelf)
{
    // A selection is one step of the parameters' undo history, which also holds all its load changed:
    // undoing it selects the previous entry again and gives back the patch that was current then. Marking
    // the patch that is already current (the browser opening) is no choice of the user's and stays out of
    // the history: undoing the mark would load the entry selected before it in place of the patch playing.
    if (!notifySelf || undoManager == nullptr)
    {
        setMark(name, notifySelf);
        return;
    }
    // A patch chosen (in the browser, by a program change) is an action of the user's, with all its load
    // changes.
    const EditHistory::UserAction action(undoManager);
    undoManager->perform(new MarkStep(*this, markedName(), name));
}

void TKJuce_UPB_MDL_Manager::setMark(const juce::String& name, bool notify)
{
    // The mark is this instance's own: other instances show the same library with their own patches marked.
    auto entry = findEntryNamed(name);
    markName = entry.isValid() ? name : juce::String();
    lastMarked = entry;
    if (notify && entry.isValid())
    {
        selectedEntry = entry;
        listeners.call([&entry](Listener& l) { l.selectedPatchChanged(entry); });
        return;
    }
    // What shows the mark follows it also where nothing loads (the entry of the patch current, or none).
    listeners.call([](Listener& l) { l.markChanged(); });
}

void TKJuce_UPB_MDL_Manager::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) {}

juce::ValueTree TKJuce_UPB_MDL_Manager::markedEntry() const
{
    // The entry of the marked name, found again after the library was read again or the entry replaced.
    if (markName.isEmpty())
        return {};
    if (!lastMarked.isValid() || lastMarked.getParent() != libraryTree ||
        lastMarked[PatchIds::name].toString() != markName)
        lastMarked = findEntryNamed(markName);
    return lastMarked;
}

bool TKJuce_UPB_MDL_Manager::isMarked(const juce::ValueTree& entry) const
{
    return entry.isValid() && entry == markedEntry();
}

juce::String TKJuce_UPB_MDL_Manager::markedName() const
{
    return markedEntry()[PatchIds::name].toString();
}

TKJuce_UPB_MDL_Manager::FullRead TKJuce_UPB_MDL_Manager::beginFullRead()
{
    return picture().beginFullRead();
}

void TKJuce_UPB_MDL_Manager::abandonFullRead(const FullRead& read)
{
    picture().abandonFullRead(read);
}

bool TKJuce_UPB_MDL_Manager::changedDuringUnfinishedRead() const
{
    return picture().changedDuringUnfinishedRead();
}

bool TKJuce_UPB_MDL_Manager::takeFullRead(const FullRead& read, ScanResult result, bool fromCache)
{
    const SharedLibrary::Acting acting(*library, this);
    const auto taken = library->takeRead(read, std::move(result));
    tookRead(taken, !fromCache);
    return taken.taken;
}

void TKJuce_UPB_MDL_Manager::tookRead(const SharedLibrary::Taken& taken, bool scanned)
{
    if (!taken.taken)
        return;
    // The undo history's steps knew entries that are gone now: it ends here. When none goes (the first read,
    // which lands while the user may already play and edit, and keeps what was saved meanwhile) it goes on.
    if (taken.someWent)
        EditHistory::end(undoManager);
    // Every scan's cut is said once, however the library is shown next.
    if (scanned)
        walkCutToTell = !walkCut.isEmpty();
}

std::shared_ptr<const LibraryTagTally> TKJuce_UPB_MDL_Manager::readTagTally() const
{
    return picture().readTagTally();
}

std::shared_ptr<const LibraryTagWalk> TKJuce_UPB_MDL_Manager::readTagWalk() const
{
    return picture().readTagWalk();
}

void TKJuce_UPB_MDL_Manager::releaseInBackground(std::vector<juce::ValueTree> trees)
{
    picture().retire(std::move(trees));
}

void TKJuce_UPB_MDL_Manager::waitForReleases()
{
    picture().waitForReleases();
}

void TKJuce_UPB_MDL_Manager::PreparedTags::gather(const juce::Array<juce::ValueTree>& entries)
{
    tally = std::make_shared<const LibraryTagTally>(LibraryTagTally::ofEntries(entries));
    walk = std::make_shared<const LibraryTagWalk>(LibraryTagWalk::ofEntries(entries));
}

void TKJuce_UPB_MDL_Manager::servePreparedTags(const PreparedTags& prepared)
{
    picture().servePreparedTags(prepared.tally, prepared.walk);
}

bool TKJuce_UPB_MDL_Manager::takeRewrittenEntries(const juce::Array<juce::ValueTree>& written,
                                                  const PreparedTags* prepared)
{
    const bool servePrepared = prepared != nullptr && prepared->tally != nullptr &&
                               prepared->walk != nullptr && prepared->edits == picture().editsSoFar();
    const SharedLibrary::Acting acting(*library, this);
    const bool changed = picture().takeRewrittenEntries(written);
    if (servePrepared)
        servePreparedTags(*prepared);
    return changed;
}

void TKJuce_UPB_MDL_Manager::tellOthersWritten(const juce::File& file, const juce::ValueTree& patch,
                                               const PatchFileStamp& written) const
{
    library->tellOthersWritten(file, patch, written);
}

void TKJuce_UPB_MDL_Manager::tellOthersRemoved(const juce::File& file) const
{
    library->tellOthersRemoved(file);
}

void TKJuce_UPB_MDL_Manager::takeOwnFile(const juce::String& path, const juce::ValueTree& entry)
{
    library->takeOwnWrite(path, entry, this);
}

juce::Array<juce::ValueTree> TKJuce_UPB_MDL_Manager::recordedEntriesFor(const juce::File& file) const
{
    return picture().recordedEntriesFor(file);
}

bool TKJuce_UPB_MDL_Manager::hasEntryNamed(const juce::String& name) const
{
    return picture().hasEntryNamed(name);
}

void TKJuce_UPB_MDL_Manager::addOrReplaceEntry(juce::ValueTree entry)
{
    if (!entry.isValid())
        return;

    EditHistory::end(undoManager);
    const SharedLibrary::Acting acting(*library, this);

    auto existing = findEntryNamed(entry[PatchIds::name].toString());
    if (existing.isValid())
        libraryTree.removeChild(existing, nullptr);

    // A tree can only have one parent.
    if (entry.getParent().isValid())
        entry = entry.createCopy();

    libraryTree.appendChild(entry, nullptr);
    listeners.call([&existing, &entry](Listener& l) { l.entryReplaced(existing, entry); });
}

bool TKJuce_UPB_MDL_Manager::addSavedPatchFile(const juce::File& file)
{
    PatchFileStamp stamp;
    const auto patch = PatchFileIO::readPatchTree(file, &stamp);
    if (!patch.hasType(PatchIds::patch) || !patch.getChildWithName(PatchIds::metadata).isValid())
        return false;

    auto entry = createLibraryEntry(patch, file);
    stamp.storeIn(entry);
    addOrReplaceEntry(entry);
    selectPatch(entry[PatchIds::name].toString(), true);
    return true;
}

bool TKJuce_UPB_MDL_Manager::containsPatchNamed(const juce::ValueTree& withName) const
{
    return findEntryNamed(withName[PatchIds::name].toString()).isValid();
}

const juce::Array<juce::File>* TKJuce_UPB_MDL_Manager::foldersForPathChecks() const
{
    return picture().knownFolders.has_value() ? &*picture().knownFolders : nullptr;
}

TKJuce_UPB_MDL_Manager::TrashOutcome TKJuce_UPB_MDL_Manager::trashEntryFile(const juce::ValueTree& entry)
{
    // Checked again and moved under the library's lock: another process's write of the file waits.
    const LibraryLock lock(cacheFile);
    if (!lock.isHeld())
    {
        lastTrashFailure = lock.failure();
        return TrashOutcome::failed;
    }
    return LibraryFiles::trashEntryFile(entry, foldersForPathChecks(), moveFileToTrash, lastTrashFailure,
                                        [this](const juce::File& file) { tellOthersRemoved(file); });
}

bool TKJuce_UPB_MDL_Manager::deletePatch(juce::String name, juce::StringArray* changedOnDisk)
{
    EditHistory::end(undoManager);

    auto entry = findEntryNamed(name);
    if (!entry.isValid())
        return false;
    if (const auto outcome = trashEntryFile(entry); outcome != TrashOutcome::moved)
    {
        if (outcome == TrashOutcome::changedOnDisk && changedOnDisk != nullptr)
            changedOnDisk->add(name);
        return false;
    }

    {
        const SharedLibrary::Acting acting(*library, this);
        libraryTree.removeChild(entry, nullptr);
    }
    listeners.call([&entry](Listener& l) { l.entriesRemoved(entry); });
    return true;
}

juce::StringArray TKJuce_UPB_MDL_Manager::deletePatches(juce::StringArray names,
                                                        juce::StringArray* changedOnDisk)
{
    const auto deletion = beginDeletion(names);
    trashFiles(*deletion, nullptr);
    return finishDeletion(*deletion, changedOnDisk);
}

std::unique_ptr<TKJuce_UPB_MDL_Manager::Deletion>
TKJuce_UPB_MDL_Manager::beginDeletion(const juce::StringArray& names) const
{
    EditHistory::end(undoManager);

    auto deletion = std::make_unique<Deletion>();
    deletion->folders = picture().knownFolders;
    deletion->moveToTrash = moveFileToTrash;
    deletion->lastName = names.isEmpty() ? juce::String() : names[names.size() - 1];
    // The entries are looked up in one pass over the library, not one pass per name: a collection of
    // thousands goes at once. A name given twice is tried once.
    std::map<juce::String, juce::ValueTree> entriesNamed;
    for (const auto& name : names)
        entriesNamed.emplace(name, juce::ValueTree());
    for (const auto& entry : libraryTree)
        if (const auto found = entriesNamed.find(entry[PatchIds::name].toString());
            found != entriesNamed.end() && !found->second.isValid())
            found->second = entry;
    for (const auto& name : names)
        if (auto found = entriesNamed.find(name); found != entriesNamed.end() && found->second.isValid())
        {
            auto item = std::make_unique<Deletion::Item>();
            item->name = name;
            item->entry = found->second.createCopy();
            found->second = {};
            deletion->items.push_back(std::move(item));
        }
    return deletion;
}

void TKJuce_UPB_MDL_Manager::pictureLibraryFor(Deletion& deletion)
{
    deletion.libraryPicture = picture().getCache().upToDatePicture(libraryTree);
    deletion.after.edits = picture().editsSoFar();
}

bool TKJuce_UPB_MDL_Manager::fileWent(const Deletion::Item& item)
{
    return item.outcome.load() == TrashOutcome::moved &&
           !juce::File(item.entry[PatchIds::path].toString()).exists();
}

void TKJuce_UPB_MDL_Manager::trashFiles(Deletion& deletion, PatchLibraryTask* task) const
{
    const auto* folders = deletion.folders.has_value() ? &*deletion.folders : nullptr;
    const auto count = deletion.items.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (task != nullptr && task->stopRequested())
            break;
        auto& item = *deletion.items[i];
        // Each file is checked again and moved under the library's lock, which other processes and this
        // one's message thread may take between two files.
        if (const LibraryLock lock(cacheFile); !lock.isHeld())
        {
            deletion.trashFailure = lock.failure();
            item.outcome.store(TrashOutcome::failed);
        }
        else
            item.outcome.store(
                LibraryFiles::trashEntryFile(item.entry, folders, deletion.moveToTrash, deletion.trashFailure,
                                             [this](const juce::File& file) { tellOthersRemoved(file); }));
        if (task != nullptr)
            task->setProgress(static_cast<double>(i + 1) / static_cast<double>(count));
    }
    if (deletion.libraryPicture.isEmpty())
        return;

    // The library without the entries of the files that went, as finishDeletion will leave it: its tags are
    // gathered here rather than walked again on the message thread.
    std::unordered_map<juce::String, std::unordered_set<juce::String>> namesGoneByPath;
    for (const auto& item : deletion.items)
        if (fileWent(*item))
        {
            const auto path = item->entry[PatchIds::path].toString();
            deletion.pathsGone.insert(path);
            namesGoneByPath[path].insert(item->name);
        }
    juce::Array<juce::ValueTree> staying;
    staying.ensureStorageAllocated(deletion.libraryPicture.size());
    for (const auto& entry : deletion.libraryPicture)
        if (const auto found = namesGoneByPath.find(entry[PatchIds::path].toString());
            found == namesGoneByPath.end() || found->second.count(entry[PatchIds::name].toString()) == 0)
            staying.add(entry);
    deletion.after.gather(staying);
    deletion.libraryPicture.clear();
}

juce::StringArray TKJuce_UPB_MDL_Manager::finishDeletion(Deletion& deletion, juce::StringArray* changedOnDisk)
{
    EditHistory::end(undoManager);
    if (deletion.trashFailure.isNotEmpty())
        lastTrashFailure = deletion.trashFailure;

    // The entries of the files that went, as the library holds them now: an entry saved again into its file
    // since the file went belongs to the new file, and one renamed or moved elsewhere is no longer there.
    // Hashed: thousands of long paths that share their folders' part.
    std::unordered_set<juce::String> gone;
    juce::StringArray notDeleted;
    for (const auto& item : deletion.items)
        switch (item->outcome.load())
        {
        case TrashOutcome::moved:
            if (fileWent(*item))
                gone.insert(item->entry[PatchIds::path].toString());
            break;
        case TrashOutcome::failed:
            notDeleted.add(item->name);
            break;
        case TrashOutcome::changedOnDisk:
            if (changedOnDisk != nullptr)
                changedOnDisk->add(item->name);
            break;
        case TrashOutcome::notTried:
        case TrashOutcome::noUsableFile:
            break;
        }

    // Each entry once: a deletion tries each name once, and the library indexes an entry once by its name.
    juce::Array<juce::ValueTree> going;
    for (const auto& item : deletion.items)
        if (gone.count(item->entry[PatchIds::path].toString()) > 0)
            for (const auto& entry : picture().entriesAtPath(item->entry[PatchIds::path].toString()))
                if (entry[PatchIds::name].toString() == item->name && entry.getParent() == libraryTree)
                    going.add(entry);

    // The copies the deletion looked at are freed away from the message thread.
    std::vector<juce::ValueTree> looked;
    looked.reserve(deletion.items.size());
    for (auto& item : deletion.items)
        looked.push_back(std::exchange(item->entry, {}));
    picture().retire(std::move(looked));

    // Listeners clear what they show of the library (the save form its input): only for a real removal.
    if (going.isEmpty())
        return notDeleted;
    // The tags prepared with the trashing describe the library now if nothing else changed it and the same
    // files went.
    const bool servePrepared = deletion.after.tally != nullptr && deletion.after.walk != nullptr &&
                               deletion.after.edits == picture().editsSoFar() && deletion.pathsGone == gone;
    {
        const SharedLibrary::Acting acting(*library, this);
        picture().removeEntries(going);
    }
    if (servePrepared)
        servePreparedTags(deletion.after);

    // Listeners refresh themselves whole; the argument is only the last name looked up again.
    auto last = findEntryNamed(deletion.lastName);
    listeners.call([&last](Listener& l) { l.entriesRemoved(last); });
    return notDeleted;
}

void TKJuce_UPB_MDL_Manager::applyScanResult(ScanResult result)
{
    const SharedLibrary::Acting acting(*library, this);
    tookRead(library->applyRead(std::move(result)), true);
}

void TKJuce_UPB_MDL_Manager::rebuildLibrary(PatchLibraryTask* task, juce::Array<juce::File>& directories,
                                            juce::Array<juce::File>& found, LegacyFilter* legacyFilter)
{
    setLibraryFolders(directories, legacyFilter != nullptr ? *legacyFilter : LegacyFilter());
    applyScanResult(scanLibrary(task, directories, found, legacyFilter, scanLimits));
    // Also after a stop request: the cache then holds what was gathered.
    saveLibraryCache();
}

void TKJuce_UPB_MDL_Manager::setLibraryFolders(juce::Array<juce::File> folders, LegacyFilter legacyFilter)
{
    library->setFolders(folders);
    knownLegacyFilter = std::move(legacyFilter);
}

juce::ValueTree TKJuce_UPB_MDL_Manager::copyWithoutSelection() const
{
    return LibraryCache::copyWithoutSelection(libraryTree, walkCut);
}

bool TKJuce_UPB_MDL_Manager::saveLibraryCache()
{
    // A library still waiting for its first read holds only what was saved meanwhile.
    if (!holdsWholeLibrary())
        return true;
    const auto written = picture().getCache().writeNow(libraryTree, walkCut);
    // A read under way that wrote the cache before finds its own picture replaced by this one.
    picture().noteCacheWritten();
    return written;
}

void TKJuce_UPB_MDL_Manager::saveLibraryCacheInBackground()
{
    if (!holdsWholeLibrary())
        return;
    picture().getCache().writeInBackground(libraryTree, walkCut);
    picture().noteCacheWritten();
}

void TKJuce_UPB_MDL_Manager::waitForCacheWrites()
{
    picture().getCache().waitForWrites();
}

void TKJuce_UPB_MDL_Manager::applyCacheResult(ScanResult result)
{
    const SharedLibrary::Acting acting(*library, this);
    tookRead(library->applyRead(std::move(result)), false);
}

bool TKJuce_UPB_MDL_Manager::loadLibraryCache()
{
    // The first read brings the library; the cache holds nothing saved since it began.
    if (!holdsWholeLibrary())
        return true;
    auto read = readCacheFile(cacheFile, foldersForPathChecks());

    if (!read.has_value())
    {
        // A missing or damaged cache must not leave the library empty: scan the folders instead, which
        // also writes a sound cache. Without known folders there is nothing to scan.
        if (picture().knownFolders.has_value())
        {
            auto folders = *picture().knownFolders;
            auto legacyFilter = knownLegacyFilter;
            juce::Array<juce::File> found;
            rebuildLibrary(nullptr, folders, found, &legacyFilter);
        }
        else
        {
            const SharedLibrary::Acting acting(*library, this);
            libraryTree.removeAllChildren(nullptr);
        }
        return false;
    }

    const bool dropped = read->droppedFromCache > 0;
    applyCacheResult(std::move(*read));
    if (dropped)
        saveLibraryCache();
    return true;
}

bool TKJuce_UPB_MDL_Manager::trashMalformedFiles(int confirm)
{
    if (confirm <= 0)
        return true;
    return LibraryFiles::trashDamagedFiles(malformedFiles, moveFileToTrash);
}
