#include "patches/TKJuce_UPB_MDL_Manager.h"

#include "parameters/EditHistory.h"
#include "patches/LibraryCacheWriter.h"
#include "patches/LibraryPaths.h"
#include "patches/LibraryRetirement.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchIdentity.h"
#include "platform/FileServices.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

TKJuce_UPB_MDL_Manager::TKJuce_UPB_MDL_Manager(juce::File libraryCacheFile, juce::UndoManager* undo)
    : undoManager(undo)
    , libraryTree(PatchIds::MD_LIB)
    , cacheFile(std::move(libraryCacheFile))
    , moveFileToTrash([](const juce::File& file) { return platform::getFileServices().moveToTrash(file); })
    , inbox(std::make_unique<LibraryNotices::Inbox>([this](std::vector<LibraryNotices::Notice> notices)
                                                    { takeNotices(std::move(notices)); }))
{
    libraryTree.addListener(this);
}

TKJuce_UPB_MDL_Manager::~TKJuce_UPB_MDL_Manager()
{
    inbox.reset();
    libraryTree.removeListener(this);
    // Writes what is still queued: a closing instance loses no change of its library.
    cacheWriter.reset();
}

void TKJuce_UPB_MDL_Manager::addListener(Listener* listener)
{
    listeners.add(listener);
}

void TKJuce_UPB_MDL_Manager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

juce::ValueTree TKJuce_UPB_MDL_Manager::findEntryNamed(const juce::String& name) const
{
    // Looked up in the index of names: a save or a selection asks for one entry of thousands. Of several
    // entries of one name the first in the library's order answers, as a walk would find it.
    const auto found = liveByName.find(name);
    if (found == liveByName.end())
        return {};
    const auto& named = found->second;
    juce::ValueTree first;
    int firstIndex = std::numeric_limits<int>::max();
    for (const auto& entry : named)
        if (const auto index = named.size() == 1 ? 0 : libraryTree.indexOf(entry);
            entry.getParent() == libraryTree && entry[PatchIds::name].toString() == name && index >= 0 &&
            index < firstIndex)
        {
            first = entry;
            firstIndex = index;
        }
    return first;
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

void TKJuce_UPB_MDL_Manager::markSelected(const juce::String& name, bool notifySelf)
{
    // A selection is one step of the parameters' undo history, which also holds all its load changed:
    // undoing it selects the previous entry again and gives back the patch that was current then. Marking
    // the patch that is already current (the browser opening) is no choice of the user's and stays out of
    // the history: undoing the mark would load the entry selected before it in place of the patch playing.
    auto* undo = notifySelf ? undoManager : nullptr;
    // A patch chosen (in the browser, by a program change) is an action of the user's, with all its load
    // changes.
    std::optional<EditHistory::UserAction> action;
    if (notifySelf)
        action.emplace(undo);

    {
        const juce::ScopedValueSetter<bool> markingAnother(unmarkingForAnother, true);
        auto previous = markedEntry();
        if (previous.isValid())
            previous.setProperty(PatchIds::selected, false, undo);
    }

    auto entry = findEntryNamed(name);
    if (entry.isValid() && notifySelf)
    {
        entry.setProperty(PatchIds::selected, true, undo);
        return;
    }
    if (entry.isValid())
    {
        entry.setPropertyExcludingListener(this, PatchIds::selected, true, nullptr);
        lastMarked = entry;
    }
    // What shows the mark follows it also where nothing loads (the entry of the patch current, or none).
    listeners.call([](Listener& l) { l.markChanged(); });
}

void TKJuce_UPB_MDL_Manager::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.getParent() == libraryTree)
    {
        if (property != PatchIds::selected)
        {
            ++libraryEdits;
            noteChangedEntry(tree, property);
            cachePictureChanged(tree);
        }
        if (property == PatchIds::name || property == PatchIds::path)
            rebuildNameCopy();
        else
            recordEntry(tree);
    }

    if (property != PatchIds::selected)
        return;
    if (!static_cast<bool>(tree[PatchIds::selected]))
    {
        // An undo that takes a selection back to a patch the library does not hold marks no entry: what
        // shows the mark shows none.
        if (!unmarkingForAnother && tree.getParent() == libraryTree && markedName().isEmpty())
            listeners.call([](Listener& l) { l.markChanged(); });
        return;
    }

    // An undo selects an entry again while a mark made outside the history may still flag another one:
    // one entry stays selected.
    for (auto other : libraryTree)
        if (other != tree && static_cast<bool>(other[PatchIds::selected]))
            other.setProperty(PatchIds::selected, false, nullptr);

    selectedEntry = tree;
    lastMarked = tree;
    listeners.call([&tree](Listener& l) { l.selectedPatchChanged(tree); });
}

void TKJuce_UPB_MDL_Manager::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != libraryTree)
        return;
    ++libraryEdits;
    noteChanged(child[PatchIds::path].toString());
    {
        const juce::ScopedLock sl(namesLock);
        entryNames.insert(child[PatchIds::name].toString());
    }
    recordEntry(child);
    indexEntry(child);
    if (cachePictureFollows())
    {
        // Mostly appended: the last child is looked at first.
        const auto last = libraryTree.getNumChildren() - 1;
        cachePicture.insert(libraryTree.getChild(last) == child ? last : libraryTree.indexOf(child), {});
        cachePictureStale.addIfNotAlreadyThere(child);
    }
}

void TKJuce_UPB_MDL_Manager::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != libraryTree)
        return;
    ++libraryEdits;
    if (cachePictureFollows())
    {
        cachePicture.remove(index);
        cachePictureStale.removeFirstMatchingValue(child);
    }
    forgetEntry(child);
}

void TKJuce_UPB_MDL_Manager::forgetEntry(const juce::ValueTree& child)
{
    noteChanged(child[PatchIds::path].toString());
    unindexEntry(child);
    const juce::ScopedLock sl(namesLock);
    if (const auto found = entryNames.find(child[PatchIds::name].toString()); found != entryNames.end())
        entryNames.erase(found);
    // Only this entry's record goes: another entry may name the same file.
    if (const auto found = entriesByPath.find(child[PatchIds::path].toString()); found != entriesByPath.end())
    {
        found->second.removeIf([&child](const juce::ValueTree& record)
                               { return record[PatchIds::name] == child[PatchIds::name]; });
        if (found->second.isEmpty())
            entriesByPath.erase(found);
    }
}

void TKJuce_UPB_MDL_Manager::valueTreeChildOrderChanged(juce::ValueTree& parent, int, int)
{
    if (parent == libraryTree)
    {
        ++libraryEdits;
        cachePictureWhole = false;
    }
}

juce::ValueTree TKJuce_UPB_MDL_Manager::markedEntry() const
{
    const juce::var marked(true);
    if (!lastMarked.isValid() || lastMarked.getParent() != libraryTree ||
        lastMarked[PatchIds::selected] != marked)
        lastMarked = libraryTree.getChildWithProperty(PatchIds::selected, marked);
    return lastMarked;
}

juce::String TKJuce_UPB_MDL_Manager::markedName() const
{
    return markedEntry()[PatchIds::name].toString();
}

void TKJuce_UPB_MDL_Manager::markAgain(const juce::String& name)
{
    // The library read again still shows the patch that plays as the selected one, as the browser does;
    // nothing is loaded.
    if (auto entry = findEntryNamed(name); name.isNotEmpty() && entry.isValid())
        entry.setPropertyExcludingListener(this, PatchIds::selected, true, nullptr);
}

void TKJuce_UPB_MDL_Manager::replaceEntries(const juce::Array<juce::ValueTree>& entries,
                                            const std::shared_ptr<Lookups>& prepared)
{
    // The undo history's selections name the entries that go now: it ends here. When none goes (the first
    // read, which lands while the user may already play and edit, and keeps what was saved meanwhile) it
    // goes on.
    int staying = 0;
    for (const auto& entry : entries)
        if (entry.getParent() == libraryTree)
            ++staying;
    if (libraryTree.getNumChildren() > staying)
        EditHistory::end(undoManager);
    // Look-ups made of exactly these entries, none of them in a tree yet, serve as they are.
    const bool usePrepared =
        prepared != nullptr && staying == 0 && prepared->entries == entries &&
        std::none_of(entries.begin(), entries.end(),
                     [](const juce::ValueTree& entry) { return entry.getParent().isValid(); });
    const auto marked = markedName();
    dropCachePicture();
    std::vector<juce::ValueTree> previous;
    previous.reserve(static_cast<size_t>(libraryTree.getNumChildren()));
    for (const auto& entry : libraryTree)
        previous.push_back(entry);
    libraryTree.removeListener(this);
    libraryTree.removeAllChildren(nullptr);
    for (auto entry : entries)
        libraryTree.appendChild(entry.getParent().isValid() ? entry.createCopy() : entry, nullptr);
    libraryTree.addListener(this);
    // The previous library is freed away from the message thread, once what shows it has let go of it.
    previous.erase(std::remove_if(previous.begin(), previous.end(),
                                  [this](const juce::ValueTree& entry)
                                  { return entry.getParent() == libraryTree; }),
                   previous.end());
    retirement().retire(std::move(previous));
    if (usePrepared)
    {
        readNameRanks = prepared->nameRanks;
        readNameIds = prepared->nameIds;
        preparedTagTally = prepared->tagTally;
        preparedTagWalk = prepared->tagWalk;
        releaseForBrowsing(std::exchange(preparedForBrowsing, prepared->forBrowsing));
        installLookups(std::move(*prepared));
    }
    else
    {
        preparedTagTally.reset();
        preparedTagWalk.reset();
        releaseForBrowsing(std::exchange(preparedForBrowsing, {}));
        rebuildNameCopy();
    }
    tagTallyEdits = libraryEdits;
    markAgain(marked);
}

void TKJuce_UPB_MDL_Manager::noteChanged(const juce::String& path)
{
    const juce::ScopedLock sl(readLock);
    if (!readsUnderWay.empty())
        changedDuringReads.emplace_back(++readSequence, path);
}

void TKJuce_UPB_MDL_Manager::noteChangedEntry(const juce::ValueTree& entry, const juce::Identifier& property)
{
    {
        const juce::ScopedLock sl(readLock);
        if (readsUnderWay.empty())
            return;
    }
    noteChanged(entry[PatchIds::path].toString());
    if (property != PatchIds::path)
        return;
    // The file the entry named until now changed too (its patch moved away); the copies still know it.
    juce::StringArray before;
    {
        const juce::ScopedLock sl(namesLock);
        for (const auto& [path, records] : entriesByPath)
            for (const auto& record : records)
                if (record[PatchIds::name] == entry[PatchIds::name] &&
                    path != entry[PatchIds::path].toString())
                    before.add(path);
    }
    for (const auto& path : before)
        noteChanged(path);
}

TKJuce_UPB_MDL_Manager::FullRead TKJuce_UPB_MDL_Manager::beginFullRead()
{
    const juce::ScopedLock sl(readLock);
    FullRead read{++readSequence};
    readsUnderWay.insert(read.id);
    return read;
}

void TKJuce_UPB_MDL_Manager::abandonFullRead(const FullRead& read)
{
    const juce::ScopedLock sl(readLock);
    readsUnderWay.erase(read.id);
    forgetChangesNoReadNeeds();
}

bool TKJuce_UPB_MDL_Manager::changedDuringUnfinishedRead() const
{
    // What is kept is newer than the oldest read under way.
    const juce::ScopedLock sl(readLock);
    return !readsUnderWay.empty() && !changedDuringReads.empty();
}

void TKJuce_UPB_MDL_Manager::forgetChangesNoReadNeeds()
{
    if (readsUnderWay.empty())
    {
        changedDuringReads.clear();
        return;
    }
    const auto oldest = *readsUnderWay.begin();
    changedDuringReads.erase(std::remove_if(changedDuringReads.begin(), changedDuringReads.end(),
                                            [oldest](const auto& change) { return change.first < oldest; }),
                             changedDuringReads.end());
}

void TKJuce_UPB_MDL_Manager::tookWholeRead()
{
    wholeLibrary = true;
    const juce::ScopedLock sl(readLock);
    newestReadTaken = ++readSequence;
}

bool TKJuce_UPB_MDL_Manager::takeFullRead(const FullRead& read, ScanResult result, bool fromCache)
{
    std::set<juce::String> changedPaths;
    bool older = false;
    {
        const juce::ScopedLock sl(readLock);
        readsUnderWay.erase(read.id);
        older = read.id < newestReadTaken;
        if (!older)
        {
            newestReadTaken = read.id;
            for (const auto& [when, path] : changedDuringReads)
                if (when > read.id)
                    changedPaths.insert(path);
        }
        forgetChangesNoReadNeeds();
    }

    if (older)
    {
        // Its cache may have replaced the newer one's.
        if (!fromCache && wholeLibrary)
            saveLibraryCache();
        return false;
    }

    if (!changedPaths.empty())
    {
        // The files saved, rewritten or deleted during the read are on disk as the library holds them: their
        // entries (the same objects, which the undo history may name) and their names win over the read's.
        juce::Array<juce::ValueTree> staying;
        std::set<juce::String> stayingNames;
        for (const auto& entry : libraryTree)
            if (changedPaths.count(entry[PatchIds::path].toString()) > 0)
            {
                staying.add(entry);
                stayingNames.insert(entry[PatchIds::name].toString());
            }
        juce::Array<juce::ValueTree> entries;
        for (const auto& entry : result.entries)
            if (changedPaths.count(entry[PatchIds::path].toString()) == 0 &&
                stayingNames.count(entry[PatchIds::name].toString()) == 0)
                entries.add(entry);
        entries.addArray(staying);
        result.entries = std::move(entries);
        for (auto* files :
             {&result.malformedFiles, &result.skippedFiles, &result.legacyFiles, &result.duplicateFiles})
            files->erase(std::remove_if(files->begin(), files->end(),
                                        [&changedPaths](const juce::File& file)
                                        { return changedPaths.count(file.getFullPathName()) > 0; }),
                         files->end());
    }

    if (fromCache)
        applyCacheEntries(std::move(result));
    else
        applyScanEntries(std::move(result));
    wholeLibrary = true;
    // The cache the read wrote (or read) lacks what changed meanwhile, or holds the library as it was before
    // this read (written since it began: an older read taken over before it).
    if (!changedPaths.empty())
        saveLibraryCache();
    return true;
}

std::shared_ptr<TKJuce_UPB_MDL_Manager::Lookups>
TKJuce_UPB_MDL_Manager::makeLookups(const juce::Array<juce::ValueTree>& entries)
{
    auto lookups = std::make_shared<Lookups>();
    lookups->entries = entries;
    const auto count = static_cast<size_t>(entries.size());
    lookups->names.reserve(count);
    for (auto* index : {&lookups->recordsByPath, &lookups->liveByName, &lookups->liveByPath})
        index->reserve(count);
    for (const auto& entry : entries)
    {
        const auto name = entry[PatchIds::name].toString();
        const auto path = entry[PatchIds::path].toString();
        lookups->names.insert(name);
        lookups->recordsByPath[path].add(entry.createCopy());
        lookups->liveByName[name].addIfNotAlreadyThere(entry);
        lookups->liveByPath[path].addIfNotAlreadyThere(entry);
    }
    return lookups;
}

void TKJuce_UPB_MDL_Manager::prepareLookups(ScanResult& result)
{
    result.lookups = makeLookups(result.entries);
    std::vector<juce::String> lowerNames;
    lowerNames.reserve(static_cast<size_t>(result.entries.size()));
    for (const auto& entry : result.entries)
        lowerNames.push_back(entry[PatchIds::name].toString().toLowerCase());
    const auto ranks = rankNames(lowerNames);
    auto ids = std::make_shared<NameIds>();
    ids->reserve(lowerNames.size());
    for (int i = 0; i < result.entries.size(); ++i)
    {
        const auto name = result.entries.getReference(i)[PatchIds::name].toString();
        if (name.isNotEmpty() && ids->count(name) == 0)
            ids->emplace(name,
                         ListedName{juce::Identifier(name), ranks->at(lowerNames[static_cast<size_t>(i)])});
    }
    result.lookups->nameRanks = ranks;
    result.lookups->nameIds = std::move(ids);
    result.lookups->tagTally =
        std::make_shared<const LibraryTagTally>(LibraryTagTally::ofEntries(result.entries));
    result.lookups->tagWalk =
        std::make_shared<const LibraryTagWalk>(LibraryTagWalk::ofEntries(result.entries));
    if (const auto& forBrowsing = prepareForBrowsing(); forBrowsing != nullptr)
        result.lookups->forBrowsing = forBrowsing(result.entries);
}

std::shared_ptr<const LibraryTagTally> TKJuce_UPB_MDL_Manager::readTagTally() const
{
    return tagTallyEdits == libraryEdits ? preparedTagTally : nullptr;
}

std::shared_ptr<const LibraryTagWalk> TKJuce_UPB_MDL_Manager::readTagWalk() const
{
    return tagTallyEdits == libraryEdits ? preparedTagWalk : nullptr;
}

TKJuce_UPB_MDL_Manager::BrowsingLookup& TKJuce_UPB_MDL_Manager::prepareForBrowsing()
{
    static BrowsingLookup lookup;
    return lookup;
}

std::shared_ptr<void> TKJuce_UPB_MDL_Manager::takeReadForBrowsing()
{
    auto prepared = std::exchange(preparedForBrowsing, {});
    if (tagTallyEdits == libraryEdits)
        return prepared;
    releaseForBrowsing(std::move(prepared));
    return nullptr;
}

void TKJuce_UPB_MDL_Manager::releaseForBrowsing(std::shared_ptr<void> prepared)
{
    // It holds every entry of a read: they are let go of away from the message thread.
    if (prepared != nullptr)
        retirement().retire({}, std::move(prepared));
}

std::shared_ptr<const TKJuce_UPB_MDL_Manager::NameRanks>
TKJuce_UPB_MDL_Manager::rankNames(const std::vector<juce::String>& lowerNames)
{
    std::vector<const juce::String*> order;
    order.reserve(lowerNames.size());
    std::unordered_set<juce::String> seen;
    for (const auto& name : lowerNames)
        if (seen.insert(name).second)
            order.push_back(&name);
    std::sort(order.begin(), order.end(),
              [](const juce::String* a, const juce::String* b) { return a->compareNatural(*b) < 0; });
    auto ranks = std::make_shared<NameRanks>();
    ranks->reserve(order.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (i > 0 && order[i - 1]->compareNatural(*order[i]) != 0)
            ++rank;
        ranks->emplace(*order[i], rank);
    }
    return ranks;
}

void TKJuce_UPB_MDL_Manager::rebuildNameCopy()
{
    juce::Array<juce::ValueTree> entries;
    entries.ensureStorageAllocated(libraryTree.getNumChildren());
    for (const auto& entry : libraryTree)
        entries.add(entry);
    installLookups(std::move(*makeLookups(entries)));
}

void TKJuce_UPB_MDL_Manager::installLookups(Lookups&& lookups)
{
    std::swap(liveByName, lookups.liveByName);
    std::swap(liveByPath, lookups.liveByPath);
    {
        const juce::ScopedLock sl(namesLock);
        std::swap(entryNames, lookups.names);
        std::swap(entriesByPath, lookups.recordsByPath);
    }
    // The old look-ups hold a copy of every entry: they are freed on the retirement's thread.
    auto old = std::make_shared<Lookups>();
    std::swap(old->names, lookups.names);
    std::swap(old->recordsByPath, lookups.recordsByPath);
    std::swap(old->liveByName, lookups.liveByName);
    std::swap(old->liveByPath, lookups.liveByPath);
    retirement().retire({}, std::move(old));
}

LibraryRetirement& TKJuce_UPB_MDL_Manager::retirement()
{
    if (retirementThread == nullptr)
        retirementThread = std::make_unique<LibraryRetirement>();
    return *retirementThread;
}

void TKJuce_UPB_MDL_Manager::releaseInBackground(std::vector<juce::ValueTree> trees)
{
    retirement().retire(std::move(trees));
}

void TKJuce_UPB_MDL_Manager::waitForReleases()
{
    if (retirementThread != nullptr)
        retirementThread->waitUntilIdle();
}

void TKJuce_UPB_MDL_Manager::PreparedTags::gather(const juce::Array<juce::ValueTree>& entries)
{
    tally = std::make_shared<const LibraryTagTally>(LibraryTagTally::ofEntries(entries));
    walk = std::make_shared<const LibraryTagWalk>(LibraryTagWalk::ofEntries(entries));
}

void TKJuce_UPB_MDL_Manager::servePreparedTags(const PreparedTags& prepared)
{
    preparedTagTally = prepared.tally;
    preparedTagWalk = prepared.walk;
    tagTallyEdits = libraryEdits;
}

bool TKJuce_UPB_MDL_Manager::takeRewrittenEntries(const juce::Array<juce::ValueTree>& written,
                                                  const PreparedTags* prepared)
{
    const bool servePrepared = prepared != nullptr && prepared->tally != nullptr &&
                               prepared->walk != nullptr && prepared->edits == libraryEdits;
    // The entries are changed with this database deaf to them, then followed once: a collection of
    // thousands would otherwise cost a copy of each entry per property changed, and a notice for each.
    std::vector<juce::ValueTree> changed;
    libraryTree.removeListener(this);
    for (const auto& rewritten : written)
    {
        const auto found = liveByPath.find(rewritten[PatchIds::path].toString());
        if (found == liveByPath.end())
            continue;
        for (auto entry : found->second)
        {
            if (entry.getParent() != libraryTree || entry[PatchIds::name] != rewritten[PatchIds::name])
                continue;
            bool differs = false;
            for (int i = entry.getNumProperties(); --i >= 0;)
                if (const auto property = entry.getPropertyName(i);
                    property != PatchIds::selected && !rewritten.hasProperty(property))
                {
                    entry.removeProperty(property, nullptr);
                    differs = true;
                }
            for (int i = 0; i < rewritten.getNumProperties(); ++i)
                if (const auto property = rewritten.getPropertyName(i);
                    property != PatchIds::selected && entry[property] != rewritten[property])
                {
                    entry.setProperty(property, rewritten[property], nullptr);
                    differs = true;
                }
            if (differs)
                changed.push_back(entry);
        }
    }
    libraryTree.addListener(this);
    // What was read with the library no longer tells what it holds (its tags and suggestions).
    if (!changed.empty())
        ++libraryEdits;
    if (servePrepared)
        servePreparedTags(*prepared);

    for (const auto& entry : changed)
    {
        noteChanged(entry[PatchIds::path].toString());
        recordEntry(entry);
    }
    repictureEntries(changed);
    return !changed.empty();
}

void TKJuce_UPB_MDL_Manager::repictureEntries(const std::vector<juce::ValueTree>& changed)
{
    constexpr size_t fewEntries = 16;
    if (changed.size() <= fewEntries || !cachePictureWhole ||
        cachePicture.size() != libraryTree.getNumChildren())
    {
        for (const auto& entry : changed)
            cachePictureChanged(entry);
        return;
    }
    // Many entries at once (a collection renamed): the picture follows them in one pass over the library,
    // not a search for each, nor a copy of the whole library at the next write. An entry that shares a
    // changed entry's file is copied again too, as it stands.
    std::unordered_set<juce::String> paths;
    for (const auto& entry : changed)
        paths.insert(entry[PatchIds::path].toString());
    for (int i = 0; i < libraryTree.getNumChildren(); ++i)
        if (const auto entry = libraryTree.getChild(i); paths.count(entry[PatchIds::path].toString()) > 0)
        {
            cachePicture.set(i, cacheCopyOf(entry));
            cachePictureStale.removeFirstMatchingValue(entry);
        }
}

std::vector<bool> TKJuce_UPB_MDL_Manager::placesOf(const juce::Array<juce::ValueTree>& entries) const
{
    const auto count = libraryTree.getNumChildren();
    std::vector<bool> places(static_cast<size_t>(count), false);
    // Given in library order (a collection's entries), they are found in one pass that compares no text.
    int cursor = 0, found = 0;
    for (const auto& entry : entries)
    {
        while (cursor < count && libraryTree.getChild(cursor) != entry)
            ++cursor;
        if (cursor == count)
            break;
        places[static_cast<size_t>(cursor++)] = true;
        ++found;
    }
    if (found == entries.size())
        return places;
    // Otherwise each entry of the library is looked for among them by its name.
    std::unordered_map<juce::String, juce::Array<juce::ValueTree>> byName;
    for (const auto& entry : entries)
        byName[entry[PatchIds::name].toString()].add(entry);
    for (int i = 0; i < count; ++i)
    {
        const auto entry = libraryTree.getChild(i);
        const auto match = byName.find(entry[PatchIds::name].toString());
        places[static_cast<size_t>(i)] = match != byName.end() && match->second.contains(entry);
    }
    return places;
}

void TKJuce_UPB_MDL_Manager::removeEntries(const juce::Array<juce::ValueTree>& going)
{
    // One pass over the library, not a search and a shift of thousands per entry that goes: the entries
    // that stay are put back in their order, with this database deaf to the moves.
    const auto count = libraryTree.getNumChildren();
    const auto goes = placesOf(going);
    // The cache's picture keeps the copies of the entries that stay, in the same pass.
    const bool keepPicture = cachePictureWhole && cachePicture.size() == count;
    juce::Array<juce::ValueTree> staying, stayingPicture;
    staying.ensureStorageAllocated(count);
    if (keepPicture)
        stayingPicture.ensureStorageAllocated(count);
    std::vector<juce::ValueTree> removed;
    for (int i = 0; i < count; ++i)
    {
        const auto entry = libraryTree.getChild(i);
        if (goes[static_cast<size_t>(i)])
        {
            removed.push_back(entry);
            continue;
        }
        staying.add(entry);
        if (keepPicture)
            stayingPicture.add(cachePicture.getReference(i));
    }
    if (removed.empty())
        return;

    if (keepPicture)
    {
        auto gonePicture = std::make_shared<juce::Array<juce::ValueTree>>();
        gonePicture->swapWith(cachePicture);
        cachePicture.swapWith(stayingPicture);
        for (const auto& entry : removed)
            cachePictureStale.removeFirstMatchingValue(entry);
        // The copies of the entries that went are freed on the retirement's thread.
        retirement().retire({}, std::move(gonePicture));
    }
    else
    {
        dropCachePicture();
    }
    libraryTree.removeListener(this);
    libraryTree.removeAllChildren(nullptr);
    for (const auto& entry : staying)
        libraryTree.appendChild(entry, nullptr);
    libraryTree.addListener(this);
    ++libraryEdits;
    for (const auto& entry : removed)
        forgetEntry(entry);
    retirement().retire(std::move(removed));
}

void TKJuce_UPB_MDL_Manager::recordEntry(const juce::ValueTree& entry)
{
    // Copies no other thread can see changing: only ever replaced whole, under the lock.
    auto copy = entry.createCopy();
    const juce::ScopedLock sl(namesLock);
    auto& records = entriesByPath[copy[PatchIds::path].toString()];
    for (auto& record : records)
        if (record[PatchIds::name] == copy[PatchIds::name])
        {
            record = std::move(copy);
            return;
        }
    records.add(std::move(copy));
}

void TKJuce_UPB_MDL_Manager::indexEntry(const juce::ValueTree& entry)
{
    liveByName[entry[PatchIds::name].toString()].addIfNotAlreadyThere(entry);
    liveByPath[entry[PatchIds::path].toString()].addIfNotAlreadyThere(entry);
}

void TKJuce_UPB_MDL_Manager::unindexEntry(const juce::ValueTree& entry)
{
    for (auto* index : {&liveByName, &liveByPath})
    {
        const auto key = entry[index == &liveByName ? PatchIds::name : PatchIds::path].toString();
        if (const auto found = index->find(key); found != index->end())
        {
            found->second.removeFirstMatchingValue(entry);
            if (found->second.isEmpty())
                index->erase(found);
        }
    }
}

void TKJuce_UPB_MDL_Manager::tellOthersWritten(const juce::File& file, const juce::ValueTree& patch,
                                               const PatchFileStamp& written) const
{
    auto entry = createLibraryEntry(patch, file);
    written.storeIn(entry);
    inbox->tellOthers(file, entry);
}

void TKJuce_UPB_MDL_Manager::tellOthersRemoved(const juce::File& file) const
{
    inbox->tellOthers(file, {});
}

void TKJuce_UPB_MDL_Manager::takeNotices(std::vector<LibraryNotices::Notice> notices)
{
    bool changed = false;
    for (const auto& notice : notices)
        changed = takeNotice(notice) || changed;
    if (changed)
        listeners.call([](Listener& l) { l.entriesChanged(); });
}

bool TKJuce_UPB_MDL_Manager::takeNotice(const LibraryNotices::Notice& notice)
{
    bool changed = false;
    const auto& written = notice.entry;
    const auto name = written[PatchIds::name].toString();
    // The entries of another patch in that file go, and all of them when the file is gone (unless it is
    // there again: then the write that put it back is told too).
    if (const auto found = liveByPath.find(notice.path); found != liveByPath.end())
        for (auto entry : juce::Array<juce::ValueTree>(found->second))
            if (written.isValid() ? entry[PatchIds::name].toString() != name
                                  : !juce::File(notice.path).exists())
            {
                libraryTree.removeChild(entry, nullptr);
                changed = true;
            }
    if (!written.isValid())
        return changed;

    // The library holds one entry per name: the one of that name takes what the file holds now, in place, so
    // the mark stays on it and whatever refers to it (the browser's rows, the undo history's selections)
    // still does.
    if (const auto found = liveByName.find(name); found != liveByName.end() && !found->second.isEmpty())
    {
        auto entry = found->second.getFirst();
        for (int i = entry.getNumProperties(); --i >= 0;)
            if (const auto id = entry.getPropertyName(i);
                id != PatchIds::selected && !written.hasProperty(id))
                entry.removeProperty(id, nullptr);
        for (int i = 0; i < written.getNumProperties(); ++i)
            entry.setProperty(written.getPropertyName(i), written.getProperty(written.getPropertyName(i)),
                              nullptr);
        if (entry.getNumChildren() > 0 || written.getNumChildren() > 0)
        {
            entry.removeAllChildren(nullptr);
            for (const auto& child : written)
                entry.appendChild(child.createCopy(), nullptr);
        }
        return true;
    }
    libraryTree.appendChild(written.createCopy(), nullptr);
    return true;
}

juce::Array<juce::ValueTree> TKJuce_UPB_MDL_Manager::recordedEntriesFor(const juce::File& file) const
{
    juce::Array<juce::ValueTree> copies;
    const juce::ScopedLock sl(namesLock);
    if (const auto found = entriesByPath.find(file.getFullPathName()); found != entriesByPath.end())
        for (const auto& record : found->second)
            copies.add(record.createCopy());
    return copies;
}

bool TKJuce_UPB_MDL_Manager::hasEntryNamed(const juce::String& name) const
{
    const juce::ScopedLock sl(namesLock);
    return entryNames.count(name) > 0;
}

void TKJuce_UPB_MDL_Manager::addOrReplaceEntry(juce::ValueTree entry)
{
    if (!entry.isValid())
        return;

    EditHistory::end(undoManager);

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
    return knownFolders.has_value() ? &*knownFolders : nullptr;
}

TKJuce_UPB_MDL_Manager::TrashOutcome TKJuce_UPB_MDL_Manager::trashEntryFile(const juce::ValueTree& entry)
{
    return trashEntryFile(entry, foldersForPathChecks(), moveFileToTrash, lastTrashFailure);
}

TKJuce_UPB_MDL_Manager::TrashOutcome
TKJuce_UPB_MDL_Manager::trashEntryFile(const juce::ValueTree& entry, const juce::Array<juce::File>* folders,
                                       const std::function<bool(const juce::File&)>& moveToTrash,
                                       juce::String& failure) const
{
    // The path may have come from the cache file: only a library file is ever moved.
    const auto pathText = entry[PatchIds::path].toString();
    if (juce::File::isAbsolutePath(pathText) && !juce::File(pathText).exists())
        return TrashOutcome::changedOnDisk;
    if (!LibraryPaths::isUsablePatchPath(pathText, folders))
        return TrashOutcome::noUsableFile;

    // Another instance may have deleted or renamed the patch and put another one in its file since. A file
    // no one has touched since the library read it still holds what the library knows; only one that was
    // written since is read again.
    const juce::File file{pathText};
    if (!PatchFileStamp::of(entry).isUntouched(file) &&
        PatchIdentity::check(file, entry) != PatchIdentity::FileState::holdsRecordedPatch)
        return TrashOutcome::changedOnDisk;

    const bool moved = moveToTrash != nullptr && moveToTrash(file) && !file.exists();
    if (!moved)
        failure = describeTrashFailure(file);
    else
        tellOthersRemoved(file);
    return moved ? TrashOutcome::moved : TrashOutcome::failed;
}

juce::String TKJuce_UPB_MDL_Manager::describeTrashFailure(const juce::File& file)
{
    if (const auto reason = platform::getFileServices().lastTrashFailure(); reason.isNotEmpty())
        return reason;
    return "Could not move " + file.getFullPathName().quoted() + " to the trash.";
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

    libraryTree.removeChild(entry, nullptr);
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
    deletion->folders = knownFolders;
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
    updateCachePicture();
    deletion.libraryPicture = cachePicture;
    deletion.after.edits = libraryEdits;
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
        item.outcome.store(trashEntryFile(item.entry, folders, deletion.moveToTrash, deletion.trashFailure));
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
            if (const auto found = liveByName.find(item->name); found != liveByName.end())
                for (const auto& entry : found->second)
                    if (entry[PatchIds::path] == item->entry[PatchIds::path] &&
                        entry.getParent() == libraryTree)
                        going.add(entry);

    // The copies the deletion looked at are freed away from the message thread.
    std::vector<juce::ValueTree> looked;
    looked.reserve(deletion.items.size());
    for (auto& item : deletion.items)
        looked.push_back(std::exchange(item->entry, {}));
    retirement().retire(std::move(looked));

    // Listeners clear what they show of the library (the save form its input): only for a real removal.
    if (going.isEmpty())
        return notDeleted;
    // The tags prepared with the trashing describe the library now if nothing else changed it and the same
    // files went.
    const bool servePrepared = deletion.after.tally != nullptr && deletion.after.walk != nullptr &&
                               deletion.after.edits == libraryEdits && deletion.pathsGone == gone;
    removeEntries(going);
    if (servePrepared)
        servePreparedTags(deletion.after);

    // Listeners refresh themselves whole; the argument is only the last name looked up again.
    auto last = findEntryNamed(deletion.lastName);
    listeners.call([&last](Listener& l) { l.entriesRemoved(last); });
    return notDeleted;
}

juce::ValueTree TKJuce_UPB_MDL_Manager::createLibraryEntry(juce::ValueTree patch, juce::File file)
{
    juce::ValueTree entry{PatchIds::Patch};

    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (metadata.isValid())
        entry.copyPropertiesAndChildrenFrom(metadata, nullptr);

    // The selection flag and the stamp belong to the database; a file must not arrive already selected or
    // claim to have been read.
    entry.removeProperty(PatchIds::selected, nullptr);
    entry.removeProperty(PatchFileStamp::property, nullptr);

    // A patch saved with the collection field left empty belongs to "Init", as the save form has it.
    if (entry[PatchIds::collection].toString().isEmpty())
        entry.setProperty(PatchIds::collection, PatchIds::Init.toString(), nullptr);

    entry.setProperty(PatchIds::path, file.getFullPathName(), nullptr);
    splitListProperty(entry, metadata[PatchIds::timbres].toString(), PatchIds::timbres);
    splitListProperty(entry, metadata[PatchIds::types].toString(), PatchIds::types);

    const auto macros = patch.getChildWithName(PatchIds::macro_data);
    for (int n = 1; n <= 4; ++n)
        entry.setProperty(PatchIds::macroLabelIds[static_cast<size_t>(n - 1)],
                          macros.getChildWithName("macro" + juce::String(n))[PatchIds::name], nullptr);

    return entry;
}

void TKJuce_UPB_MDL_Manager::splitListProperty(juce::ValueTree& entry, juce::String list,
                                               juce::Identifier name)
{
    const auto text = list.trim();
    int number = 0;
    int start = 0;
    while (start <= text.length() && text.isNotEmpty() && number < maxTagsPerList)
    {
        auto end = text.indexOfChar(start, ',');
        if (end < 0)
            end = text.length();

        const auto item = text.substring(start, end);
        if (item.isNotEmpty())
        {
            // A blank item keeps its number, leaving a gap.
            if (const auto trimmed = item.trim(); trimmed.isNotEmpty())
                entry.setProperty(juce::Identifier(name.toString() + juce::String(number)), trimmed, nullptr);
            ++number;
        }
        start = end + 1;
    }

    entry.removeProperty(name, nullptr);
}

juce::StringArray TKJuce_UPB_MDL_Manager::itemsPastBound(const juce::String& list)
{
    // Counted as splitListProperty counts: an item empty before trimming is no item.
    juce::StringArray past;
    int number = 0;
    for (const auto& item : juce::StringArray::fromTokens(list.trim(), ",", {}))
        if (item.isNotEmpty() && number++ >= maxTagsPerList && item.trim().isNotEmpty())
            past.add(item.trim());
    return past;
}
