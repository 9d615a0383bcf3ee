#pragma once

#include <juce_core/juce_core.h>

// The files and folders the instrument reads and writes. Each lies below one of the system folders of
// platform/PlatformFolders.h; when that folder cannot be determined the result is an empty juce::File,
// never a path at the filesystem root, and callers then neither read nor write.

// The settings file: "props" with the "user" settings, the patch library's state and the MIDI mappings.
juce::File getPropsFile();

// The patch library's cache.
juce::File getLibraryCacheFile();

// The factory patches, shared by all users.
juce::File getFactoryPatchesDirectory();

// The user's own patches.
juce::File getUserPatchesDirectory();

// The patch that a new instance starts with.
juce::File getDefaultPatchFile();
