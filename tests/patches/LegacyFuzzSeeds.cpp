// Writes the seed inputs of the fuzz targets program_image and legacy_preset into tests/fuzz/corpus/,
// made with the instrument's own program-image code. Not part of a normal run:
//     zorvan3_tests --gtest_also_run_disabled_tests --gtest_filter='LegacyFuzzSeeds.*'

#include "LegacyFixtures.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// The ASSERT macros return from this helper alone, so a seed that can't be written fails the test
// but the remaining seeds are still attempted.
void writeSeed(const juce::String& target, const juce::String& name, const void* data, size_t size)
{
    const auto folder = test::testDataDir().getChildFile("fuzz/corpus").getChildFile(target);
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile(name).replaceWithData(data, size));
}

void writeSeed(const juce::String& target, const juce::String& name, const legacytest::Bytes& bytes)
{
    writeSeed(target, name, bytes.data(), bytes.size());
}

// The size is counted in UTF-8 bytes rather than characters and leaves out the terminating zero,
// so the seed holds just the text.
void writeSeed(const juce::String& target, const juce::String& name, const juce::String& text)
{
    writeSeed(target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

TEST(LegacyFuzzSeeds, DISABLED_WriteSeeds)
{
    using legacytest::Section;
    const Section piid{"PIID", legacytest::bytesOf("KWXE")};

    const auto bankProgram = legacytest::imageOf(legacytest::makeProgram("Solina Strings", 7));
    writeSeed("program_image", "bank_program.bin", bankProgram);

    qelt::ProgramSlot small;
    small.setName("Small");
    small.setParameterCount(3);
    small.setParameter(1, 0.5f);
    const auto chunk =
        legacytest::chunkOf({piid, {"MISC", legacytest::Bytes(4, 1)}, {"VERS", legacytest::bytesOf("01")}});
    // The size comes before the copy because std::copy writes through begin() and cannot enlarge
    // the chunk itself.
    small.setChunkSize(static_cast<int>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), small.getChunkData().begin());
    writeSeed("program_image", "small_program.bin", legacytest::imageOf(small));

    auto standing = small;
    // The declared size of -8 cancels the eight bytes of tag and size field, so a reader that adds
    // both stays on this section.
    const auto stuck = legacytest::chunkOf({piid, {"ABCD", {}, -8}});
    standing.setChunkSize(static_cast<int>(stuck.size()));
    std::copy(stuck.begin(), stuck.end(), standing.getChunkData().begin());
    writeSeed("program_image", "standing_section.bin", legacytest::imageOf(standing));

    // These are bare chunk bytes, not passed through imageOf(), so section data stands where the
    // other seeds have a program header.
    writeSeed("program_image", "repeated_sections.bin", legacytest::chunkOf({piid, {"MISC"}, {"MISC"}}));

    // One image is wrapped three times, so the preset seeds differ only in how presetText() lays
    // out the text.
    const auto presetImage = legacytest::imageOf(legacytest::makeProgram("Preset", 3));
    writeSeed("legacy_preset", "preset.aupreset", legacytest::presetText(presetImage));
    writeSeed("legacy_preset", "preset_crlf.aupreset", legacytest::presetText(presetImage, {"\r\n", "  "}));
    writeSeed("legacy_preset", "other_key_first.aupreset",
              legacytest::presetText(presetImage, {"\n", "\t", 68, "manufacturer"}));
}
