#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/**
    Walks the chunk of a previous-generation program (see qelt::ProgramSlot) and decides whether the
    program is one of that generation's own. A chunk is a sequence of sections, each an 8-byte header (a
    4-character tag, then the section size as a big-endian i32) followed by its data; the next section
    starts 8 + (size with its lowest bit cleared) bytes after the current one. "PIID" identifies the
    program: its data begins with the plug-in code "KWXE". "MISC", "MMST", "LPST", "AUTN" and "VERS" are
    remembered; other tags are stepped over.

    Chunks come from files anybody may have made: every read stays inside the chunk, and a section that
    would not move the walk forward ends it with an error, so no chunk can make the walk loop.
*/
class PresetChunkPreformated
{
public:
    enum Result
    {
        valid = 0,
        // A section's size is negative, or so large that the walk's 32-bit position would wrap: the walk
        // would stand still, go backwards or leave the chunk's address range.
        sectionDoesNotAdvance = -1,
        // One of "PIID", "MISC", "MMST", "LPST", "AUTN", "VERS" occurs twice.
        repeatedSection = -3,
        // No "PIID" section whose data starts with "KWXE" (also every chunk shorter than 8 bytes).
        notOwnProgram = -4
    };

    // A repeated tag wins over a section that does not advance, which wins over a missing code.
    int parseChunk(const std::uint8_t* bytes, size_t length);

    // Forgets the section positions of the last chunk parsed.
    void reset() noexcept;

    enum Section
    {
        MISC,
        MMST,
        LPST,
        AUTN,
        VERS,
        numSections
    };

    // Where the section's data starts in the last chunk parsed; -1 when it was absent.
    std::int64_t getSectionDataOffset(Section section) const noexcept
    {
        return sectionDataOffsets[static_cast<size_t>(section)];
    }

private:
    std::array<std::int64_t, numSections> sectionDataOffsets{-1, -1, -1, -1, -1};
};
