#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Replaces a file's content so that a reader never sees a half-written file: the data goes to a hidden
// temporary file in the same folder, every byte of it is checked to have been written and synced to disk,
// and only then is it renamed over the target. If any step fails (a full disk, a folder that refuses
// writes) the target keeps its old content (or stays absent), the temporary file is removed and the call
// answers why.
//
// The temporary file's name is short and fixed in length, so any name the folder holds can be written; it
// is held locked while it is written, so that a writer killed half-way leaves a file that
// removeAbandonedTemporaries recognises as no one's.
namespace AtomicFileWriter
{
// Missing parent folders are created. A target that is a folder, or an empty path, is refused. A failure
// names the file and the system's reason ("No space left on device").
juce::Result writeFile(const juce::File& target, const void* data, size_t numBytes);

inline juce::Result writeFile(const juce::File& target, const juce::MemoryBlock& data)
{
    return writeFile(target, data.getData(), data.getSize());
}

// writeFile, answering only whether it worked.
bool replaceFileContent(const juce::File& target, const void* data, size_t numBytes);

inline bool replaceFileContent(const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileContent(target, data.getData(), data.getSize());
}

// Whether a file name is one of this writer's temporary files (of this version or an earlier one).
bool isTemporaryName(const juce::String& fileName);

// Removes the temporary files in a folder (not below it) that no writer is writing: not locked by any
// process, and last changed at least minimumAgeMilliseconds ago (so that a file a writer has created but
// not yet locked is left alone). Answers how many were removed.
int removeAbandonedTemporaries(const juce::File& folder, int minimumAgeMilliseconds = 10000);

// For tests: a fault to inject. When set, it is asked for each write with the target; a non-zero answer is
// taken as the system's error number for the folder refusing the write (EROFS, EACCES, ENOSPC...). Null
// removes it.
void setFaultForTests(std::function<int(const juce::File& target)> fault);
} // namespace AtomicFileWriter
