#pragma once

#include <cstdint>
#include <cstring>

namespace dsp
{

/** A run of 16-bit samples kept in the storage of a float signal bus. The voice's buses are
    float arrays; the oscillators pack their 16-bit samples into the first half of theirs.
    Every access copies bytes (memcpy), so no int16 object is ever read through a float, or
    a float through an int16: the aliasing rules hold and compilers still emit plain 16-bit
    loads and stores. */
class Int16Bus
{
public:
    Int16Bus() = default;
    explicit Int16Bus(void* storage)
        : bytes(static_cast<unsigned char*>(storage))
    {
    }

    bool isBound() const { return bytes != nullptr; }

    void set(int index, std::int16_t value) const
    {
        std::memcpy(bytes + static_cast<std::size_t>(index) * sizeof value, &value, sizeof value);
    }

    std::int16_t get(int index) const
    {
        std::int16_t value;
        std::memcpy(&value, bytes + static_cast<std::size_t>(index) * sizeof value, sizeof value);
        return value;
    }

    /** Where sample `index` lies, for a vector store of several samples at once (the vector types may
        alias any storage). */
    void* at(int index) const { return bytes + static_cast<std::size_t>(index) * sizeof(std::int16_t); }

    void clear(int count) const
    {
        std::memset(bytes, 0, static_cast<std::size_t>(count) * sizeof(std::int16_t));
    }

private:
    unsigned char* bytes = nullptr;
};

} // namespace dsp
