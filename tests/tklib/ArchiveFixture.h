#pragma once

#include "TestHelpers.h"
#include "tklib/tklCPTPacker.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test
{
// Archive bytes laid out field by field from the container's tables, independent of the packer: page 0
// with the flag and seed, the header at 4096, "INFO", "IDX!" and the entry records, little-endian.
struct FixtureRecord
{
    uint16_t type = 0; // 1 = directory
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t id = 0;
    uint32_t parentId = 0;
};

struct FixtureLayout
{
    uint8_t flag = 0;
    uint32_t seed = 0;
    uint32_t magic = 0xF00B03FF;
    uint16_t major = 4;
    uint16_t minor = 0;
    std::string infoTag = "INFO";
    std::string info;
    uint32_t reservedWord = 0x12345678;
    std::string indexTag = "IDX!";
    uint32_t skippedWord = 0;
    std::vector<FixtureRecord> records;
    // Written as is: a count other than records.size() makes a damaged index.
    int64_t count = -1;
};

class ArchiveBytes
{
public:
    std::vector<uint8_t> bytes;

    void putU8(size_t at, uint8_t v) { grow(at + 1)[at] = v; }
    void putU16(size_t at, uint16_t v)
    {
        putU8(at, static_cast<uint8_t>(v));
        putU8(at + 1, static_cast<uint8_t>(v >> 8));
    }
    void putU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            putU8(at + static_cast<size_t>(i), static_cast<uint8_t>(v >> (8 * i)));
    }
    void putText(size_t at, const std::string& text)
    {
        for (size_t i = 0; i < text.size(); ++i)
            putU8(at + i, static_cast<uint8_t>(text[i]));
    }
    std::vector<uint8_t>& grow(size_t size)
    {
        if (bytes.size() < size)
            bytes.resize(size, 0);
        return bytes;
    }

    // Lays out page 0 and the index; returns the offset just past the last record.
    size_t layOut(const FixtureLayout& layout)
    {
        grow(4096);
        putU8(0, layout.flag);
        putU32(1, layout.seed);
        putU32(4096, layout.magic);
        putU16(4100, layout.major);
        putU16(4102, layout.minor);
        putU32(4104, layout.reservedWord);
        putText(4108, layout.infoTag);
        putU32(4112, static_cast<uint32_t>(layout.info.size()));
        putText(4116, layout.info);
        auto at = 4116 + layout.info.size();
        putText(at, layout.indexTag);
        putU32(at + 4, layout.skippedWord);
        putU32(at + 8, static_cast<uint32_t>(
                           layout.count >= 0 ? layout.count : static_cast<int64_t>(layout.records.size())));
        at += 12;
        for (const auto& r : layout.records)
        {
            putU16(at, r.type);
            putU32(at + 2, static_cast<uint32_t>(r.name.size()));
            putText(at + 6, r.name);
            at += 6 + r.name.size();
            putU32(at, r.offset);
            putU32(at + 4, r.size);
            putU32(at + 8, r.id);
            putU32(at + 12, r.parentId);
            at += 16;
        }
        return at;
    }

    void writeTo(const juce::File& file) const { file.replaceWithData(bytes.data(), bytes.size()); }
};

inline juce::MemoryBlock blockOf(const std::string& text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

// MemoryBlock's own comparison hands an empty block's null pointer to memcmp.
inline bool sameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() &&
           (a.isEmpty() || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

// Deterministic bytes of any length.
inline juce::MemoryBlock patternBytes(size_t size, uint32_t salt = 1)
{
    juce::MemoryBlock block(size);
    auto state = salt * 2654435761u;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        block[i] = static_cast<char>(state >> 24);
    }
    return block;
}

// Packs name -> contents into an archive file and returns it.
inline juce::File packArchive(const juce::File& file,
                              const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries,
                              const tkl::CPTPacker::Options& options = {})
{
    tkl::CPTPacker packer;
    for (const auto& [name, data] : entries)
        if (packer.addFile(name, data).failed())
            return {};
    return packer.writeToFile(file, options).wasOk() ? file : juce::File();
}
} // namespace test
