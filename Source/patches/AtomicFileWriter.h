#pragma once

#include <juce_core/juce_core.h>

// Replaces a file's content so that a reader never sees a half-written file: the data goes to a hidden
// temporary file in the same folder, is flushed to disk, and only then renamed over the target. If any
// step fails the target keeps its old content (or stays absent), the temporary file is removed and the
// call answers false.
namespace AtomicFileWriter
{
// Missing parent folders are created. A target that is a folder, or an empty path, is refused.
bool replaceFileContent(const juce::File& target, const void* data, size_t numBytes);

inline bool replaceFileContent(const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileContent(target, data.getData(), data.getSize());
}
} // namespace AtomicFileWriter
