/*
 * Shifts convert between integers and bytes stored most significant first, so neither the
 * machine's byte order nor the alignment of p matters; the caller guarantees the 4 or 2 bytes at
 * p.
 */
#pragma once

#include <cstdint>

// Big-endian integers in the byte images of the previous generation's programs and preset chunks.
namespace bigEndian
{
inline std::uint32_t readU32(const std::uint8_t* p) noexcept
{
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 as int would reach the
    // sign bit.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::int32_t readI32(const std::uint8_t* p) noexcept
{
    return static_cast<std::int32_t>(readU32(p));
}

inline std::int16_t readI16(const std::uint8_t* p) noexcept
{
    // Bytes FF FE give 65534 as unsigned, then -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

inline void writeU32(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

inline void writeU16(std::uint8_t* p, std::uint16_t v) noexcept
{
    // The cast keeps the low eight bits, so 0x1234 is stored as 12 34.
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
} // namespace bigEndian
