#pragma once

#include <array>
#include <cstdint>

// The layout of the paged resource archive, shared by its reader and its packer.
namespace tkl::cpt
{
constexpr uint32_t pageSize = 4096;
constexpr uint32_t magic = 0xF00B03FF;
constexpr uint16_t majorVersion = 4;
constexpr uint16_t minorVersion = 0;
constexpr uint8_t scrambledFlag = 1;
constexpr uint16_t directoryType = 1;
constexpr uint16_t fileType = 0;

constexpr uint32_t seedOffset = 1;
constexpr uint32_t headerOffset = pageSize; // magic, major, minor, reserved u32
constexpr uint32_t infoTagOffset = pageSize + 12;
constexpr uint32_t infoPayloadOffset = pageSize + 20;
constexpr const char* infoTag = "INFO";
constexpr const char* indexTag = "IDX!";

// The smallest entry record: type, name length (with an empty name), offset, size, id and parent id.
constexpr uint32_t minimumRecordSize = 2 + 4 + 4 + 4 + 4 + 4;

using Key = std::array<uint32_t, 4>;
} // namespace tkl::cpt
