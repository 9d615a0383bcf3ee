// The part of the library database that fills it: the folder scan, the test of patch trees and the
// library cache.

#include "patches/TKJuce_UPB_MDL_Manager.h"

#include "patches/CompressedTreeFile.h"
#include "patches/FileAccess.h"
#include "patches/LibraryPaths.h"
#include "patches/LibraryWalk.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"

#include <set>

namespace
{
bool isSearchable(const juce::File& folder)
{
    return folder != juce::File() && folder.isDirectory();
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
    LibraryWalk walk{limits};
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

            result.entries.add(createLibraryEntry(patch, file));
        }
    }

    return result;
}

void TKJuce_UPB_MDL_Manager::applyScanResult(ScanResult result)
{
    libraryTree.removeAllChildren(nullptr);
    for (auto& entry : result.entries)
        libraryTree.appendChild(entry, nullptr);

    malformedFiles = std::move(result.malformedFiles);
    skippedFiles = std::move(result.skippedFiles);
    legacyFiles = std::move(result.legacyFiles);
    duplicateFiles = std::move(result.duplicateFiles);
    walkCut = std::move(result.walkCut);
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
    auto copy = libraryTree.createCopy();
    for (auto entry : copy)
    {
        entry.removeProperty(PatchIds::selected, nullptr);
        LibraryPaths::keepPathBytes(entry);
    }
    return copy;
}

bool TKJuce_UPB_MDL_Manager::saveLibraryCache()
{
    return saveValueTreeToCompressedFile(copyWithoutSelection(), cacheFile);
}

bool TKJuce_UPB_MDL_Manager::writeCache(const ScanResult& result, const juce::File& cacheFile)
{
    // A scan's entries are new and carry no selection.
    juce::ValueTree library{PatchIds::MD_LIB};
    for (const auto& entry : result.entries)
    {
        auto stored = entry.createCopy();
        LibraryPaths::keepPathBytes(stored);
        library.appendChild(stored, nullptr);
    }
    return saveValueTreeToCompressedFile(library, cacheFile);
}

bool TKJuce_UPB_MDL_Manager::loadLibraryCache()
{
    const auto loaded = loadValueTreeFromCompressedFile(cacheFile);

    if (!loaded.isValid() || !loaded.hasType(PatchIds::MD_LIB))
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

    libraryTree.removeAllChildren(nullptr);
    libraryTree.copyPropertiesFrom(loaded, nullptr);

    std::set<juce::String> names;
    int dropped = 0;
    for (auto stored : loaded)
    {
        LibraryPaths::restorePathFromBytes(stored);

        // Paths in the cache are checked like any outside data before they are used.
        const bool usable =
            stored.hasType(PatchIds::Patch) && stored.hasProperty(PatchIds::name) &&
            LibraryPaths::isUsablePatchPath(stored[PatchIds::path].toString(), foldersForPathChecks()) &&
            names.insert(stored[PatchIds::name].toString()).second;

        if (!usable)
        {
            ++dropped;
            continue;
        }

        auto entry = stored.createCopy();
        entry.removeProperty(PatchIds::selected, nullptr);
        libraryTree.appendChild(entry, nullptr);
    }

    if (dropped > 0)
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
