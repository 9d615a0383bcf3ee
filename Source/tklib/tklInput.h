#pragma once

#include <cstdint>

namespace tkl
{
// A readable stream. The fixed-size reads are built on read(); a value cut short by the end of the
// stream has its missing bytes read as zero.
class Input
{
public:
    enum SeekMode
    {
        fromStart = 0,
        fromCurrent = 1,
        backFromEnd = 2,
    };

    virtual ~Input() = default;

    // Copies up to n bytes and returns how many were copied.
    virtual int read(void* buffer, int n) = 0;
    // Reads up to and including a newline, at most maxLength bytes, and terminates the text with a zero;
    // buffer[maxLength - 1] is always zero. A maxLength below 1 reads and writes nothing.
    virtual void readLine(char* buffer, int maxLength) = 0;
    virtual uint16_t readShortBE();
    virtual uint32_t readIntBE();
    virtual uint8_t readByte();
    virtual void write(const void* data, int n) = 0;
    virtual void seek(int32_t offset, int mode) = 0;
    virtual uint32_t getPosition() const = 0;
    virtual bool isExhausted() const = 0;
    virtual void close() = 0;
    virtual uint32_t getSize() const = 0;
};
} // namespace tkl
