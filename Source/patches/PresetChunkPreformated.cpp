#include "patches/PresetChunkPreformated.h"

#include "patches/BigEndianBytes.h"

#include <cstring>
#include <limits>

namespace
{
bool tagIs(const std::uint8_t* p, const char* tag) noexcept
{
    return std::memcmp(p, tag, 4) == 0;
}

constexpr const char* sectionTags[] = {"MISC", "MMST", "LPST", "AUTN", "VERS"};
} // namespace

void PresetChunkPreformated::reset() noexcept
{
    sectionDataOffsets.fill(-1);
}

int PresetChunkPreformated::parseChunk(const std::uint8_t* bytes, size_t length)
{
    reset();
    bool identificationSeen = false;
    bool codeMatches = false;
    int result = valid;

    if (bytes == nullptr || length < 8)
        return notOwnProgram;

    // 64-bit positions: the sum of a position and a section size is never itself at risk of overflowing.
    const auto end = static_cast<std::int64_t>(length);
    std::int64_t position = 0;

    for (;;)
    {
        if (result != valid)
            return result;

        // At least 8 bytes remain from position on (checked below), so the header is inside the chunk.
        const auto* header = bytes + position;
        const auto size = bigEndian::readI32(header + 4);

        if (tagIs(header, "PIID"))
        {
            if (identificationSeen)
            {
                result = repeatedSection;
            }
            else
            {
                identificationSeen = true;
                // A header in the chunk's last 8 bytes has its code outside the chunk: no match.
                codeMatches = end - position >= 12 && tagIs(header + 8, "KWXE");
            }
        }
        else
        {
            for (size_t i = 0; i < numSections; ++i)
            {
                if (!tagIs(header, sectionTags[i]))
                    continue;
                if (sectionDataOffsets[i] >= 0)
                    result = repeatedSection;
                else
                    sectionDataOffsets[i] = position + 8;
                break;
            }
        }

        // Only a non-negative size moves the walk forward (by at least the 8 header bytes); the format's
        // positions are 32-bit, so a step past their range would wrap around to an earlier position.
        const auto next = position + 8 + (static_cast<std::int64_t>(size) & ~std::int64_t(1));
        if (size < 0 || next > std::numeric_limits<std::int32_t>::max())
            return result != valid ? result : sectionDoesNotAdvance;

        position = next;
        if (end - position < 8)
            break;
    }

    if (result != valid)
        return result;
    return codeMatches ? valid : notOwnProgram;
}
