// libFuzzer target: the guarded reader of the framework's binary ValueTree form, fed the inflated
// content of a damaged or hostile file directly (reaching it through zlib would waste most inputs).
// It must never crash, hang or allocate without bound; what it accepts must be exactly what the
// framework would write for the tree it returns.

#include "patches/BinaryValueTreeReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tree = BinaryValueTreeReader::read(data, size);
    if (!tree.isValid())
        return 0;

    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    const auto reread = BinaryValueTreeReader::read(out.getData(), out.getDataSize());

    juce::MemoryOutputStream again;
    reread.writeToStream(again);
    if (!reread.isValid() || again.getMemoryBlock() != out.getMemoryBlock())
        std::abort();
    return 0;
}
