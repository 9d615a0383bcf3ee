// Writes the seed inputs of the fuzz targets program_image and legacy_preset, made with the instrument's
// own program-image code, into FOLDER/program_image and FOLDER/legacy_preset:
//     zorvan3-legacy-seeds tests/fuzz/corpus
// Each file written is printed. The exit code is 0 when every seed was written, 1 when one was not, 2 for a
// wrong call.

#include "LegacyFiles.h"

#include <iostream>

namespace
{
// Creates the target's folder if needed. Empty data counts as a failure, which is how a program
// image that could not be serialised, and so came back empty, gets reported.
bool writeSeed(const juce::File& corpus, const char* target, const char* name, const void* data, size_t size)
{
    const auto file = corpus.getChildFile(target).getChildFile(name);
    if (size == 0 || !file.getParentDirectory().createDirectory().wasOk() ||
        !file.replaceWithData(data, size))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}

bool writeSeed(const juce::File& corpus, const char* target, const char* name, const legacytest::Bytes& bytes)
{
    return writeSeed(corpus, target, name, bytes.data(), bytes.size());
}

// The byte count leaves out the terminating null, so the file holds the text alone.
bool writeSeed(const juce::File& corpus, const char* target, const char* name, const juce::String& text)
{
    return writeSeed(corpus, target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool writeAllSeeds(const juce::File& corpus)
{
    using legacytest::Section;
    const Section piid{"PIID", legacytest::bytesOf("KWXE")};
    // Combined with &=, which does not short-circuit: after a failed seed the following ones are
    // still written, and the result stays false.
    bool ok = true;

    const auto bankProgram = legacytest::serialisedImage(legacytest::makeProgram("Amber Strings", 7));
    ok &= writeSeed(corpus, "program_image", "bank_program.bin", bankProgram);

    qelt::ProgramSlot small;
    small.setName("Small");
    small.setParameterCount(3);
    small.setParameter(1, 0.5f);
    // Each section is a 4-byte tag, a 4-byte size and its data, so this chunk has 12 + 12 + 10 =
    // 34 bytes.
    const auto chunk =
        legacytest::chunkOf({piid, {"MISC", legacytest::Bytes(4, 1)}, {"VERS", legacytest::bytesOf("01")}});
    // The size is set before the copy, because std::copy does not make room in its destination.
    small.setChunkSize(static_cast<int>(chunk.size()));
    std::copy(chunk.begin(), chunk.end(), small.getChunkData().begin());
    ok &= writeSeed(corpus, "program_image", "small_program.bin", legacytest::serialisedImage(small));

    auto standing = small;
    // The claimed size of -8 cancels the 8 bytes of the section's own header: a reader that steps
    // by header plus claimed size would stay on this section.
    const auto stuck = legacytest::chunkOf({piid, {"ABCD", {}, -8}});
    standing.setChunkSize(static_cast<int>(stuck.size()));
    std::copy(stuck.begin(), stuck.end(), standing.getChunkData().begin());
    ok &= writeSeed(corpus, "program_image", "standing_section.bin", legacytest::serialisedImage(standing));

    // A bare chunk with no program image around it: the identification, then two MISC sections
    // without data, 12 + 8 + 8 = 28 bytes.
    ok &= writeSeed(corpus, "program_image", "repeated_sections.bin",
                    legacytest::chunkOf({piid, {"MISC"}, {"MISC"}}));

    const auto presetImage = legacytest::serialisedImage(legacytest::makeProgram("Preset", 3));
    // Checked here because the property list around an empty image would still be text, and the
    // size check in writeSeed would let it pass.
    if (presetImage.empty())
    {
        std::cerr << "could not make the preset's program image\n";
        return false;
    }
    ok &= writeSeed(corpus, "legacy_preset", "preset.aupreset", legacytest::presetText(presetImage));
    // Only the line ends and the indent of the base64 lines differ; line length and key keep their
    // defaults.
    ok &= writeSeed(corpus, "legacy_preset", "preset_crlf.aupreset",
                    legacytest::presetText(presetImage, {"\r\n", "  "}));
    // The image now stands under "manufacturer", a key that the text repeats further down with an
    // integer, and "Object Chunk" does not occur.
    ok &= writeSeed(corpus, "legacy_preset", "other_key_first.aupreset",
                    legacytest::presetText(presetImage, {"\n", "\t", 68, "manufacturer"}));
    return ok;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: zorvan3-legacy-seeds FOLDER\n";
        return 2;
    }
    // A relative folder is taken from the working directory; an absolute path stands as it is.
    const auto corpus =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    return writeAllSeeds(corpus) ? 0 : 1;
}
