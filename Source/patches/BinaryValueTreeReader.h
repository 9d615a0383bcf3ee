#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Reads the framework's binary ValueTree form (as ValueTree::writeToStream writes it) from data that may
// be damaged or hostile. Unlike ValueTree::readFromStream it never trusts a stored count: every count is
// checked against the bytes actually present before anything is allocated, nesting is bounded, text must
// be valid UTF-8, and truncated data or trailing bytes give an invalid tree instead of a partial one.
class BinaryValueTreeReader
{
public:
    // Deeper trees than this are treated as damaged; the files we read are a handful of levels deep.
    static constexpr int maxTreeDepth = 64;
    // Nesting limit of array values inside a property.
    static constexpr int maxArrayDepth = 16;

    // The tree stored in the data, or an invalid tree when the data is not exactly one well-formed tree.
    static juce::ValueTree read(const void* data, size_t numBytes);

private:
    BinaryValueTreeReader(const juce::uint8* data, size_t numBytes)
        : bytes(data)
        , size(numBytes)
    {
    }

    size_t remaining() const { return size - position; }
    bool readByte(juce::uint8& result);
    bool readCompressedInt(int& result);
    bool readLittleEndian(juce::uint64& result, int numBytes);
    bool readText(juce::String& result);
    bool readValue(juce::var& result, int arrayDepth);
    bool readArrayPayload(juce::var& result, size_t payloadSize, int arrayDepth);
    bool readTree(juce::ValueTree& result, int depth);

    const juce::uint8* bytes;
    size_t size;
    size_t position = 0;
};
