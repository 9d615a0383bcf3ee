#pragma once

#include <cstddef>

namespace basic
{
// Something that has a byte image of its own: read from and written into caller-owned buffers. Both
// directions are told the buffer's size and never touch a byte beyond it.
class SerializableInterface
{
public:
    virtual ~SerializableInterface() = default;

    // Reads the image from the start of the buffer. 0 on success, a negative code when the buffer does not
    // hold the image its own fields describe.
    virtual int deserialize(const void* data, size_t size) = 0;

    // Writes the image into the buffer. 0 on success, negative when the buffer is smaller than
    // getSerializedSize().
    virtual int serialize(void* data, size_t size) const = 0;

    virtual size_t getSerializedSize() const = 0;
};
} // namespace basic
