/*
 * Builds the fixed-size big-endian reads on the virtual read().
 */
#include "tklib/tklInput.h"

namespace tkl
{
uint16_t Input::readShortBE()
{
    // Zeroed first, so a lone final byte 0x12 gives 0x1200.
    uint8_t bytes[2] = {};
    read(bytes, 2);
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t Input::readIntBE()
{
    uint8_t bytes[4] = {};
    read(bytes, 4);
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

uint8_t Input::readByte()
{
    uint8_t byte = 0;
    read(&byte, 1);
    return byte;
}
} // namespace tkl
