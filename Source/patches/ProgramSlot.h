#pragma once

#include "patches/SerializableInterface.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qelt
{
/**
    One sound of the instrument's previous generation: an id, a name, a list of normalised parameter values
    and an opaque chunk of tagged sections (see PresetChunkPreformated). Its byte image, all numbers
    big-endian, without padding:

        0   i32  id
        4   i16  name field length (written as 64)
        6   i16  parameter count c
        8   i32  chunk size s
        12       name field: text ending with a zero byte
        12 + name field length: c big-endian IEEE singles, then the s chunk bytes

    The image comes from files anybody may have made, so reading checks every field against the buffer:
    nothing is read beyond it, negative counts and sizes are refused, and a refused image leaves the slot
    as it was.
*/
class ProgramSlot : public basic::SerializableInterface
{
public:
    // Results of deserialize and serialize.
    enum Result
    {
        ok = 0,
        bufferTooSmall = -1,    // shorter than the 12-byte header, or (serialize) than the image
        badNameField = -2,      // name field length negative or beyond the buffer
        badParameterCount = -3, // parameter count negative or its values beyond the buffer
        badChunkSize = -4       // chunk size negative or the chunk beyond the buffer
    };

    static constexpr size_t headerSize = 12;
    static constexpr int nameFieldLength = 64;
    // The format stores the count in 16 bits and the chunk size in 32.
    static constexpr int maxParameterCount = 32767;
    static constexpr int maxChunkSize = 0x7fffffff;

    // The name "Default", id 0, no values and an empty chunk.
    ProgramSlot();

    int deserialize(const void* data, size_t size) override;
    int serialize(void* data, size_t size) const override;
    size_t getSerializedSize() const override;

    // The image size for the given numbers: 76 + 4 * parameter count + chunk size.
    static size_t getSerializedSize(int parameterCount, int chunkSize);

    // One "PARAM" child per value in order, its "id" the text the map holds for the value's position (empty
    // when the map has none) and its "value" the stored value as a double. Stored values are meant to be
    // normalised; one outside 0..1 is limited to it and one that is not a number at all becomes 0, so no
    // file can hand a parameter a value it cannot hold.
    juce::ValueTree toParameterData(std::map<int, juce::String> legacyMap) const;

    // The name's bytes up to its terminating zero (at most 63).
    std::string getName() const;
    // Copies up to 64 bytes, stopping after a zero byte, and forces the 64th byte to zero, so a name keeps
    // at most 63 bytes.
    void setName(const std::string& name);

    std::int32_t getId() const noexcept { return id; }
    void setId(std::int32_t newId) noexcept { id = newId; }

    // Out-of-range indexes read 0 and are not written.
    float getParameter(int index) const noexcept;
    void setParameter(int index, float value) noexcept;
    int getParameterCount() const noexcept { return static_cast<int>(parameters.size()); }
    // Resizes the values (new ones 0), limited to 0 .. maxParameterCount.
    void setParameterCount(int count);

    const std::vector<std::uint8_t>& getChunkData() const noexcept { return chunk; }
    std::vector<std::uint8_t>& getChunkData() noexcept { return chunk; }
    int getChunkSize() const noexcept { return static_cast<int>(chunk.size()); }
    // Resizes the chunk (new bytes 0), limited to 0 .. maxChunkSize.
    void setChunkSize(int size);

private:
    std::vector<float> parameters;
    std::vector<std::uint8_t> chunk;
    std::array<char, nameFieldLength> name{};
    std::int32_t id = 0;
};
} // namespace qelt
