#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Where the patch library lies on disk. Each path lies below one of the system folders of
// platform/PlatformFolders.h; when that folder cannot be determined the result is an empty juce::File,
// never a path at the filesystem root, so callers neither read nor write.

// The settings file, which also carries the library's own state ("UPB_Props").
juce::File getPropsFile();

// The factory patches, shared by all users.
juce::File getFactoryPatchesDirectory();

// The user's own patches; the default folder for saving.
juce::File getUserPatchesDirectory();

// The factory folder, then the user folder: the library folders of a first start.
juce::Array<juce::File> getDefaultPatchDirectories();

// The library folders stored in a settings file: the default pair when the path is empty or the file
// does not exist; otherwise the "Dir0", "Dir1", ... entries of "UPB_Props" / "GlobalDirectoryList" in
// order, leaving out every entry that is not a usable folder path (see LibraryPaths::isUsableLibraryFolder).
// A settings file that cannot be read, or one without a folder list, gives an empty list.
juce::Array<juce::File> readLibraryDirectoryList(const juce::File& propsFile);

// The same, for a settings file read already: whether it existed, and the tree it held (invalid when it
// did not read).
juce::Array<juce::File> libraryDirectoryListOf(bool settingsFileExists, const juce::ValueTree& settings);
