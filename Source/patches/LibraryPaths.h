#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Which files belong to the patch library, and whether a path read back from a file may be trusted.
namespace LibraryPaths
{
// The files a library scan looks at: patch files and the previous generation's banks and presets.
inline const juce::String scanWildcard{"*.xml;*.aupreset;*.pbk;*.mmm"};
inline const juce::String scannedExtensions{".xml;.aupreset;.pbk;.mmm"};

// Whether the file's name ends in one of the scanned extensions (any case), judged on its bytes, so that
// a name that is not valid UTF-8 counts too.
bool hasScannedExtension(const juce::File& file);

// Whether file lies somewhere below one of the folders.
bool isInsideAnyFolder(const juce::File& file, const juce::Array<juce::File>& folders);

// Whether a path read back from the library cache may be used to load or delete a patch: a full path in
// its canonical form, naming an existing plain, non-hidden file with one of the scanned extensions, and,
// when the library folders are known (non-null), lying below one of them.
bool isUsablePatchPath(const juce::String& storedPath, const juce::Array<juce::File>* libraryFolders);

// A path whose bytes are not UTF-8 (a file name in a legacy encoding) is kept byte for byte in memory,
// but the framework re-encodes text when it stores it. The library cache therefore stores such a path's
// bytes beside it, as a binary property under this name, and takes the path from them when it loads.
inline const juce::Identifier pathBytes{"pathBytes"};

// Adds pathBytes to an entry whose "path" is not UTF-8; other entries are left alone.
void keepPathBytes(juce::ValueTree& entry);

// Takes the entry's "path" back from its pathBytes, when it has them, and removes them.
void restorePathFromBytes(juce::ValueTree& entry);

// Whether a folder path read back from the settings file may be scanned as a library folder: a full path
// in its canonical form that is not an existing file, not the filesystem root and not the user's home
// folder or a folder holding it (scanning those would index, and later offer to delete, files anywhere).
// The folder need not exist: a removable drive may be absent for a while.
bool isUsableLibraryFolder(const juce::String& storedPath);
} // namespace LibraryPaths
