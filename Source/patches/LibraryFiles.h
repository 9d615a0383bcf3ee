#pragma once

#include "patches/LibraryScanResult.h"
#include "patches/LibraryWalk.h"
#include "patches/PatchLibraryTask.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_map>
#include <vector>

// The library's files as the library reads and removes them: the scan of the folders into entries, the
// test of a damaged patch file, and the move of a patch's file to the trash once it is known to hold the
// patch its entry records. Nothing here touches a library in memory.
namespace LibraryFiles
{
using LegacyFilter = std::function<bool(juce::File)>;
using MoveToTrash = std::function<bool(const juce::File&)>;
// Entries known of files (the cache's, or the library's as it stands), by the full path of the file, each
// with the stamp of the read it was made from.
using KnownFiles = std::unordered_map<juce::String, juce::ValueTree>;

// Walks the folders within the limits (see LibraryWalk) and reads every candidate file: in folder order,
// the first file of a name wins. task may be null; legacyFilter may be null or empty. found receives each
// searched folder's file list in turn. A file whose known entry's stamp vouches for the file as it is now
// (see PatchFileStamp) is not read again: its known entry is the result's. Any thread.
LibraryScanResult scan(PatchLibraryTask* task, const juce::Array<juce::File>& directories,
                       juce::Array<juce::File>& found, const LegacyFilter* legacyFilter,
                       LibraryWalk::Limits limits = {}, const KnownFiles* known = nullptr);

// Whether the file is a plain file of ours that cannot be indexed: its root element is "patch", but the
// document is not well-formed or the patch fails the library's checks.
bool isDamagedPatchFile(const juce::File& file);

// Moves every file to the trash that still is a damaged patch file; false when one could not be moved.
bool trashDamagedFiles(const std::vector<juce::File>& files, const MoveToTrash& moveToTrash);

enum class TrashOutcome
{
    notTried,
    moved,
    noUsableFile,
    changedOnDisk,
    failed
};

// Moves the file of an entry to the trash: only a library file (below the folders, when known) that still
// holds the patch the entry records. failure receives why a move failed; removed is told the file that
// went.
TrashOutcome trashEntryFile(const juce::ValueTree& entry, const juce::Array<juce::File>* folders,
                            const MoveToTrash& moveToTrash, juce::String& failure,
                            const std::function<void(const juce::File&)>& removed);

// Why a file could not be moved to the trash: the trash's own account, else the file, its folder and the
// system's reason (error: the errno the move left, 0 when it left none).
juce::String describeTrashFailure(const juce::File& file, int error = 0);
} // namespace LibraryFiles
