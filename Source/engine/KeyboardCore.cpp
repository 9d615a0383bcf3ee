/*
 * Stores held keys as single bits and finds the lowest or highest by scanning bytes, then bits,
 * from the matching end.
 */
#include "KeyboardCore.h"

namespace qelt
{
bool KeyboardCore::isAnyKeyHeld() const noexcept
{
    for (auto byte : bits)
        if (byte != 0)
            return true;
    return false;
}

int KeyboardCore::getLowestKey() const noexcept
{
    // Empty bytes are skipped whole. Key 60 sits in byte 7 as bit 4, so it is returned as 7 * 8 +
    // 4.
    for (int byte = 0; byte < numKeys / 8; ++byte)
        if (bits[byte] != 0)
            for (int bit = 0; bit < 8; ++bit)
                if ((bits[byte] >> bit) & 1)
                    return byte * 8 + bit;
    return -1;
}

int KeyboardCore::getHighestKey() const noexcept
{
    for (int byte = numKeys / 8 - 1; byte >= 0; --byte)
        if (bits[byte] != 0)
            for (int bit = 7; bit >= 0; --bit)
                if ((bits[byte] >> bit) & 1)
                    return byte * 8 + bit;
    return -1;
}

bool KeyboardCore::isKeyHeld(int key) const noexcept
{
    // The range test must come first, as it guards the array index.
    return isValidKey(key) && ((bits[key >> 3] >> (key & 7)) & 1) != 0;
}

void KeyboardCore::setKey(int key, bool held) noexcept
{
    if (!isValidKey(key))
        return;
    // Setting or clearing through a mask leaves the other seven keys of the byte alone, and
    // repeating either is harmless.
    const auto mask = static_cast<std::uint8_t>(1u << (key & 7));
    if (held)
        bits[key >> 3] = static_cast<std::uint8_t>(bits[key >> 3] | mask);
    else
        bits[key >> 3] = static_cast<std::uint8_t>(bits[key >> 3] & ~mask);
}

void KeyboardCore::clear() noexcept
{
    for (auto& byte : bits)
        byte = 0;
}
} // namespace qelt
