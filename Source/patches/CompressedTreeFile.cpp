#include "patches/CompressedTreeFile.h"

#include "patches/AtomicFileWriter.h"
#include "patches/BinaryValueTreeReader.h"
#include "patches/FileAccess.h"
#include "patches/LibraryCacheWriter.h"

namespace
{
juce::uint32 adler32(const juce::uint8* data, size_t numBytes)
{
    constexpr juce::uint32 modulus = 65521;
    juce::uint32 a = 1, b = 0;
    while (numBytes > 0)
    {
        // 5552 bytes is the longest run whose sums cannot overflow 32 bits before reduction.
        const auto run = juce::jmin<size_t>(numBytes, 5552);
        for (size_t i = 0; i < run; ++i)
        {
            a += data[i];
            b += a;
        }
        a %= modulus;
        b %= modulus;
        data += run;
        numBytes -= run;
    }
    return (b << 16) | a;
}

// RFC 1950 header: deflate method, a window of at most 32 KB, a valid check value and no preset
// dictionary (which our writer never uses and a reader could not supply).
bool hasZlibHeader(const juce::uint8* data)
{
    const auto cmf = data[0];
    const auto flg = data[1];
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
}
} // namespace

namespace CompressedTree
{
size_t maxInflatedBytesFor(size_t compressedBytes)
{
    constexpr size_t floor = 1u << 20;
    constexpr size_t ratio = 16;
    if (compressedBytes >= (maxInflatedBytes - floor) / ratio)
        return maxInflatedBytes;
    return floor + ratio * compressedBytes;
}

juce::MemoryBlock compress(const juce::ValueTree& tree)
{
    const auto deflate = [&tree](int level)
    {
        juce::MemoryOutputStream compressed;
        {
            // Window bits 0 (meaning 15) give a zlib stream, not a gzip one.
            juce::GZIPCompressorOutputStream zipper(compressed, level);
            tree.writeToStream(zipper);
            zipper.flush();
        }
        return compressed.getMemoryBlock();
    };

    auto data = deflate(-1);

    juce::MemoryOutputStream binary;
    tree.writeToStream(binary);
    size_t numNodes = 0, numValues = 0;
    BinaryValueTreeReader::countItems(tree, numNodes, numValues);
    if (binary.getDataSize() > maxInflatedBytesFor(data.getSize()) ||
        !BinaryValueTreeReader::Limits::admits(data.getSize(), numNodes, numValues))
        data = deflate(0); // stored blocks: never smaller than the tree's own bytes

    return data;
}

bool inflate(const void* data, size_t numBytes, juce::MemoryBlock& out, size_t maxBytes)
{
    out.reset();
    const auto* bytes = static_cast<const juce::uint8*>(data);

    // Two header bytes, at least two bytes of deflate data and the four-byte checksum.
    if (bytes == nullptr || numBytes < 8 || numBytes > maxCompressedBytes || !hasZlibHeader(bytes))
        return false;

    juce::MemoryInputStream source(data, numBytes, false);
    juce::GZIPDecompressorInputStream unzipper(source);

    juce::MemoryOutputStream inflated;
    juce::HeapBlock<char> buffer(32768);
    for (;;)
    {
        const auto numRead = unzipper.read(buffer.get(), 32768);
        if (numRead <= 0)
            break;
        if (inflated.getDataSize() + static_cast<size_t>(numRead) > maxBytes)
            return false;
        inflated.write(buffer.get(), static_cast<size_t>(numRead));
    }

    // The decompressor stops quietly on damaged or truncated data, so the stream's own checksum (the
    // last four bytes, most significant first) decides whether everything arrived intact. Bytes after
    // the stream also make this fail.
    const auto* trailer = bytes + numBytes - 4;
    const auto stored = (static_cast<juce::uint32>(trailer[0]) << 24) |
                        (static_cast<juce::uint32>(trailer[1]) << 16) |
                        (static_cast<juce::uint32>(trailer[2]) << 8) | static_cast<juce::uint32>(trailer[3]);
    if (adler32(static_cast<const juce::uint8*>(inflated.getData()), inflated.getDataSize()) != stored)
        return false;

    out = inflated.getMemoryBlock();
    return true;
}

juce::ValueTree readFromCompressedData(const void* data, size_t numBytes)
{
    juce::MemoryBlock inflated;
    if (!inflate(data, numBytes, inflated, maxInflatedBytesFor(numBytes)))
        return {};
    return BinaryValueTreeReader::read(inflated.getData(), inflated.getSize(),
                                       BinaryValueTreeReader::Limits::forSourceSize(numBytes));
}
} // namespace CompressedTree

juce::ValueTree loadValueTreeFromCompressedFile(juce::File file)
{
    // A write of this process still on its way would make the file read older than what was written.
    LibraryCacheWriter::waitForWritesTo(file);
    juce::MemoryBlock compressed;
    if (!FileAccess::readWholeFile(file, CompressedTree::maxCompressedBytes, compressed))
        return {};
    return CompressedTree::readFromCompressedData(compressed.getData(), compressed.getSize());
}

bool saveValueTreeToCompressedFile(juce::ValueTree tree, juce::File file)
{
    return writeValueTreeToCompressedFile(tree, file).wasOk();
}

juce::Result writeValueTreeToCompressedFile(const juce::ValueTree& tree, const juce::File& file)
{
    return AtomicFileWriter::writeFile(file, CompressedTree::compress(tree));
}
