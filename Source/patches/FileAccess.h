#pragma once

#include <juce_core/juce_core.h>

// Careful reading of files that anything may have put in the instrument's folders.
namespace FileAccess
{
// True only for an existing plain file (following symbolic links): not a folder, pipe, socket or device,
// whose reading could block or never end.
bool isRegularFile(const juce::File& file);

// Reads a whole regular file into out. False when it is not a regular file, cannot be read completely,
// or is larger than maxBytes (nothing larger is read at all).
bool readWholeFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& out);
} // namespace FileAccess
