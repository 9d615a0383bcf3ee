#include "patches/BinaryValueTreeReader.h"

#include <cstring>
#include <functional>

namespace
{
// Type markers of juce::var's stream form.
enum ValueMarker : juce::uint8
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8,
    markerUndefined = 9
};

// Smallest encodings, used to reject counts that the remaining bytes cannot possibly hold:
// a property is a one-character name, its terminator and an empty value; a child is a one-character
// type, its terminator and two zero counts; an array element is an empty value.
constexpr size_t minPropertyBytes = 3;
constexpr size_t minChildBytes = 4;
constexpr size_t minArrayElementBytes = 1;

// Valid and in its shortest form. The framework writes a string's raw bytes but counts them by
// re-encoding its characters, so an over-long encoding would be written without its terminator and
// corrupt everything after it.
bool readUtf8(const char* text, size_t numBytes, juce::String& result)
{
    if (numBytes > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(numBytes)))
        return false;

    result = juce::String::fromUTF8(text, static_cast<int>(numBytes));
    return result.getNumBytesAsUTF8() == numBytes;
}
} // namespace

BinaryValueTreeReader::Limits BinaryValueTreeReader::Limits::forSourceSize(size_t sourceBytes)
{
    // A node takes at least four bytes and a value at least one, so data that is not compressed always
    // fits its own limits (the writer stores a tree that would not fit them uncompressed); only data
    // that inflates far beyond its size can reach them. The ceilings hold a collection of a thousand
    // patches.
    constexpr size_t nodeCeiling = 2'000'000;
    constexpr size_t valueCeiling = 8'000'000;
    const auto bounded = juce::jmin(sourceBytes, valueCeiling);
    return {juce::jmin(nodeCeiling, 4096 + bounded / 4), juce::jmin(valueCeiling, 16384 + bounded)};
}

bool BinaryValueTreeReader::Limits::admits(size_t sourceBytes, size_t numNodes, size_t numValues)
{
    const auto limits = forSourceSize(sourceBytes);
    return numNodes <= limits.maxNodes && numValues <= limits.maxValues;
}

juce::ValueTree BinaryValueTreeReader::read(const void* data, size_t numBytes)
{
    return read(data, numBytes, Limits::forSourceSize(numBytes));
}

juce::ValueTree BinaryValueTreeReader::read(const void* data, size_t numBytes, const Limits& limits)
{
    if (data == nullptr || numBytes == 0)
        return {};

    Budget budget{limits, 0, 0, {}};
    BinaryValueTreeReader reader(static_cast<const juce::uint8*>(data), numBytes, budget);
    juce::ValueTree tree;
    if (!reader.readTree(tree, 0) || reader.remaining() != 0)
        return {};
    return tree;
}

void BinaryValueTreeReader::countItems(const juce::ValueTree& tree, size_t& numNodes, size_t& numValues)
{
    std::function<size_t(const juce::var&)> arrayElements = [&](const juce::var& value) -> size_t
    {
        const auto* array = value.getArray();
        if (array == nullptr)
            return 0;
        size_t count = static_cast<size_t>(array->size());
        for (const auto& element : *array)
            count += arrayElements(element);
        return count;
    };

    ++numNodes;
    numValues += static_cast<size_t>(tree.getNumProperties());
    for (int i = 0; i < tree.getNumProperties(); ++i)
        numValues += arrayElements(tree[tree.getPropertyName(i)]);
    for (const auto& child : tree)
        countItems(child, numNodes, numValues);
}

bool BinaryValueTreeReader::takeValues(size_t count)
{
    if (count > budget.limits.maxValues - budget.values)
        return false;
    budget.values += count;
    return true;
}

bool BinaryValueTreeReader::readName(juce::Identifier& result)
{
    const auto* start = reinterpret_cast<const char*>(bytes + position);
    const auto* terminator = static_cast<const char*>(std::memchr(start, 0, remaining()));
    if (terminator == nullptr)
        return false;

    // A name met before in this read was checked then and keeps its identifier: making one takes the
    // process's pool of identifiers under a lock that every other thread making one (parsing a patch, say)
    // then waits for, and a library's read meets the same few names thousands of times.
    const std::string_view name(start, static_cast<size_t>(terminator - start));
    if (const auto known = budget.names.find(name); known != budget.names.end())
    {
        position += name.size() + 1;
        result = known->second;
        return true;
    }

    // Counted by their bytes, before the name becomes an identifier.
    juce::String text;
    if (!readText(text) || text.isEmpty() || budget.names.size() >= maxDistinctNames)
        return false;
    result = juce::Identifier(text);
    budget.names.emplace(name, result);
    return true;
}

bool BinaryValueTreeReader::readByte(juce::uint8& result)
{
    if (remaining() < 1)
        return false;
    result = bytes[position++];
    return true;
}

bool BinaryValueTreeReader::readCompressedInt(int& result)
{
    juce::uint8 sizeByte = 0;
    if (!readByte(sizeByte))
        return false;

    const int numBytes = sizeByte & 0x7f;
    if (numBytes > 4)
        return false;

    juce::uint64 magnitude = 0;
    if (!readLittleEndian(magnitude, numBytes))
        return false;

    // The writer stores the magnitude of an int; anything larger is damage.
    if (magnitude > static_cast<juce::uint64>(std::numeric_limits<int>::max()))
        return false;

    result = (sizeByte & 0x80) != 0 ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    return true;
}

bool BinaryValueTreeReader::readLittleEndian(juce::uint64& result, int numBytes)
{
    if (remaining() < static_cast<size_t>(numBytes))
        return false;

    result = 0;
    for (int i = 0; i < numBytes; ++i)
        result |= static_cast<juce::uint64>(bytes[position + static_cast<size_t>(i)]) << (8 * i);
    position += static_cast<size_t>(numBytes);
    return true;
}

bool BinaryValueTreeReader::readText(juce::String& result)
{
    const auto* start = reinterpret_cast<const char*>(bytes + position);
    const auto* terminator = static_cast<const char*>(std::memchr(start, 0, remaining()));
    if (terminator == nullptr)
        return false;

    const auto length = static_cast<size_t>(terminator - start);
    if (!readUtf8(start, length, result))
        return false;

    position += length + 1;
    return true;
}

bool BinaryValueTreeReader::readValue(juce::var& result, int arrayDepth)
{
    int numBytes = 0;
    if (!readCompressedInt(numBytes) || numBytes < 0)
        return false;

    if (numBytes == 0)
    {
        result = juce::var();
        return true;
    }

    if (static_cast<size_t>(numBytes) > remaining())
        return false;

    juce::uint8 marker = 0;
    readByte(marker);
    const auto payloadSize = static_cast<size_t>(numBytes - 1);
    juce::uint64 raw = 0;

    switch (marker)
    {
    case markerInt:
        if (payloadSize != 4 || !readLittleEndian(raw, 4))
            return false;
        result = static_cast<int>(static_cast<juce::uint32>(raw));
        return true;

    case markerInt64:
        if (payloadSize != 8 || !readLittleEndian(raw, 8))
            return false;
        result = static_cast<juce::int64>(raw);
        return true;

    case markerDouble:
    {
        if (payloadSize != 8 || !readLittleEndian(raw, 8))
            return false;
        double value = 0.0;
        std::memcpy(&value, &raw, sizeof(value));
        result = value;
        return true;
    }

    case markerBoolTrue:
    case markerBoolFalse:
        if (payloadSize != 0)
            return false;
        result = (marker == markerBoolTrue);
        return true;

    case markerString:
    {
        // The text is stored with its terminator; the value ends at the first terminator in the field.
        const auto* start = reinterpret_cast<const char*>(bytes + position);
        const auto* terminator = static_cast<const char*>(std::memchr(start, 0, payloadSize));
        const auto length = terminator != nullptr ? static_cast<size_t>(terminator - start) : payloadSize;
        juce::String text;
        if (!readUtf8(start, length, text))
            return false;
        result = text;
        position += payloadSize;
        return true;
    }

    case markerBinary:
        result = juce::MemoryBlock(bytes + position, payloadSize);
        position += payloadSize;
        return true;

    case markerArray:
        return readArrayPayload(result, payloadSize, arrayDepth);

    case markerUndefined:
    default:
        // The framework reads unknown kinds, and "undefined", as an empty value and skips their bytes.
        position += payloadSize;
        result = juce::var();
        return true;
    }
}

bool BinaryValueTreeReader::readArrayPayload(juce::var& result, size_t payloadSize, int arrayDepth)
{
    if (arrayDepth >= maxArrayDepth)
        return false;

    // The elements must fill the array's own byte count exactly.
    BinaryValueTreeReader inner(bytes + position, payloadSize, budget);
    int count = 0;
    if (!inner.readCompressedInt(count) || count < 0 ||
        static_cast<size_t>(count) > inner.remaining() / minArrayElementBytes ||
        !takeValues(static_cast<size_t>(count)))
        return false;

    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated(count);
    for (int i = 0; i < count; ++i)
    {
        juce::var element;
        if (!inner.readValue(element, arrayDepth + 1))
            return false;
        elements.add(std::move(element));
    }

    if (inner.remaining() != 0)
        return false;

    position += payloadSize;
    result = std::move(elements);
    return true;
}

bool BinaryValueTreeReader::readTree(juce::ValueTree& result, int depth)
{
    juce::Identifier type;
    if (!readName(type) || budget.nodes >= budget.limits.maxNodes)
        return false;
    ++budget.nodes;

    juce::ValueTree tree{type};

    int numProperties = 0;
    if (!readCompressedInt(numProperties) || numProperties < 0 || numProperties > maxPropertiesPerNode ||
        static_cast<size_t>(numProperties) > remaining() / minPropertyBytes ||
        !takeValues(static_cast<size_t>(numProperties)))
        return false;

    for (int i = 0; i < numProperties; ++i)
    {
        juce::Identifier id;
        juce::var value;
        if (!readName(id) || !readValue(value, 0))
            return false;

        // The framework never writes a name twice in one tree. Refused before it is set: setting it again
        // would compare the two values, and the framework compares two empty binary blocks through a null
        // pointer.
        if (tree.hasProperty(id))
            return false;
        tree.setProperty(id, value, nullptr);
    }

    int numChildren = 0;
    if (!readCompressedInt(numChildren) || numChildren < 0 ||
        static_cast<size_t>(numChildren) > remaining() / minChildBytes ||
        static_cast<size_t>(numChildren) > budget.limits.maxNodes - budget.nodes)
        return false;

    if (numChildren > 0 && depth + 1 >= maxTreeDepth)
        return false;

    for (int i = 0; i < numChildren; ++i)
    {
        juce::ValueTree child;
        if (!readTree(child, depth + 1))
            return false;
        tree.appendChild(child, nullptr);
    }

    result = tree;
    return true;
}
