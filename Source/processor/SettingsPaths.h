#pragma once

#include "patches/LibraryFolders.h"

#include <juce_core/juce_core.h>

// The files the processor reads and writes besides the patch library's own (the settings file and the
// patch folders, patches/LibraryFolders.h). Like those, each lies below one of the system folders of
// platform/PlatformFolders.h; when that folder cannot be determined the result is an empty juce::File,
// never a path at the filesystem root, and callers then neither read nor write.

// The patch library's cache.
juce::File getLibraryCacheFile();

// The patch that a new instance starts with.
juce::File getDefaultPatchFile();
