#include "patches/LibraryCache.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryCacheWriter.h"
#include "patches/LibraryPaths.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchNames.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace
{
// What the last scan's walk left out travels with the cache, as four lists of paths on its root, so that an
// instance started from the cache can still say it. A cache without them (written before, or after a scan
// that left nothing out) reads as a scan that cut nothing; a reader that does not know them keeps them.
const juce::Identifier walkStoppedIn{"walkStoppedIn"};
const juce::Identifier walkStoppedAt{"walkStoppedAt"};
const juce::Identifier walkTooDeep{"walkTooDeep"};
const juce::Identifier walkTooDeepIn{"walkTooDeepIn"};

juce::var pathList(const std::vector<juce::File>& files)
{
    juce::Array<juce::var> paths;
    for (const auto& file : files)
        paths.add(file.getFullPathName());
    return paths;
}

std::vector<juce::File> readPathList(const juce::ValueTree& library, const juce::Identifier& name)
{
    std::vector<juce::File> files;
    if (const auto* paths = library[name].getArray())
        for (const auto& path : *paths)
            files.push_back(path.isString() && juce::File::isAbsolutePath(path.toString())
                                ? juce::File(path.toString())
                                : juce::File());
    return files;
}

void storeCut(juce::ValueTree& library, const LibraryWalk::Cut& cut)
{
    for (const auto* name : {&walkStoppedIn, &walkStoppedAt, &walkTooDeep, &walkTooDeepIn})
        library.removeProperty(*name, nullptr);
    if (cut.isEmpty())
        return;
    std::vector<juce::File> in, at;
    for (const auto& [libraryFolder, reading] : cut.stoppedWalks)
    {
        in.push_back(libraryFolder);
        at.push_back(reading);
    }
    library.setProperty(walkStoppedIn, pathList(in), nullptr);
    library.setProperty(walkStoppedAt, pathList(at), nullptr);
    library.setProperty(walkTooDeep, pathList(cut.tooDeepFolders), nullptr);
    library.setProperty(walkTooDeepIn, pathList(cut.tooDeepBelow), nullptr);
}

LibraryWalk::Cut readCut(const juce::ValueTree& library)
{
    LibraryWalk::Cut cut;
    const auto in = readPathList(library, walkStoppedIn), at = readPathList(library, walkStoppedAt);
    for (size_t i = 0; i < in.size() && i < at.size(); ++i)
        if (in[i] != juce::File() && at[i] != juce::File())
            cut.stoppedWalks.emplace_back(in[i], at[i]);
    const auto deep = readPathList(library, walkTooDeep), deepIn = readPathList(library, walkTooDeepIn);
    for (size_t i = 0; i < deep.size() && i < deepIn.size(); ++i)
        if (deep[i] != juce::File() && deepIn[i] != juce::File())
        {
            cut.tooDeepFolders.push_back(deep[i]);
            cut.tooDeepBelow.push_back(deepIn[i]);
        }
    return cut;
}
} // namespace

LibraryCache::LibraryCache(juce::File cacheFile, Retire retireFunction)
    : file(std::move(cacheFile))
    , retire(std::move(retireFunction))
{
}

LibraryCache::~LibraryCache()
{
    cacheWriter.reset();
}

std::optional<LibraryScanResult> LibraryCache::read(const juce::File& cacheFile,
                                                    const juce::Array<juce::File>* folders)
{
    const auto loaded = loadValueTreeFromCompressedFile(cacheFile);
    if (!loaded.isValid() || !loaded.hasType(PatchIds::MD_LIB))
        return std::nullopt;

    LibraryScanResult result;
    result.walkCut = readCut(loaded);
    std::set<juce::String> names;
    for (auto stored : loaded)
    {
        LibraryPaths::restorePathFromBytes(stored);

        // Paths in the cache are checked like any outside data before they are used.
        const bool usable = stored.hasType(PatchIds::Patch) && stored.hasProperty(PatchIds::name) &&
                            LibraryPaths::isUsablePatchPath(stored[PatchIds::path].toString(), folders) &&
                            names.insert(PatchNames::comparable(stored[PatchIds::name].toString())).second;

        if (!usable)
        {
            ++result.droppedFromCache;
            continue;
        }

        auto entry = stored.createCopy();
        entry.removeProperty(PatchIds::selected, nullptr);
        result.entries.add(entry);
    }
    return result;
}

juce::Result LibraryCache::write(const LibraryScanResult& result, const juce::File& cacheFile)
{
    // A write queued before this scan ended must not land over it.
    LibraryCacheWriter::waitForWritesTo(cacheFile);
    // A scan's entries are new and carry no selection.
    juce::ValueTree library{PatchIds::MD_LIB};
    storeCut(library, result.walkCut);
    for (const auto& entry : result.entries)
    {
        auto stored = entry.createCopy();
        LibraryPaths::keepPathBytes(stored);
        library.appendChild(stored, nullptr);
    }
    return writeValueTreeToCompressedFile(library, cacheFile);
}

juce::ValueTree LibraryCache::copyWithoutSelection(const juce::ValueTree& library,
                                                   const LibraryWalk::Cut& cut)
{
    // Each entry as the background write keeps it, so both writes store the same.
    juce::ValueTree copy(library.getType());
    copy.copyPropertiesFrom(library, nullptr);
    for (const auto& entry : library)
        copy.appendChild(copyOf(entry), nullptr);
    storeCut(copy, cut);
    return copy;
}

juce::ValueTree LibraryCache::copyOf(const juce::ValueTree& entry)
{
    auto copy = entry.createCopy();
    copy.removeProperty(PatchIds::selected, nullptr);
    LibraryPaths::keepPathBytes(copy);
    return copy;
}

LibraryCacheWriter& LibraryCache::writer()
{
    if (cacheWriter == nullptr)
    {
        cacheWriter = std::make_unique<LibraryCacheWriter>(file);
        cacheWriter->setFailureHandler(failureHandler);
    }
    return *cacheWriter;
}

void LibraryCache::setFailureHandler(std::function<void(const juce::String&)> handler)
{
    failureHandler = std::move(handler);
    if (cacheWriter != nullptr)
        cacheWriter->setFailureHandler(failureHandler);
}

bool LibraryCache::writeNow(const juce::ValueTree& library, const LibraryWalk::Cut& cut)
{
    // Through the writer, so that no older content queued before lands after this one.
    return writer().writeAndWait(copyWithoutSelection(library, cut));
}

void LibraryCache::writeInBackground(const juce::ValueTree& library, const LibraryWalk::Cut& cut)
{
    // The entries' copies are put together on the writing thread: here only the entries changed since the
    // last write are copied.
    bringUpToDate(library);
    juce::ValueTree root(library.getType());
    root.copyPropertiesFrom(library, nullptr);
    storeCut(root, cut);
    writer().writeInBackground(
        [root, shared = picture.snapshot()]() mutable
        {
            // Let go of as soon as read, so that a change here copies no run.
            const auto runs = std::move(shared);
            for (const auto& run : runs)
                for (const auto& entry : *run)
                    root.appendChild(entry.createCopy(), nullptr);
            return root;
        });
}

void LibraryCache::waitForWrites()
{
    if (cacheWriter != nullptr)
        cacheWriter->waitUntilWritten();
}

bool LibraryCache::follows()
{
    constexpr int mostEdits = 64;
    if (!whole)
        return false;
    if (++edits <= mostEdits)
        return true;
    drop();
    return false;
}

void LibraryCache::drop()
{
    // A copy of every entry: freed away from the message thread.
    whole = false;
    stale.clear();
    if (picture.isEmpty())
        return;
    retire(std::make_shared<LibraryCacheCopies>(std::exchange(picture, {})));
}

void LibraryCache::takePicture(LibraryCacheCopies copies)
{
    drop();
    picture = std::move(copies);
    stale.clear();
    edits = 0;
    whole = true;
}

void LibraryCache::entryAdded(const juce::ValueTree& library, const juce::ValueTree& child)
{
    if (!follows())
        return;
    // Mostly appended: the last child is looked at first.
    const auto last = library.getNumChildren() - 1;
    picture.insert(library.getChild(last) == child ? last : library.indexOf(child), {});
    stale.addIfNotAlreadyThere(child);
}

void LibraryCache::entryRemoved(const juce::ValueTree& child, int index)
{
    if (!follows())
        return;
    picture.remove(index);
    stale.removeFirstMatchingValue(child);
}

void LibraryCache::entryChanged(const juce::ValueTree& entry)
{
    if (follows())
        stale.addIfNotAlreadyThere(entry);
}

void LibraryCache::entriesChanged(const juce::ValueTree& library, const std::vector<juce::ValueTree>& changed)
{
    constexpr size_t fewEntries = 16;
    if (changed.size() <= fewEntries || !whole || picture.size() != library.getNumChildren())
    {
        for (const auto& entry : changed)
            entryChanged(entry);
        return;
    }
    // Many entries at once (a collection renamed): the picture follows them in one pass over the library,
    // not a search for each, nor a copy of the whole library at the next write. An entry that shares a
    // changed entry's file is copied again too, as it stands.
    std::unordered_set<juce::String> paths;
    for (const auto& entry : changed)
        paths.insert(entry[PatchIds::path].toString());
    for (int i = 0; i < library.getNumChildren(); ++i)
        if (const auto entry = library.getChild(i); paths.count(entry[PatchIds::path].toString()) > 0)
        {
            picture.set(i, copyOf(entry));
            stale.removeFirstMatchingValue(entry);
        }
}

void LibraryCache::entriesRemoved(int count, const std::vector<bool>& goes,
                                  const std::vector<juce::ValueTree>& removed)
{
    // The copies of the entries that stay are kept, in the same pass.
    if (!whole || picture.size() != count)
    {
        drop();
        return;
    }
    auto gone = picture.removeMarked(goes);
    for (const auto& entry : removed)
        stale.removeFirstMatchingValue(entry);
    // The copies of the entries that went are freed away from the message thread.
    retire(std::move(gone));
}

juce::Array<juce::ValueTree> LibraryCache::upToDatePicture(const juce::ValueTree& library)
{
    bringUpToDate(library);
    return picture.flattened();
}

void LibraryCache::bringUpToDate(const juce::ValueTree& library)
{
    if (whole && picture.size() == library.getNumChildren())
    {
        for (const auto& entry : stale)
            if (const auto index = library.indexOf(entry); index >= 0)
                picture.set(index, copyOf(entry));
        stale.clear();
        edits = 0;
        return;
    }
    drop();
    for (const auto& entry : library)
        picture.add(copyOf(entry));
    stale.clear();
    edits = 0;
    whole = true;
}
