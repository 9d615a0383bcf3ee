// libFuzzer target: the reader of compressed tree files (settings file, library cache, collection
// files) fed arbitrary file contents. It must never crash, hang or allocate without bound, and whatever
// it accepts must survive being written and read again unchanged.

#include "patches/BinaryValueTreeReader.h"
#include "patches/CompressedTreeFile.h"

#include <cstdint>
#include <cstdlib>

namespace
{
juce::MemoryBlock binaryFormOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tree = CompressedTree::readFromCompressedData(data, size);
    if (!tree.isValid())
        return 0;

    // Compare binary forms rather than trees: a stored NaN is never equal to itself.
    const auto rewritten = CompressedTree::compress(tree);
    const auto reread = CompressedTree::readFromCompressedData(rewritten.getData(), rewritten.getSize());
    if (!reread.isValid() || binaryFormOf(reread) != binaryFormOf(tree))
        std::abort();
    return 0;
}
