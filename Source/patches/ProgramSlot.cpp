/*
 * Converts between a big-endian byte image and a sound held in memory, and turns the sound's
 * values into a parameter tree. Reading works out where the name, values and chunk start, checks
 * each field before the next offset is built on it, and fills the members only after the last
 * check. Writing lays the members out in the same order but with a name field of fixed width, so
 * an image read with another width comes out with a different size.
 */
#include "patches/ProgramSlot.h"

#include "patches/BigEndianBytes.h"
#include "patches/PatchIdentifiers.h"

#include <cmath>
#include <cstring>

namespace
{
float floatFromBits(std::uint32_t bits) noexcept
{
    // The bits are copied because reading them through a cast pointer would break the aliasing
    // rules; 0x3F800000 gives 1.0f.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::uint32_t bitsOfFloat(float value) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

double normalisedOrZero(float value) noexcept
{
    // NaN has to be caught first: jlimit works by comparisons, which are false for NaN, so it
    // would pass through unchanged.
    if (std::isnan(value))
        return 0.0;
    return static_cast<double>(juce::jlimit(0.0f, 1.0f, value));
}
} // namespace

namespace qelt
{
ProgramSlot::ProgramSlot()
{
    setName("Default");
}

int ProgramSlot::deserialize(const void* data, size_t size)
{
    if (data == nullptr || size < headerSize)
        return bufferTooSmall;

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const auto newId = bigEndian::readI32(bytes);
    const int nameLength = bigEndian::readI16(bytes + 4);
    const int count = bigEndian::readI16(bytes + 6);
    const auto chunkSize = bigEndian::readI32(bytes + 8);

    // Sizes are widened to size_t only once known to be non-negative; with a 16-bit count and a 31-bit
    // chunk size no sum below can overflow.
    if (nameLength < 0 || headerSize + static_cast<size_t>(nameLength) > size)
        return badNameField;
    const size_t valuesStart = headerSize + static_cast<size_t>(nameLength);

    if (count < 0 || valuesStart + 4 * static_cast<size_t>(count) > size)
        return badParameterCount;
    // With a 64-byte name field and 10 values, the values start at 76 and the chunk at 116.
    const size_t chunkStart = valuesStart + 4 * static_cast<size_t>(count);

    if (chunkSize < 0 || chunkStart + static_cast<size_t>(chunkSize) > size)
        return badChunkSize;

    // The name lies within its field; a field shorter than 64 bytes gives a shorter name.
    const auto nameBytes = static_cast<size_t>(juce::jmin(nameLength, nameFieldLength));
    const auto* nameStart = reinterpret_cast<const char*>(bytes + headerSize);
    // Without a zero byte memchr returns null and the name takes all nameBytes; setName then cuts
    // a full 64 to 63.
    const auto* nameEnd = static_cast<const char*>(std::memchr(nameStart, 0, nameBytes));
    const std::string newName(nameStart, nameEnd != nullptr ? nameEnd : nameStart + nameBytes);

    std::vector<float> newParameters(static_cast<size_t>(count));
    for (size_t i = 0; i < newParameters.size(); ++i)
        newParameters[i] = floatFromBits(bigEndian::readU32(bytes + valuesStart + 4 * i));

    // Every refusal has returned by now, so the members may change. Bytes after the chunk are
    // ignored.
    id = newId;
    setName(newName);
    parameters = std::move(newParameters);
    chunk.assign(bytes + chunkStart, bytes + chunkStart + chunkSize);
    return ok;
}

int ProgramSlot::serialize(void* data, size_t size) const
{
    if (data == nullptr || size < getSerializedSize())
        return bufferTooSmall;

    auto* bytes = static_cast<std::uint8_t*>(data);
    bigEndian::writeU32(bytes, static_cast<std::uint32_t>(id));
    bigEndian::writeU16(bytes + 4, static_cast<std::uint16_t>(nameFieldLength));
    // The count fits: deserialize takes it from a signed 16-bit field and setParameterCount limits
    // it to 32767.
    bigEndian::writeU16(bytes + 6, static_cast<std::uint16_t>(parameters.size()));
    bigEndian::writeU32(bytes + 8, static_cast<std::uint32_t>(chunk.size()));

    // The whole name field is written, zero after the name, so no stale buffer bytes end up in a file.
    std::memcpy(bytes + headerSize, name.data(), name.size());

    auto* out = bytes + headerSize + nameFieldLength;
    for (const auto value : parameters)
    {
        bigEndian::writeU32(out, bitsOfFloat(value));
        out += 4;
    }
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!chunk.empty())
        std::memcpy(out, chunk.data(), chunk.size());
    return ok;
}

size_t ProgramSlot::getSerializedSize() const
{
    return getSerializedSize(getParameterCount(), getChunkSize());
}

size_t ProgramSlot::getSerializedSize(int parameterCount, int chunkSize)
{
    // Negative numbers count as 0; 10 values and a 100-byte chunk give 12 + 64 + 40 + 100 = 216.
    return headerSize + static_cast<size_t>(nameFieldLength) +
           4 * static_cast<size_t>(juce::jmax(0, parameterCount)) +
           static_cast<size_t>(juce::jmax(0, chunkSize));
}

juce::ValueTree ProgramSlot::toParameterData(std::map<int, juce::String> legacyMap) const
{
    juce::ValueTree data{PatchIds::parameter_data};
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto found = legacyMap.find(static_cast<int>(i));
        const auto parameterId = found != legacyMap.end() ? found->second : juce::String();
        // A value without a map entry still gets its child, so child i stays value i.
        data.appendChild(juce::ValueTree{PatchIds::PARAM,
                                         {{PatchIds::id, parameterId},
                                          {PatchIds::value, normalisedOrZero(parameters[i])}}},
                         nullptr);
    }
    return data;
}

std::string ProgramSlot::getName() const
{
    return std::string(name.data(), ::strnlen(name.data(), name.size()));
}

void ProgramSlot::setName(const std::string& newName)
{
    // Clearing first keeps the tail of a longer earlier name out of the field, which serialize
    // writes whole.
    name.fill(0);
    const auto length = juce::jmin(newName.size(), name.size());
    for (size_t i = 0; i < length && newName[i] != 0; ++i)
        name[i] = newName[i];
    name.back() = 0;
}

float ProgramSlot::getParameter(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, getParameterCount()) ? parameters[static_cast<size_t>(index)]
                                                                : 0.0f;
}

void ProgramSlot::setParameter(int index, float value) noexcept
{
    if (juce::isPositiveAndBelow(index, getParameterCount()))
        parameters[static_cast<size_t>(index)] = value;
}

void ProgramSlot::setParameterCount(int count)
{
    // Shrinking drops values from the end; growing again brings zeros, not the old values.
    parameters.resize(static_cast<size_t>(juce::jlimit(0, maxParameterCount, count)), 0.0f);
}

void ProgramSlot::setChunkSize(int size)
{
    // The limit comes before the cast, since -1 cast to size_t would ask for an enormous buffer.
    chunk.resize(static_cast<size_t>(juce::jlimit(0, maxChunkSize, size)), 0);
}
} // namespace qelt
