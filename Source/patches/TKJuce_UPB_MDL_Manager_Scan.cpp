// The part of the library database that fills it: the folder scan, the test of patch trees and the
// library cache.

#include "patches/TKJuce_UPB_MDL_Manager.h"

#include "parameters/EditHistory.h"
#include "patches/AtomicFileWriter.h"
#include "patches/CompressedTreeFile.h"
#include "patches/FileAccess.h"
#include "patches/LibraryCacheWriter.h"
#include "patches/LibraryPaths.h"
#include "patches/LibraryRetirement.h"
#include "patches/LibraryWalk.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"

#include <optional>
#include <set>

namespace
{
// Recorded among the changed files when the cache is written from the library: no entry has this path.
const juce::String cacheWritten;

bool isSearchable(const juce::File& folder)
{
    return folder != juce::File() && folder.isDirectory();
}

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

void removeCut(juce::ValueTree& library)
{
    for (const auto* name : {&walkStoppedIn, &walkStoppedAt, &walkTooDeep, &walkTooDeepIn})
        library.removeProperty(*name, nullptr);
}

void storeCut(juce::ValueTree& library, const LibraryWalk::Cut& cut)
{
    removeCut(library);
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

TKJuce_UPB_MDL_Manager::ScanResult
TKJuce_UPB_MDL_Manager::scanLibrary(PatchLibraryTask* task, const juce::Array<juce::File>& directories,
                                    juce::Array<juce::File>& found, const LegacyFilter* legacyFilter,
                                    LibraryWalk::Limits limits)
{
    ScanResult result;

    // Counting pass, for the progress bar. Each folder is searched once and its list kept. A listed folder
    // may hold another listed one, or links may lead from one into another: a folder or file reached
    // through both is read once, with the first of them.
    LibraryWalk walk{limits, directories};
    std::vector<juce::Array<juce::File>> filesPerFolder;
    std::set<juce::String> listedFiles;
    int total = 0;
    for (const auto& folder : directories)
    {
        filesPerFolder.push_back(isSearchable(folder) ? walk.findCandidateFiles(folder)
                                                      : juce::Array<juce::File>());
        filesPerFolder.back().removeIf([&listedFiles](const juce::File& file)
                                       { return !listedFiles.insert(file.getFullPathName()).second; });
        total += filesPerFolder.back().size();
    }
    result.walkCut = walk.getCut();
    // What a writer killed half-way left behind goes with the next look at the folder.
    for (const auto& folder : walk.getFoldersWithTemporaries())
        AtomicFileWriter::removeAbandonedTemporaries(folder);

    const bool hasLegacyFilter = legacyFilter != nullptr && *legacyFilter != nullptr;
    std::set<juce::String> takenNames;
    int count = 0;

    for (size_t i = 0; i < filesPerFolder.size(); ++i)
    {
        if (!isSearchable(directories.getReference(static_cast<int>(i))))
            continue;

        found = filesPerFolder[i];
        for (const auto& file : found)
        {
            if (task != nullptr)
            {
                // After a stop request each remaining folder is abandoned at its first file.
                if (task->stopRequested())
                    break;
                ++count;
                task->setProgress(static_cast<double>(count) / static_cast<double>(total));
            }

            // A file removed since the folder was searched is simply gone, not invalid.
            if (!file.exists())
                continue;

            // Pipes, devices and the like could block any reader, the legacy test included.
            if (!FileAccess::isRegularFile(file))
            {
                result.skippedFiles.push_back(file);
                continue;
            }

            if (hasLegacyFilter && (*legacyFilter)(file))
            {
                result.legacyFiles.push_back(file);
                continue;
            }

            auto read = PatchFileIO::readLibraryFile(file);
            if (read.kind == PatchFileIO::LibraryFileKind::foreign)
            {
                result.skippedFiles.push_back(file);
                continue;
            }

            const auto patch = read.kind == PatchFileIO::LibraryFileKind::patch
                                   ? juce::ValueTree::fromXml(*read.xml)
                                   : juce::ValueTree();
            const auto metadata = patch.getChildWithName(PatchIds::metadata);
            if (patch.isValid() && !metadata.isValid())
                continue;

            if (isMalformedPatch(patch, file))
            {
                result.malformedFiles.push_back(file);
                continue;
            }

            // The first file of a name wins: earlier folders in the list, then earlier files in a folder.
            const auto name = metadata[PatchIds::name].toString();
            if (!takenNames.insert(name).second)
            {
                result.duplicateFiles.push_back(file);
                continue;
            }

            auto entry = createLibraryEntry(patch, file);
            read.stamp.storeIn(entry);
            result.entries.add(entry);
        }
    }

    return result;
}

void TKJuce_UPB_MDL_Manager::applyScanResult(ScanResult result)
{
    applyScanEntries(std::move(result));
    tookWholeRead();
}

void TKJuce_UPB_MDL_Manager::applyScanEntries(ScanResult result)
{
    replaceEntries(result.entries, result.lookups);

    malformedFiles = std::move(result.malformedFiles);
    skippedFiles = std::move(result.skippedFiles);
    legacyFiles = std::move(result.legacyFiles);
    duplicateFiles = std::move(result.duplicateFiles);
    walkCut = std::move(result.walkCut);
    // Every scan's cut is said once, however the library is shown next.
    walkCutToTell = !walkCut.isEmpty();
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
    inbox->setFolders(folders);
    knownFolders = std::move(folders);
    knownLegacyFilter = std::move(legacyFilter);
}

bool TKJuce_UPB_MDL_Manager::isMalformedPatch(const juce::ValueTree& patch, juce::File file)
{
    if (!patch.isValid())
        return true;

    const auto metadata = patch.getChildWithName(PatchIds::metadata);
    if (!metadata.isValid() || !patch.getChildWithName(PatchIds::parameter_data).isValid() ||
        !patch.getChildWithName(PatchIds::macro_data).isValid())
        return true;

    // An empty collection is what a save with the collection field left empty writes; the entry puts
    // such a patch into "Init".
    for (const auto* required : {&PatchIds::name, &PatchIds::author, &PatchIds::collection})
        if (!metadata.hasProperty(*required))
            return true;

    for (const auto* required : {&PatchIds::notes, &PatchIds::category, &PatchIds::favourite,
                                 &PatchIds::instrument, &PatchIds::types, &PatchIds::timbres})
        if (!metadata.hasProperty(*required))
            return true;

    return file.getFileName().isNotEmpty() && !file.existsAsFile();
}

juce::ValueTree TKJuce_UPB_MDL_Manager::copyWithoutSelection() const
{
    // Each entry as the cache's background write keeps it, so both writes store the same.
    juce::ValueTree copy(libraryTree.getType());
    copy.copyPropertiesFrom(libraryTree, nullptr);
    for (const auto& entry : libraryTree)
        copy.appendChild(cacheCopyOf(entry), nullptr);
    storeCut(copy, walkCut);
    return copy;
}

juce::ValueTree TKJuce_UPB_MDL_Manager::cacheCopyOf(const juce::ValueTree& entry)
{
    auto copy = entry.createCopy();
    copy.removeProperty(PatchIds::selected, nullptr);
    LibraryPaths::keepPathBytes(copy);
    return copy;
}

bool TKJuce_UPB_MDL_Manager::cachePictureFollows()
{
    constexpr int mostEdits = 64;
    if (!cachePictureWhole)
        return false;
    if (++cachePictureEdits <= mostEdits)
        return true;
    dropCachePicture();
    return false;
}

void TKJuce_UPB_MDL_Manager::dropCachePicture()
{
    // A copy of every entry: freed on the retirement's thread.
    cachePictureWhole = false;
    cachePictureStale.clear();
    if (cachePicture.isEmpty())
        return;
    auto picture = std::make_shared<juce::Array<juce::ValueTree>>();
    picture->swapWith(cachePicture);
    retirement().retire({}, std::move(picture));
}

void TKJuce_UPB_MDL_Manager::cachePictureChanged(const juce::ValueTree& entry)
{
    if (cachePictureFollows())
        cachePictureStale.addIfNotAlreadyThere(entry);
}

void TKJuce_UPB_MDL_Manager::updateCachePicture()
{
    if (cachePictureWhole && cachePicture.size() == libraryTree.getNumChildren())
    {
        for (const auto& entry : cachePictureStale)
            if (const auto index = libraryTree.indexOf(entry); index >= 0)
                cachePicture.set(index, cacheCopyOf(entry));
        cachePictureStale.clear();
        cachePictureEdits = 0;
        return;
    }
    dropCachePicture();
    cachePicture.ensureStorageAllocated(libraryTree.getNumChildren());
    for (const auto& entry : libraryTree)
        cachePicture.add(cacheCopyOf(entry));
    cachePictureStale.clear();
    cachePictureEdits = 0;
    cachePictureWhole = true;
}

LibraryCacheWriter& TKJuce_UPB_MDL_Manager::cacheWriterForFile()
{
    if (cacheWriter == nullptr)
        cacheWriter = std::make_unique<LibraryCacheWriter>(cacheFile);
    return *cacheWriter;
}

bool TKJuce_UPB_MDL_Manager::saveLibraryCache()
{
    // A library still waiting for its first read holds only what was saved meanwhile.
    if (!wholeLibrary)
        return true;
    // Through the writer, so that no older content queued before lands after this one.
    const auto written = cacheWriterForFile().writeAndWait(copyWithoutSelection());
    // A read under way that wrote the cache before finds its own picture replaced by this one.
    noteChanged(cacheWritten);
    return written;
}

void TKJuce_UPB_MDL_Manager::saveLibraryCacheInBackground()
{
    if (!wholeLibrary)
        return;
    // The entries' copies are put together on the writing thread: here only the entries changed since the
    // last write are copied.
    updateCachePicture();
    juce::ValueTree root(libraryTree.getType());
    root.copyPropertiesFrom(libraryTree, nullptr);
    storeCut(root, walkCut);
    cacheWriterForFile().writeInBackground(
        [root, entries = cachePicture]() mutable
        {
            for (const auto& entry : entries)
                root.appendChild(entry.createCopy(), nullptr);
            return root;
        });
    noteChanged(cacheWritten);
}

void TKJuce_UPB_MDL_Manager::waitForCacheWrites()
{
    if (cacheWriter != nullptr)
        cacheWriter->waitUntilWritten();
}

bool TKJuce_UPB_MDL_Manager::writeCache(const ScanResult& result, const juce::File& cacheFile)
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
    return saveValueTreeToCompressedFile(library, cacheFile);
}

std::optional<TKJuce_UPB_MDL_Manager::ScanResult>
TKJuce_UPB_MDL_Manager::readCacheFile(const juce::File& file, const juce::Array<juce::File>* folders)
{
    const auto loaded = loadValueTreeFromCompressedFile(file);
    if (!loaded.isValid() || !loaded.hasType(PatchIds::MD_LIB))
        return std::nullopt;

    ScanResult result;
    result.walkCut = readCut(loaded);
    std::set<juce::String> names;
    for (auto stored : loaded)
    {
        LibraryPaths::restorePathFromBytes(stored);

        // Paths in the cache are checked like any outside data before they are used.
        const bool usable = stored.hasType(PatchIds::Patch) && stored.hasProperty(PatchIds::name) &&
                            LibraryPaths::isUsablePatchPath(stored[PatchIds::path].toString(), folders) &&
                            names.insert(stored[PatchIds::name].toString()).second;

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

void TKJuce_UPB_MDL_Manager::applyCacheResult(ScanResult result)
{
    applyCacheEntries(std::move(result));
    tookWholeRead();
}

void TKJuce_UPB_MDL_Manager::applyCacheEntries(ScanResult result)
{
    replaceEntries(result.entries, result.lookups);
    // The cut of the scan that wrote the cache is said like one made here, unless it was known already
    // (the cache read back after this instance wrote it).
    if (result.walkCut != walkCut)
    {
        walkCut = std::move(result.walkCut);
        walkCutToTell = !walkCut.isEmpty();
    }
}

bool TKJuce_UPB_MDL_Manager::loadLibraryCache()
{
    // The first read brings the library; the cache holds nothing saved since it began.
    if (!wholeLibrary)
        return true;
    auto read = readCacheFile(cacheFile, foldersForPathChecks());

    if (!read.has_value())
    {
        // A missing or damaged cache must not leave the library empty: scan the folders instead, which
        // also writes a sound cache. Without known folders there is nothing to scan.
        if (knownFolders.has_value())
        {
            auto folders = *knownFolders;
            auto legacyFilter = knownLegacyFilter;
            juce::Array<juce::File> found;
            rebuildLibrary(nullptr, folders, found, &legacyFilter);
        }
        else
        {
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

    bool allMoved = true;
    for (const auto& file : malformedFiles)
    {
        // The list may be old: only a file that is still one of ours, and still damaged, is moved.
        if (!isDamagedPatchFile(file))
            continue;
        if (!(moveFileToTrash != nullptr && moveFileToTrash(file) && !file.exists()))
            allMoved = false;
    }
    return allMoved;
}

bool TKJuce_UPB_MDL_Manager::isDamagedPatchFile(const juce::File& file)
{
    if (!FileAccess::isRegularFile(file))
        return false;

    const auto read = PatchFileIO::readLibraryFile(file);
    if (read.kind == PatchFileIO::LibraryFileKind::foreign)
        return false;
    if (read.kind == PatchFileIO::LibraryFileKind::damagedPatch)
        return true;

    const auto patch = juce::ValueTree::fromXml(*read.xml);
    return patch.getChildWithName(PatchIds::metadata).isValid() && isMalformedPatch(patch, file);
}
