#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The settings file, the library cache and the browser's collection files all hold one ValueTree in the
// framework's binary form inside a zlib stream (window bits 15, default level), with nothing before or
// after it. Every reader and writer of those files goes through these functions.

// The tree stored in the file, or an invalid tree when the file is missing, is a folder, cannot be read,
// or holds anything but one complete, undamaged compressed tree.
juce::ValueTree loadValueTreeFromCompressedFile(juce::File file);

// Writes the tree to the file, creating missing parent folders. The new content replaces the old one only
// once it is completely written; answers false (and leaves any old file as it was) when that fails.
bool saveValueTreeToCompressedFile(juce::ValueTree tree, juce::File file);
// The same, answering why a write failed (the file and the system's reason).
juce::Result writeValueTreeToCompressedFile(const juce::ValueTree& tree, const juce::File& file);

namespace CompressedTree
{
// Limits on what a reader accepts, so that a damaged or hostile file cannot force a huge allocation.
constexpr size_t maxCompressedBytes = 64u * 1024u * 1024u;
constexpr size_t maxInflatedBytes = 256u * 1024u * 1024u;

// How far a file of that size may inflate: a megabyte, plus 16 times its size, up to maxInflatedBytes.
// Our trees compress by a factor of five to ten; a deflate stream can claim a thousand.
size_t maxInflatedBytesFor(size_t compressedBytes);

// The file's bytes: the zlib stream of the tree. A tree that compresses so well that a reader would
// take it for a decompression bomb (see maxInflatedBytesFor and BinaryValueTreeReader::Limits) is
// stored without compression instead, still as a zlib stream, so everything written reads back.
juce::MemoryBlock compress(const juce::ValueTree& tree);

// Inflates one complete zlib stream into out. False when the header is not a zlib header, the data is
// damaged or truncated, its checksum does not match, bytes follow the stream, or the result would
// exceed maxBytes.
bool inflate(const void* data, size_t numBytes, juce::MemoryBlock& out, size_t maxBytes = maxInflatedBytes);

// The tree held by a compressed file's bytes, or an invalid tree. The limits on inflation and on the
// tree's size follow from numBytes.
juce::ValueTree readFromCompressedData(const void* data, size_t numBytes);
} // namespace CompressedTree
