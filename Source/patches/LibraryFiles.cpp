#include "patches/LibraryFiles.h"

#include "patches/AtomicFileWriter.h"
#include "patches/FileAccess.h"
#include "patches/LibraryEntries.h"
#include "patches/LibraryPaths.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchIdentity.h"
#include "patches/PatchNames.h"
#include "platform/FileServices.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <unistd.h>

namespace LibraryFiles
{
namespace
{
bool isSearchableFolder(const juce::File& folder)
{
    return folder != juce::File() && folder.isDirectory();
}
} // namespace

LibraryScanResult scan(PatchLibraryTask* task, const juce::Array<juce::File>& directories,
                       juce::Array<juce::File>& found, const LegacyFilter* legacyFilter,
                       LibraryWalk::Limits limits, const KnownFiles* known)
{
    LibraryScanResult result;

    // Counting pass, for the progress bar. Each folder is searched once and its list kept. A listed folder
    // may hold another listed one, or links may lead from one into another: a folder or file reached
    // through both is read once, with the first of them.
    LibraryWalk walk{limits, directories};
    std::vector<juce::Array<juce::File>> filesPerFolder;
    std::set<juce::String> listedFiles;
    int total = 0;
    for (const auto& folder : directories)
    {
        filesPerFolder.push_back(isSearchableFolder(folder) ? walk.findCandidateFiles(folder)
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
        if (!isSearchableFolder(directories.getReference(static_cast<int>(i))))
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
            const auto description = PatchFileStamp::describe(file);
            if (!description.valid && !file.exists())
                continue;

            // Pipes, devices and the like could block any reader, the legacy test included.
            if (!description.valid || !FileAccess::isRegularFile(file))
            {
                result.skippedFiles.push_back(file);
                continue;
            }

            // An entry known of the file as it is now: the file holds what it was made of.
            if (known != nullptr)
                if (const auto it = known->find(file.getFullPathName());
                    it != known->end() && PatchFileStamp::of(it->second).vouchesFor(description))
                {
                    if (takenNames.insert(PatchNames::comparable(it->second[PatchIds::name].toString()))
                            .second)
                        result.entries.add(it->second);
                    else
                        result.duplicateFiles.push_back(file);
                    continue;
                }

            if (hasLegacyFilter && (*legacyFilter)(file))
            {
                result.legacyFiles.push_back(file);
                continue;
            }

            auto read = PatchFileIO::readLibraryFile(file);
            ++result.filesRead;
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

            if (LibraryEntries::isMalformedPatch(patch, file))
            {
                result.malformedFiles.push_back(file);
                continue;
            }

            // The first file of a name wins: earlier folders in the list, then earlier files in a folder.
            // Names that look the same are one name, however their accents are stored.
            const auto name = PatchNames::comparable(metadata[PatchIds::name].toString());
            if (!takenNames.insert(name).second)
            {
                result.duplicateFiles.push_back(file);
                continue;
            }

            auto entry = LibraryEntries::createEntry(patch, file);
            read.stamp.storeIn(entry);
            result.entries.add(entry);
        }
    }

    return result;
}

bool isDamagedPatchFile(const juce::File& file)
{
    if (!FileAccess::isRegularFile(file))
        return false;

    const auto read = PatchFileIO::readLibraryFile(file);
    if (read.kind == PatchFileIO::LibraryFileKind::foreign)
        return false;
    if (read.kind == PatchFileIO::LibraryFileKind::damagedPatch)
        return true;

    const auto patch = juce::ValueTree::fromXml(*read.xml);
    return patch.getChildWithName(PatchIds::metadata).isValid() &&
           LibraryEntries::isMalformedPatch(patch, file);
}

bool trashDamagedFiles(const std::vector<juce::File>& files, const MoveToTrash& moveToTrash)
{
    bool allMoved = true;
    for (const auto& file : files)
    {
        // The list may be old: only a file that is still one of ours, and still damaged, is moved.
        if (!isDamagedPatchFile(file))
            continue;
        if (!(moveToTrash != nullptr && moveToTrash(file) && !file.exists()))
            allMoved = false;
    }
    return allMoved;
}

TrashOutcome trashEntryFile(const juce::ValueTree& entry, const juce::Array<juce::File>* folders,
                            const MoveToTrash& moveToTrash, juce::String& failure,
                            const std::function<void(const juce::File&)>& removed)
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

    errno = 0;
    const bool moved = moveToTrash != nullptr && moveToTrash(file) && !file.exists();
    const auto error = errno;
    if (!moved)
        failure = describeTrashFailure(file, error);
    else if (removed != nullptr)
        removed(file);
    return moved ? TrashOutcome::moved : TrashOutcome::failed;
}

juce::String describeTrashFailure(const juce::File& file, int error)
{
    if (const auto reason = platform::getFileServices().lastTrashFailure(); reason.isNotEmpty())
        return reason;
    // The trash did not say why: what the system said of the move, else what it says of the folder the file
    // would have left (read-only, or not ours to change).
    const auto folder = file.getParentDirectory();
    if (error == 0 && ::access(folder.getFullPathName().toRawUTF8(), W_OK) != 0)
        error = errno;
    return "Could not move " + file.getFileName().quoted() + " out of " + folder.getFullPathName().quoted() +
           " to the trash" +
           (error != 0 ? ": " + juce::String(std::strerror(error)) + "." : juce::String("."));
}
} // namespace LibraryFiles
