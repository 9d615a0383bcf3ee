#pragma once

// Files of the instrument's previous generation, made with the project's own program-image code from
// the formats they follow: program images, chunks of tagged sections and ".aupreset" property lists
// carrying one image in base64. Shared by the tests and the seed writer of the fuzz targets.

#include "patches/BankConverter.h"
#include "patches/LegacyParameterMap.h"
#include "patches/ProgramSlot.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace legacytest
{
using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian(Bytes& out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One section of a chunk: its tag, its data and the size its header claims (the data's size unless
// given).
struct Section
{
    std::string tag;
    Bytes data = {};
    std::optional<std::int32_t> claimedSize = std::nullopt;
};

inline Bytes chunkOf(const std::vector<Section>& sections)
{
    Bytes chunk;
    for (const auto& section : sections)
    {
        for (size_t i = 0; i < 4; ++i)
            chunk.push_back(static_cast<std::uint8_t>(i < section.tag.size() ? section.tag[i] : ' '));
        appendBigEndian(chunk, section.claimedSize.value_or(static_cast<std::int32_t>(section.data.size())));
        chunk.insert(chunk.end(), section.data.begin(), section.data.end());
    }
    return chunk;
}

inline Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The sections a program of the previous generation carries: its identification first.
inline std::vector<Section> ownSections()
{
    return {{"PIID", bytesOf("KWXE")}, {"MISC", Bytes(8, 0x11)}, {"VERS", bytesOf("0102")}};
}

// The chunk padded with a filler section to exactly totalSize bytes, so a program image comes out at the
// size of a bank program.
inline Bytes paddedChunk(std::vector<Section> sections, size_t totalSize)
{
    auto chunk = chunkOf(sections);
    if (chunk.size() + 8 <= totalSize)
    {
        const auto filler = chunkOf({{"FILL", Bytes(totalSize - chunk.size() - 8, 0)}});
        chunk.insert(chunk.end(), filler.begin(), filler.end());
    }
    chunk.resize(totalSize, 0);
    return chunk;
}

// A deterministic normalised value for each stored position.
inline float fixtureValue(int position, int seed = 0)
{
    return static_cast<float>((position * 37 + seed * 11) % 101) / 100.0f;
}

constexpr int storedValues = LegacyParameterMap::size;
// 76 + 4 * 697 + chunk = 11364
constexpr size_t bankChunkSize = BankConverter::programImageSize - 76 - 4 * storedValues;

inline qelt::ProgramSlot makeProgram(const std::string& name, int seed = 0,
                                     std::vector<Section> sections = ownSections())
{
    qelt::ProgramSlot program;
    program.setId(seed);
    program.setName(name);
    program.setParameterCount(storedValues);
    for (int i = 0; i < storedValues; ++i)
        program.setParameter(i, fixtureValue(i, seed));
    const auto chunk = paddedChunk(std::move(sections), bankChunkSize);
    program.setChunkSize(static_cast<int>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), program.getChunkData().begin());
    return program;
}

// The program's serialised image; empty when it cannot be serialised.
inline Bytes serialisedImage(const qelt::ProgramSlot& program)
{
    Bytes image(program.getSerializedSize());
    if (program.serialize(image.data(), image.size()) != qelt::ProgramSlot::ok)
        return {};
    return image;
}

// How a property list lays out its base64 text.
struct PresetLayout
{
    juce::String lineEnd = "\n";
    juce::String indent = "\t";
    int lineLength = 68;
    juce::String firstKey = "Object Chunk";
};

inline juce::String presetText(const Bytes& image, const PresetLayout& layout = {})
{
    const auto base64 = juce::Base64::toBase64(image.data(), image.size());
    juce::String wrapped;
    for (int i = 0; i < base64.length(); i += layout.lineLength)
        wrapped << layout.indent << base64.substring(i, i + layout.lineLength) << layout.lineEnd;

    const auto& nl = layout.lineEnd;
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << nl
         << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         << nl << "<plist version=\"1.0\">" << nl << "<dict>" << nl << "\t<key>" << layout.firstKey
         << "</key>" << nl << "\t<data>" << nl << wrapped << "\t</data>" << nl << "\t<key>manufacturer</key>"
         << nl << "\t<integer>1413830763</integer>" << nl << "\t<key>name</key>" << nl
         << "\t<string>Inner Name</string>" << nl << "</dict>" << nl << "</plist>" << nl;
    return text;
}

} // namespace legacytest
