#pragma once

#include <cstdint>

namespace qelt
{
/**
    The set of keys a voice holds: one bit per MIDI key, 128 bits in 16 bytes (key k is bit k & 7 of byte
    k >> 3). Keys outside 0..127 are never held.
*/
class KeyboardCore
{
public:
    static constexpr int numKeys = 128;

    KeyboardCore() = default;
    virtual ~KeyboardCore() = default;

    bool isAnyKeyHeld() const noexcept;
    /** The lowest held key, or -1 when none is held. */
    int getLowestKey() const noexcept;
    /** The highest held key, or -1 when none is held. */
    int getHighestKey() const noexcept;
    bool isKeyHeld(int key) const noexcept;
    void setKey(int key, bool held) noexcept;
    void clear() noexcept;

private:
    static bool isValidKey(int key) noexcept { return key >= 0 && key < numKeys; }

    std::uint8_t bits[numKeys / 8] = {};
};
} // namespace qelt
