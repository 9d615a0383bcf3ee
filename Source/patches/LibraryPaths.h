#pragma once

#include <juce_core/juce_core.h>

// Which files belong to the patch library, and whether a path read back from a file may be trusted.
namespace LibraryPaths
{
// The files a library scan looks at: patch files and the previous generation's banks and presets.
inline const juce::String scanWildcard{"*.xml;*.aupreset;*.pbk;*.mmm"};
inline const juce::String scannedExtensions{".xml;.aupreset;.pbk;.mmm"};

// The candidate files under a folder and all its subfolders: hidden files and hidden folders are left
// out, symbolic links that lead back into a folder already being searched are not followed, and the
// files come in a fixed order (folder by folder, names compared without regard to case), so the same
// folder gives the same list on every system.
juce::Array<juce::File> findCandidateFiles(const juce::File& folder);

// Whether file lies somewhere below one of the folders.
bool isInsideAnyFolder(const juce::File& file, const juce::Array<juce::File>& folders);

// Whether a path read back from the library cache may be used to load or delete a patch: a full path in
// its canonical form, naming an existing plain, non-hidden file with one of the scanned extensions, and,
// when the library folders are known (non-null), lying below one of them.
bool isUsablePatchPath(const juce::String& storedPath, const juce::Array<juce::File>* libraryFolders);

// Whether a folder path read back from the settings file may be scanned as a library folder: a full path
// in its canonical form that is not an existing file, not the filesystem root and not the user's home
// folder or a folder holding it (scanning those would index, and later offer to delete, files anywhere).
// The folder need not exist: a removable drive may be absent for a while.
bool isUsableLibraryFolder(const juce::String& storedPath);
} // namespace LibraryPaths
