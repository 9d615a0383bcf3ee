/*
 * Applies XTEA to a buffer in place. forEachBlock() loads each 8-byte block as two big-endian
 * words, lets encipherBlock() or decipherBlock() change them by reference and stores them back;
 * those two are exact inverses under the same key.
 */
#include "tklib/tklXtea.h"

namespace tkl::xtea
{
namespace
{
constexpr uint32_t delta = 0x9E3779B9;
constexpr int cycles = 32;

uint32_t loadBE(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void storeBE(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

template <typename BlockFunction> void forEachBlock(uint8_t* data, uint32_t size, BlockFunction&& function)
{
    // A size of 20 handles the blocks at 0 and 8 and leaves bytes 16 to 19 alone.
    for (uint32_t i = 0; i + 8 <= size; i += 8)
    {
        auto v0 = loadBE(data + i);
        auto v1 = loadBE(data + i + 4);
        function(v0, v1);
        storeBE(data + i, v0);
        storeBE(data + i + 4, v1);
    }
}
} // namespace

void encipherBlock(uint32_t& v0, uint32_t& v1, const cpt::Key& key)
{
    uint32_t sum = 0;
    for (int i = 0; i < cycles; ++i)
    {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
}

void decipherBlock(uint32_t& v0, uint32_t& v1, const cpt::Key& key)
{
    // Starts at the sum encipherBlock() ends with, 32 * delta modulo 2^32 = 0xC6EF3720, and undoes
    // its steps in reverse order, so v1 goes first.
    uint32_t sum = delta * static_cast<uint32_t>(cycles);
    for (int i = 0; i < cycles; ++i)
    {
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
}

void encipher(uint8_t* data, uint32_t size, const cpt::Key& key)
{
    forEachBlock(data, size, [&](uint32_t& v0, uint32_t& v1) { encipherBlock(v0, v1, key); });
}

void decipher(uint8_t* data, uint32_t size, const cpt::Key& key)
{
    forEachBlock(data, size, [&](uint32_t& v0, uint32_t& v1) { decipherBlock(v0, v1, key); });
}
} // namespace tkl::xtea
