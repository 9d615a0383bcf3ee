#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string_view>
#include <unordered_map>

// Reads the framework's binary ValueTree form (as ValueTree::writeToStream writes it) from data that may
// be damaged or hostile. Unlike ValueTree::readFromStream it never trusts a stored count: every count is
// checked against the bytes actually present before anything is allocated, nesting is bounded, text must
// be valid UTF-8, and truncated data or trailing bytes give an invalid tree instead of a partial one.
// Every tree and value read is counted against limits before it is built, so a few bytes that claim
// millions of tiny items cannot cost minutes and gigabytes, and nothing it does grows with the square
// of a count.
class BinaryValueTreeReader
{
public:
    // Deeper trees than this are treated as damaged; the files we read are a handful of levels deep.
    static constexpr int maxTreeDepth = 64;
    // Nesting limit of array values inside a property.
    static constexpr int maxArrayDepth = 16;
    // Far more than any tree of ours holds in one node (a library entry has a few dozen), and it keeps
    // the framework's linear property lookup cheap.
    static constexpr int maxPropertiesPerNode = 1024;
    // Different type and property names in one tree. Each new name enters the framework's global pool of
    // identifiers for the rest of the process, so a file must not bring an unbounded number of them.
    static constexpr size_t maxDistinctNames = 8192;

    // How much one read may build. The counts grow with the size of the data the tree came from (for a
    // compressed file, the file's own size) up to fixed ceilings.
    struct Limits
    {
        size_t maxNodes;
        // Properties and array elements of all nodes together.
        size_t maxValues;

        // The limits for a tree that came from sourceBytes bytes.
        static Limits forSourceSize(size_t sourceBytes);
        // Whether a tree of that many nodes and values is within the limits for sourceBytes.
        static bool admits(size_t sourceBytes, size_t numNodes, size_t numValues);
    };

    // The tree stored in the data, or an invalid tree when the data is not exactly one well-formed tree
    // within the limits (by default those for the data's own size).
    static juce::ValueTree read(const void* data, size_t numBytes);
    static juce::ValueTree read(const void* data, size_t numBytes, const Limits& limits);

    // The nodes and values (properties and array elements) of a tree, as the limits count them.
    static void countItems(const juce::ValueTree& tree, size_t& numNodes, size_t& numValues);

private:
    struct Budget
    {
        Limits limits;
        size_t nodes = 0;
        size_t values = 0;
        // The names met so far, by their bytes in the data, each with its identifier.
        std::unordered_map<std::string_view, juce::Identifier> names;
    };

    BinaryValueTreeReader(const juce::uint8* data, size_t numBytes, Budget& sharedBudget)
        : bytes(data)
        , size(numBytes)
        , budget(sharedBudget)
    {
    }

    bool takeValues(size_t count);
    bool readName(juce::Identifier& result);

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
    Budget& budget;
};
