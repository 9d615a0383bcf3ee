/*
 * Feeds hand-built chunks to PresetChunkPreformated and checks the result code and the section
 * positions it remembers. A chunk is a run of sections, each an 8-byte header of tag and size
 * followed by its data, and a section here may declare a size that its data doesn't have. The
 * cases pin down which finding wins when a chunk has several: a repeated section or a size that
 * doesn't lead forward is reported even where the identification is present or absent.
 */
#include "LegacyFixtures.h"

#include "patches/PresetChunkPreformated.h"

#include <gtest/gtest.h>

using legacytest::Bytes;
using legacytest::bytesOf;
using legacytest::chunkOf;
using legacytest::Section;

namespace
{
const Section piidSection{"PIID", bytesOf("KWXE")};

int parse(const Bytes& chunk)
{
    // A copy of exactly the chunk's size, so that any read past it is caught by the sanitizers.
    const Bytes exact(chunk);
    // A new decoder for each chunk, so that no section remembered from one case counts as a repeat
    // in the next.
    PresetChunkPreformated decoder;
    return decoder.parseChunk(exact.empty() ? nullptr : exact.data(), exact.size());
}
} // namespace

TEST(LegacyChunk, ParseResults)
{
    constexpr int valid = PresetChunkPreformated::valid;
    constexpr int noAdvance = PresetChunkPreformated::sectionDoesNotAdvance;
    constexpr int repeated = PresetChunkPreformated::repeatedSection;
    constexpr int foreign = PresetChunkPreformated::notOwnProgram;

    struct Case
    {
        const char* what;
        Bytes chunk;
        int expected;
    };
    // Appends bytes that form no section: 7 are one too few for another header, so the parser must
    // stop there without reading on.
    auto withTail = [](Bytes chunk, size_t extra)
    {
        chunk.resize(chunk.size() + extra, 0);
        return chunk;
    };

    // A section's successor starts at its own start + 8 + its size. In the backwards jump, WXYZ
    // starts at 12 + 8 = 20 and would lead to 20 + 8 - 24 = 4, inside the identification. Size -2
    // still gains 6 bytes, yet is refused like any negative size here.
    const Case cases[] = {
        {"identification alone", chunkOf({piidSection}), valid},
        {"identification after other sections",
         chunkOf({{"MISC", Bytes(8)}, {"AUTN", Bytes(2)}, piidSection}), valid},
        {"all remembered sections once",
         chunkOf({piidSection, {"MISC"}, {"MMST"}, {"LPST"}, {"AUTN"}, {"VERS"}}), valid},
        {"unknown tags stepped over by their size",
         chunkOf({{"ABCD", Bytes(20, 'P')}, piidSection, {"WXYZ", Bytes(6)}}), valid},
        {"fewer than 8 bytes left after the last section", withTail(chunkOf({piidSection}), 7), valid},
        {"odd size advances one less: 8 + 4",
         []
         {
             // The header declares 5 bytes over 4 of data; a step of 13 would land on the second
             // letter of the next tag.
             auto chunk = chunkOf({{"ODDS", Bytes(4), 5}});
             const auto id = chunkOf({piidSection});
             chunk.insert(chunk.end(), id.begin(), id.end());
             return chunk;
         }(),
         valid},
        {"last section runs past the end", chunkOf({piidSection, {"MISC", Bytes(4), 4000}}), valid},
        {"identification twice", chunkOf({piidSection, piidSection}), repeated},
        {"two MISC sections", chunkOf({{"MISC"}, piidSection, {"MISC"}}), repeated},
        {"two VERS sections, no identification", chunkOf({{"VERS"}, {"VERS"}}), repeated},
        {"repeat wins over a negative size", chunkOf({piidSection, {"MISC"}, {"MISC", {}, -16}}), repeated},
        {"first section size -16", chunkOf({{"ABCD", {}, -16}, piidSection}), noAdvance},
        {"size -8 would stand still", chunkOf({{"ABCD", {}, -8}, piidSection}), noAdvance},
        {"size -8 after the identification", chunkOf({piidSection, {"ABCD", {}, -8}}), noAdvance},
        {"size -2 would creep", chunkOf({piidSection, {"ABCD", {}, -2}, {"ABCD"}}), noAdvance},
        {"backwards jump into an earlier section", chunkOf({piidSection, {"ABCD"}, {"WXYZ", {}, -24}}),
         noAdvance},
        {"size that wraps the 32-bit position", chunkOf({piidSection, {"ABCD", {}, 0x7ffffffe}}), noAdvance},
        {"largest size from the start", chunkOf({{"ABCD", {}, 0x7fffffff}}), noAdvance},
        {"sign-bit size", chunkOf({piidSection, {"ABCD", {}, static_cast<std::int32_t>(0x80000000u)}}),
         noAdvance},
        {"MISC and VERS without identification", chunkOf({{"MISC"}, {"VERS"}}), foreign},
        {"identification of another product", chunkOf({{"PIID", bytesOf("ABCD")}}), foreign},
        {"identification header in the last 8 bytes", chunkOf({{"PIID", {}, 4}}), foreign},
        {"7 bytes", Bytes{'P', 'I', 'I', 'D', 0, 0, 0}, foreign},
        {"empty", Bytes{}, foreign},
    };

    for (const auto& c : cases)
        EXPECT_EQ(parse(c.chunk), c.expected) << c.what;
}

TEST(LegacyChunk, RemembersWhereItsSectionsStart)
{
    PresetChunkPreformated decoder;
    // MISC takes 8 + 4 bytes and the identification 8 + 4, so VERS starts at 24 and its data at
    // 32.
    const auto chunk = chunkOf({{"MISC", Bytes(4)}, piidSection, {"VERS", Bytes(2)}});
    ASSERT_EQ(decoder.parseChunk(chunk.data(), chunk.size()), PresetChunkPreformated::valid);
    EXPECT_EQ(decoder.getSectionDataOffset(PresetChunkPreformated::MISC), 8);
    EXPECT_EQ(decoder.getSectionDataOffset(PresetChunkPreformated::VERS), 32);
    EXPECT_EQ(decoder.getSectionDataOffset(PresetChunkPreformated::AUTN), -1);

    // After a reset a section found earlier reads as -1, the same as one that was absent.
    decoder.reset();
    EXPECT_EQ(decoder.getSectionDataOffset(PresetChunkPreformated::MISC), -1);
}
