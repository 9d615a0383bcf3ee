#pragma once

#include <juce_core/juce_core.h>

// Careful reading of files that anything may have put in the instrument's folders.
namespace FileAccess
{
// True only for an existing plain file (following symbolic links): not a folder, pipe, socket or device,
// whose reading could block or never end.
bool isRegularFile(const juce::File& file);

// Why the path names no plain file now, as the system says it ("No such file or directory", "Not a
// directory" for a folder that went, "Permission denied"); empty when it does.
juce::String whyNotAFile(const juce::File& file);

// True when both name one existing file or folder, whatever paths lead there (links, a folder reached
// twice, a name that differs only in case on a system that ignores case).
bool isSameFile(const juce::File& a, const juce::File& b);

// Reads a whole regular file into out. False when it is not a regular file, cannot be read completely,
// or is larger than maxBytes (nothing larger is read at all).
bool readWholeFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& out);
} // namespace FileAccess
