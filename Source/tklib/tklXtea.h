#pragma once

#include "tklib/tklCPTFormat.h"

#include <cstdint>

// The XTEA block cipher (64-bit blocks, 128-bit key, 32 cycles) as the archive applies it: each page is
// independent 8-byte blocks whose two halves are big-endian, with no chaining.
namespace tkl::xtea
{
void encipherBlock(uint32_t& v0, uint32_t& v1, const cpt::Key& key);
void decipherBlock(uint32_t& v0, uint32_t& v1, const cpt::Key& key);

// Whole 8-byte blocks of the buffer, in place; a trailing part of fewer than 8 bytes is left alone.
void encipher(uint8_t* data, uint32_t size, const cpt::Key& key);
void decipher(uint8_t* data, uint32_t size, const cpt::Key& key);
} // namespace tkl::xtea
