/*
 * Holds the patch library as a tree of entries and keeps look-ups by name and path, the cache and
 * an edit counter in step with it. Single changes arrive through the tree's listener callbacks;
 * bulk changes detach the listeners, alter the tree, attach them again and do the bookkeeping
 * once. The live indexes point at the tree's own entries and are used without a lock, while the
 * copies in entriesByPath and the names in entryNames are guarded by namesLock. A full read is
 * opened with beginFullRead and closed with endFullRead or abandonFullRead, and paths that change
 * in between are noted for it. Large structures that are replaced go to the retirement to be
 * freed.
 */
#include "patches/LibraryPicture.h"

#include "patches/LibraryRetirement.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
// Recorded among the changed files when the cache is written from the library: no entry has this path.
const juce::String cacheWrittenPath;
} // namespace

LibraryPicture::LibraryPicture(juce::File cacheFile)
    : tree(PatchIds::MD_LIB)
    , cache(std::move(cacheFile), [this](std::shared_ptr<void> rest) { retire({}, std::move(rest)); })
{
    tree.addListener(this);
}

LibraryPicture::~LibraryPicture()
{
    // It follows the tree and lets go of what it holds through the picture's retirement.
    browserView.reset();
    tree.removeListener(this);
}

// Followers are listed here as well as on the tree, so that deafen and listenAgain can detach and
// attach them with the picture. A listener put on the tree directly would hear each step of a bulk
// change.
void LibraryPicture::addFollower(juce::ValueTree::Listener* follower)
{
    if (std::find(followers.begin(), followers.end(), follower) != followers.end())
        return;
    followers.push_back(follower);
    tree.addListener(follower);
}

void LibraryPicture::removeFollower(juce::ValueTree::Listener* follower)
{
    followers.erase(std::remove(followers.begin(), followers.end(), follower), followers.end());
    tree.removeListener(follower);
}

// Until listenAgain is called, no callback updates the indexes, the copies, the cache or the edit
// counter. Whoever calls this has to bring them up to date itself.
void LibraryPicture::deafen()
{
    tree.removeListener(this);
    for (auto* follower : followers)
        tree.removeListener(follower);
}

void LibraryPicture::listenAgain()
{
    tree.addListener(this);
    for (auto* follower : followers)
        tree.addListener(follower);
}

juce::ValueTree LibraryPicture::findEntryNamed(const juce::String& name) const
{
    // Looked up in the index of names: a save or a selection asks for one entry of thousands. Of several
    // entries of one name the first in the library's order answers, as a walk would find it. Names that look
    // the same are one name, however their accents are stored.
    const auto key = PatchNames::comparable(name);
    const auto found = liveByName.find(key);
    if (found == liveByName.end())
        return {};
    const auto& named = found->second;
    juce::ValueTree first;
    int firstIndex = std::numeric_limits<int>::max();
    // With one candidate there is no order to settle, so 0 stands in for its index and the linear
    // search of indexOf is spared. With two, at places 40 and 7, the one at 7 answers. Parent and
    // name are checked again on the entry itself, so one that has left the tree is not returned.
    for (const auto& entry : named)
        if (const auto index = named.size() == 1 ? 0 : tree.indexOf(entry);
            entry.getParent() == tree && PatchNames::comparable(entry[PatchIds::name].toString()) == key &&
            index >= 0 && index < firstIndex)
        {
            first = entry;
            firstIndex = index;
        }
    return first;
}

// The array is a copy, but its elements are the tree's own entries: setting a property on one
// changes the library and sets off the callbacks. An unknown path gives an empty array.
juce::Array<juce::ValueTree> LibraryPicture::entriesAtPath(const juce::String& path) const
{
    const auto found = liveByPath.find(path);
    return found != liveByPath.end() ? found->second : juce::Array<juce::ValueTree>();
}

void LibraryPicture::valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& property)
{
    // The tree also reports changes to itself and to nodes deeper down; only its direct children
    // are entries.
    if (changed.getParent() != tree)
        return;
    // Selecting is no edit: it leaves the counter, the cache, the notes for reads and onChanged
    // alone, though the recorded copy still follows it below.
    if (property != PatchIds::selected)
    {
        ++edits;
        // Has to come before the copies are refreshed further down: it finds the path an entry had
        // until now in those old copies.
        noteChangedEntry(changed, property);
        cache.entryChanged(changed);
    }
    // A name or path is a key of the look-ups, and the callback does not tell the old value, so
    // the place to take the entry out of is unknown and everything is built anew. Other properties
    // need just the one copy replaced.
    if (property == PatchIds::name || property == PatchIds::path)
        rebuildNameCopy();
    else
        recordEntry(changed);
    if (property != PatchIds::selected && onChanged != nullptr)
        onChanged();
}

void LibraryPicture::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != tree)
        return;
    ++edits;
    noteChanged(child[PatchIds::path].toString());
    {
        const juce::ScopedLock sl(namesLock);
        entryNames.insert(PatchNames::comparable(child[PatchIds::name].toString()));
    }
    recordEntry(child);
    indexEntry(child);
    cache.entryAdded(tree, child);
    if (onChanged != nullptr)
        onChanged();
}

void LibraryPicture::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != tree)
        return;
    ++edits;
    // The child has left the tree by now, so the place it had is passed along; its own properties
    // are still there for forgetEntry to find its keys by.
    cache.entryRemoved(child, index);
    forgetEntry(child);
    if (onChanged != nullptr)
        onChanged();
}

void LibraryPicture::valueTreeChildOrderChanged(juce::ValueTree& parent, int, int)
{
    if (parent == tree)
    {
        // The look-ups hold no positions, and findEntryNamed asks the tree for the index of each
        // candidate, so a new order leaves them valid.
        ++edits;
        cache.orderChanged();
    }
}

// Finds the records by the entry's present name and path, so these must still be the ones it was
// indexed under. Serves a single removal as well as each entry of removeEntries.
void LibraryPicture::forgetEntry(const juce::ValueTree& child)
{
    noteChanged(child[PatchIds::path].toString());
    unindexEntry(child);
    const juce::ScopedLock sl(namesLock);
    if (const auto found = entryNames.find(PatchNames::comparable(child[PatchIds::name].toString()));
        found != entryNames.end())
        entryNames.erase(found);
    // Only this entry's record goes: another entry may name the same file.
    if (const auto found = entriesByPath.find(child[PatchIds::path].toString()); found != entriesByPath.end())
    {
        found->second.removeIf([&child](const juce::ValueTree& record)
                               { return record[PatchIds::name] == child[PatchIds::name]; });
        // A key with an empty list would still be reported by knownFiles as a known path.
        if (found->second.isEmpty())
            entriesByPath.erase(found);
    }
}

// Makes entries the whole library and tells whether any earlier entry went. Entries already in the
// tree are reused as they are; prepared look-ups save building new ones when they fit.
bool LibraryPicture::replaceEntries(const juce::Array<juce::ValueTree>& entries,
                                    const std::shared_ptr<LibraryLookups>& prepared)
{
    // With 100 entries in the tree and 80 of them among the new ones, 20 went and the result is
    // true. Fresh objects for the same patches count as new, so the old ones count as gone.
    int staying = 0;
    for (const auto& entry : entries)
        if (entry.getParent() == tree)
            ++staying;
    const bool someWent = tree.getNumChildren() > staying;
    // Look-ups made of exactly these entries, none of them in a tree yet, serve as they are.
    const bool usePrepared =
        prepared != nullptr && staying == 0 && prepared->entries == entries &&
        std::none_of(entries.begin(), entries.end(),
                     [](const juce::ValueTree& entry) { return entry.getParent().isValid(); });
    cache.drop();
    // These references keep the old entries alive through removeAllChildren, which could otherwise
    // free thousands of them here.
    std::vector<juce::ValueTree> previous;
    previous.reserve(static_cast<size_t>(tree.getNumChildren()));
    for (const auto& entry : tree)
        previous.push_back(entry);
    deafen();
    tree.removeAllChildren(nullptr);
    // The tree is empty at this point, so entries that stayed have no parent and go back in as
    // themselves. One that belongs to another tree is copied, because a node has one parent at a
    // time; so is the second mention of an entry listed twice.
    for (auto entry : entries)
        tree.appendChild(entry.getParent().isValid() ? entry.createCopy() : entry, nullptr);
    listenAgain();
    // The previous library is freed away from the message thread, once what shows it has let go of it.
    previous.erase(std::remove_if(previous.begin(), previous.end(),
                                  [this](const juce::ValueTree& entry) { return entry.getParent() == tree; }),
                   previous.end());
    retire(std::move(previous));
    // A read's look-up for browsing that was never taken holds every entry of that read: it goes away from
    // the message thread.
    if (auto unused = std::exchange(preparedForBrowsing, {}))
        retire({}, std::move(unused));
    if (usePrepared)
    {
        readNameRanks = prepared->nameRanks;
        readNameIds = prepared->nameIds;
        preparedTagTally = prepared->tagTally;
        preparedTagWalk = prepared->tagWalk;
        preparedForBrowsing = prepared->forBrowsing;
        // The copies match the tree's children by position, so they are of use only when there is
        // one for each child.
        if (prepared->cacheCopies.size() == tree.getNumChildren())
            cache.takePicture(std::move(prepared->cacheCopies));
        installLookups(std::move(*prepared));
    }
    else
    {
        preparedTagTally.reset();
        preparedTagWalk.reset();
        rebuildNameCopy();
    }
    // Ties what was prepared to the present library. If edits is 12 here, the next edit makes it
    // 13, and from then on readTagTally and readTagWalk give null and takeReadForBrowsing retires
    // what it finds.
    tagTallyEdits = edits;
    if (onChanged != nullptr)
        onChanged();
    return someWent;
}

void LibraryPicture::noteChanged(const juce::String& path)
{
    const juce::ScopedLock sl(readLock);
    // Changes take their numbers from the same counter as reads, so comparing two numbers tells
    // which came first. With no read under way nobody needs the note, and nothing is stored.
    if (!readsUnderWay.empty())
        changedDuringReads.emplace_back(++readSequence, path);
}

void LibraryPicture::noteChangedEntry(const juce::ValueTree& entry, const juce::Identifier& property)
{
    {
        const juce::ScopedLock sl(readLock);
        // Spares the search through the copies when no read is waiting. noteChanged checks again,
        // as the last read may end between the two locks.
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
        // The entry is recognised by its name under a different path. Another file holding a patch
        // of the same name is therefore noted as well.
        for (const auto& [path, records] : entriesByPath)
            for (const auto& record : records)
                if (record[PatchIds::name] == entry[PatchIds::name] &&
                    path != entry[PatchIds::path].toString())
                    before.add(path);
    }
    // Done once namesLock is released, so that readLock is not taken inside it.
    for (const auto& path : before)
        noteChanged(path);
}

// Leaves a marker that endFullRead returns among the changed paths to a read begun before the
// cache was written.
void LibraryPicture::noteCacheWritten()
{
    noteChanged(cacheWrittenPath);
}

// Each read begun has to be ended or abandoned: as long as its number stays in readsUnderWay, the
// changes after it are kept.
LibraryPicture::FullRead LibraryPicture::beginFullRead()
{
    const juce::ScopedLock sl(readLock);
    FullRead read{++readSequence};
    readsUnderWay.insert(read.id);
    return read;
}

// Leaves newestReadTaken as it is, so an older read still under way can be taken after this one is
// given up.
void LibraryPicture::abandonFullRead(const FullRead& read)
{
    const juce::ScopedLock sl(readLock);
    readsUnderWay.erase(read.id);
    forgetChangesNoReadNeeds();
}

bool LibraryPicture::changedDuringUnfinishedRead() const
{
    // What is kept is newer than the oldest read under way.
    const juce::ScopedLock sl(readLock);
    return !readsUnderWay.empty() && !changedDuringReads.empty();
}

// Called with readLock held. Without it the set of reads could change between the test and the
// erasing.
void LibraryPicture::forgetChangesNoReadNeeds()
{
    if (readsUnderWay.empty())
    {
        changedDuringReads.clear();
        return;
    }
    // Numbers only grow, so the smallest is the oldest. With reads 4 and 9 under way and changes 6
    // and 12 kept, ending read 4 lets change 6 go and keeps 12 for read 9.
    const auto oldest = *readsUnderWay.begin();
    changedDuringReads.erase(std::remove_if(changedDuringReads.begin(), changedDuringReads.end(),
                                            [oldest](const auto& change) { return change.first < oldest; }),
                             changedDuringReads.end());
}

// Gives the paths changed since the read began, or nullopt when a newer read has been taken
// already. If reads 3 and 5 run together and 5 ends first, 3 gets nullopt. An empty set is a
// different answer: the read counts and nothing changed meanwhile.
std::optional<std::set<juce::String>> LibraryPicture::endFullRead(const FullRead& read)
{
    std::set<juce::String> changedPaths;
    const juce::ScopedLock sl(readLock);
    readsUnderWay.erase(read.id);
    const bool older = read.id < newestReadTaken;
    if (!older)
    {
        newestReadTaken = read.id;
        for (const auto& [when, path] : changedDuringReads)
            if (when > read.id)
                changedPaths.insert(path);
    }
    // Comes after the paths are collected, since with no other read left it clears the whole list.
    forgetChangesNoReadNeeds();
    if (older)
        return std::nullopt;
    return changedPaths;
}

void LibraryPicture::tookWholeRead()
{
    wholeLibrary = true;
    const juce::ScopedLock sl(readLock);
    // A fresh number is higher than that of any read begun so far, so each of those gets nullopt
    // from endFullRead. With read 7 under way and the counter at 9, this stores 10.
    newestReadTaken = ++readSequence;
}

// Works from the entries alone and touches no state of the picture. Both prepareLookups and
// rebuildNameCopy build on it.
std::shared_ptr<LibraryLookups> LibraryPicture::makeLookups(const juce::Array<juce::ValueTree>& entries)
{
    auto lookups = std::make_shared<LibraryLookups>();
    lookups->entries = entries;
    const auto count = static_cast<size_t>(entries.size());
    lookups->names.reserve(count);
    for (auto* index : {&lookups->recordsByPath, &lookups->liveByName, &lookups->liveByPath})
        index->reserve(count);
    for (const auto& entry : entries)
    {
        const auto name = PatchNames::comparable(entry[PatchIds::name].toString());
        const auto path = entry[PatchIds::path].toString();
        lookups->names.insert(name);
        // Neither copy is ever changed once made (each is replaced whole): one object serves both where the
        // cache's copy is the entry's own.
        auto record = entry.createCopy();
        auto cached = LibraryCache::copyOf(entry);
        lookups->cacheCopies.add(cached.isEquivalentTo(record) ? record : cached);
        // Two entries of one file give two records under its path, which knownFiles relies on to
        // tell such files apart. The live indexes below hold the entry itself, once even if it is
        // listed twice.
        lookups->recordsByPath[path].add(std::move(record));
        lookups->liveByName[name].addIfNotAlreadyThere(entry);
        lookups->liveByPath[path].addIfNotAlreadyThere(entry);
    }
    return lookups;
}

// Does the costly work of a new library ahead of replaceEntries, which accepts it only for exactly
// this list of entries. The entries must therefore be final when this is called.
void LibraryPicture::prepareLookups(LibraryScanResult& result)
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
        // The first entry of a name supplies the listing. An empty name is left out because
        // juce::Identifier does not allow one. The rank is there for certain, as rankNames covers
        // each name in lowerNames.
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

// A single function shared by all pictures of the binary, set by assigning to the returned
// reference. While it is empty, prepareLookups leaves forBrowsing null.
LibraryPicture::BrowsingLookup& LibraryPicture::prepareForBrowsing()
{
    static BrowsingLookup lookup;
    return lookup;
}

std::shared_ptr<void> LibraryPicture::takeReadForBrowsing()
{
    // Handed out once: a second call finds nothing. A look-up that an edit has outdated is retired
    // instead of returned.
    auto prepared = std::exchange(preparedForBrowsing, {});
    if (tagTallyEdits == edits)
        return prepared;
    if (prepared != nullptr)
        retire({}, std::move(prepared));
    return nullptr;
}

std::shared_ptr<const LibraryTagTally> LibraryPicture::readTagTally() const
{
    return tagTallyEdits == edits ? preparedTagTally : nullptr;
}

std::shared_ptr<const LibraryTagWalk> LibraryPicture::readTagWalk() const
{
    return tagTallyEdits == edits ? preparedTagWalk : nullptr;
}

// Stamps the tags with the present edit count without checking them, so they must describe the
// library as it is now.
void LibraryPicture::servePreparedTags(std::shared_ptr<const LibraryTagTally> tally,
                                       std::shared_ptr<const LibraryTagWalk> walk)
{
    preparedTagTally = std::move(tally);
    preparedTagWalk = std::move(walk);
    tagTallyEdits = edits;
}

// Turns the natural order of names into numbers, so that later sorting can compare integers
// instead of text. Names that differ but compare as equal share a rank: in the order A, B, C, D
// with B and C equal, the ranks are 0, 1, 1, 2.
std::shared_ptr<const LibraryPicture::NameRanks>
LibraryPicture::rankNames(const std::vector<juce::String>& lowerNames)
{
    // Points into lowerNames to avoid copying text while sorting.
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

void LibraryPicture::rebuildNameCopy()
{
    juce::Array<juce::ValueTree> entries;
    entries.ensureStorageAllocated(tree.getNumChildren());
    for (const auto& entry : tree)
        entries.add(entry);
    installLookups(std::move(*makeLookups(entries)));
}

void LibraryPicture::installLookups(LibraryLookups&& lookups)
{
    // Swapped, not assigned, so the old contents end up in lookups and nothing large is destroyed
    // while namesLock is held. The live indexes need no lock of their own here.
    std::swap(liveByName, lookups.liveByName);
    std::swap(liveByPath, lookups.liveByPath);
    {
        const juce::ScopedLock sl(namesLock);
        std::swap(entryNames, lookups.names);
        std::swap(entriesByPath, lookups.recordsByPath);
    }
    // The old look-ups hold a copy of every entry: they are freed on the retirement's thread.
    auto old = std::make_shared<LibraryLookups>();
    std::swap(old->names, lookups.names);
    std::swap(old->recordsByPath, lookups.recordsByPath);
    std::swap(old->liveByName, lookups.liveByName);
    std::swap(old->liveByPath, lookups.liveByPath);
    retire({}, std::move(old));
}

LibraryRetirement& LibraryPicture::retirement()
{
    if (retirementThread == nullptr)
        retirementThread = std::make_unique<LibraryRetirement>();
    return *retirementThread;
}

void LibraryPicture::retire(std::vector<juce::ValueTree> trees, std::shared_ptr<void> rest)
{
    retirement().retire(std::move(trees), std::move(rest));
}

void LibraryPicture::waitForReleases()
{
    // Does not go through retirement(), which would start one just to wait for it. Without one,
    // nothing was ever handed over.
    if (retirementThread != nullptr)
        retirementThread->waitUntilIdle();
}

// Brings entries up to date with rewritten versions, matched by path and name, and tells whether
// anything differed. A version that matches no entry is skipped, not added, and the selection
// stays as it was.
bool LibraryPicture::takeRewrittenEntries(const juce::Array<juce::ValueTree>& written)
{
    // The entries are changed with the picture deaf to them, then followed once: a collection of thousands
    // would otherwise cost a copy of each entry per property changed, and a notice for each.
    std::vector<juce::ValueTree> changed;
    deafen();
    for (const auto& rewritten : written)
    {
        const auto found = liveByPath.find(rewritten[PatchIds::path].toString());
        if (found == liveByPath.end())
            continue;
        for (auto entry : found->second)
        {
            if (entry.getParent() != tree || entry[PatchIds::name] != rewritten[PatchIds::name])
                continue;
            bool differs = false;
            // Runs backwards because removing a property moves the later ones down by one.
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
    listenAgain();
    // What was read with the library no longer tells what it holds (its tags and suggestions).
    if (!changed.empty())
        ++edits;

    // Path and name were what matched, so the keys of the look-ups still hold and replacing the
    // copy is enough.
    for (const auto& entry : changed)
    {
        noteChanged(entry[PatchIds::path].toString());
        recordEntry(entry);
    }
    cache.entriesChanged(tree, changed);
    if (!changed.empty() && onChanged != nullptr)
        onChanged();
    return !changed.empty();
}

// Changes the entry itself instead of exchanging it, so whatever refers to it goes on referring to
// the right one. Its selected property stays when read has none.
void LibraryPicture::takeInPlace(juce::ValueTree& entry, const juce::ValueTree& read)
{
    for (int i = entry.getNumProperties(); --i >= 0;)
        if (const auto id = entry.getPropertyName(i); id != PatchIds::selected && !read.hasProperty(id))
            entry.removeProperty(id, nullptr);
    for (int i = 0; i < read.getNumProperties(); ++i)
        if (const auto id = read.getPropertyName(i); entry[id] != read[id])
            entry.setProperty(id, read[id], nullptr);
    if (entry.getNumChildren() > 0 || read.getNumChildren() > 0)
    {
        // Children are not compared but replaced as a whole, and copied because those of read
        // already have a parent.
        entry.removeAllChildren(nullptr);
        for (const auto& child : read)
            entry.appendChild(child.createCopy(), nullptr);
    }
}

void LibraryPicture::knownFiles(std::unordered_map<juce::String, juce::ValueTree>& known,
                                std::set<juce::String>& paths) const
{
    const juce::ScopedLock sl(namesLock);
    known.reserve(entriesByPath.size());
    for (const auto& [path, records] : entriesByPath)
    {
        paths.insert(path);
        // With several records none can stand for the file alone, so such a path appears in paths
        // but not in known.
        if (records.size() == 1)
            known.emplace(path, records.getFirst());
    }
}

std::vector<bool> LibraryPicture::placesOf(const juce::Array<juce::ValueTree>& entries) const
{
    const auto count = tree.getNumChildren();
    std::vector<bool> places(static_cast<size_t>(count), false);
    // Given in library order (a collection's entries), they are found in one pass that compares no text.
    int cursor = 0, found = 0;
    for (const auto& entry : entries)
    {
        // Compares identity, not contents. In a library A, B, C, D, asking for B and D marks
        // places 1 and 3 in one pass; asking for D and then B runs off the end at B and leaves
        // found at 1 of 2.
        while (cursor < count && tree.getChild(cursor) != entry)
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
    // Sets each place afresh, whatever the first pass marked. The name narrows the search and
    // contains then settles it by identity, so a different entry of the same name is not marked.
    for (int i = 0; i < count; ++i)
    {
        const auto entry = tree.getChild(i);
        const auto match = byName.find(entry[PatchIds::name].toString());
        places[static_cast<size_t>(i)] = match != byName.end() && match->second.contains(entry);
    }
    return places;
}

std::vector<juce::ValueTree> LibraryPicture::removeEntries(const juce::Array<juce::ValueTree>& going)
{
    // One pass over the library, not a search and a shift of thousands per entry that goes: the entries that
    // stay are put back in their order, with the picture deaf to the moves.
    const auto count = tree.getNumChildren();
    const auto goes = placesOf(going);
    juce::Array<juce::ValueTree> staying;
    staying.ensureStorageAllocated(count);
    std::vector<juce::ValueTree> removed;
    for (int i = 0; i < count; ++i)
    {
        const auto entry = tree.getChild(i);
        if (goes[static_cast<size_t>(i)])
            removed.push_back(entry);
        else
            staying.add(entry);
    }
    // Nothing has been touched yet, so a call that matches no entry causes no edit and no notice.
    if (removed.empty())
        return removed;

    // The count and the marks describe the tree before the removal, so the cache is told first.
    cache.entriesRemoved(count, goes, removed);
    deafen();
    tree.removeAllChildren(nullptr);
    for (const auto& entry : staying)
        tree.appendChild(entry, nullptr);
    listenAgain();
    // One step for the whole batch, where single removals would count one each.
    ++edits;
    for (const auto& entry : removed)
        forgetEntry(entry);
    retire(removed);
    if (onChanged != nullptr)
        onChanged();
    return removed;
}

void LibraryPicture::recordEntry(const juce::ValueTree& entry)
{
    // Copies no other thread can see changing: only ever replaced whole, under the lock.
    auto copy = entry.createCopy();
    const juce::ScopedLock sl(namesLock);
    auto& records = entriesByPath[copy[PatchIds::path].toString()];
    // Path and name together identify a record. A renamed entry would get a second record beside
    // its old one here, which is why a change of name goes through rebuildNameCopy.
    for (auto& record : records)
        if (record[PatchIds::name] == copy[PatchIds::name])
        {
            record = std::move(copy);
            return;
        }
    records.add(std::move(copy));
}

void LibraryPicture::indexEntry(const juce::ValueTree& entry)
{
    liveByName[PatchNames::comparable(entry[PatchIds::name].toString())].addIfNotAlreadyThere(entry);
    liveByPath[entry[PatchIds::path].toString()].addIfNotAlreadyThere(entry);
}

void LibraryPicture::unindexEntry(const juce::ValueTree& entry)
{
    for (auto* index : {&liveByName, &liveByPath})
    {
        // The two indexes have different keys: names are brought to their comparable form, paths
        // are taken as they stand. Both must be formed as in indexEntry or the entry is not found.
        const auto key = index == &liveByName ? PatchNames::comparable(entry[PatchIds::name].toString())
                                              : entry[PatchIds::path].toString();
        if (const auto found = index->find(key); found != index->end())
        {
            found->second.removeFirstMatchingValue(entry);
            if (found->second.isEmpty())
                index->erase(found);
        }
    }
}

// Hands out copies because the records are shared and must not change; the caller may alter what
// it gets.
juce::Array<juce::ValueTree> LibraryPicture::recordedEntriesFor(const juce::File& file) const
{
    juce::Array<juce::ValueTree> copies;
    const juce::ScopedLock sl(namesLock);
    if (const auto found = entriesByPath.find(file.getFullPathName()); found != entriesByPath.end())
        for (const auto& record : found->second)
            copies.add(record.createCopy());
    return copies;
}

// Answers from the guarded names instead of the live index that findEntryNamed uses, so it does
// not touch the tree.
bool LibraryPicture::hasEntryNamed(const juce::String& name) const
{
    const juce::ScopedLock sl(namesLock);
    return entryNames.count(PatchNames::comparable(name)) > 0;
}
