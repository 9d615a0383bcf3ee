#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

/**
    A fixed number of values that start as zero bytes and take memory only where they are written.

    The system backs the array with its shared zero page until a page is first written: a large buffer of
    which an instance writes little (a queue that holds a few entries at a time, an effect's delay lines
    before the effect plays, a voice's buffers before it sounds) costs neither memory nor the time of
    clearing and faulting in pages it never uses. Reading an unwritten page costs nothing either.

    For values that zero bytes stand for and that need no destruction (numbers, pointers, atomics of them).
    Made and resized while audio is stopped; reads and writes of the values are those of a plain array.
*/
template <typename T> class ZeroedPages
{
    static_assert(std::is_trivially_destructible_v<T>, "the pages are handed back without destroying values");

public:
    ZeroedPages() noexcept = default;

    /** count values, all zero. Throws std::bad_alloc when the system has no room. */
    explicit ZeroedPages(std::size_t count)
        : values(static_cast<T*>(allocate(count * sizeof(T))))
        , numValues(count)
    {
        // Zero bytes are the values; default initialisation writes nothing.
        std::uninitialized_default_construct_n(values, count);
    }

    ~ZeroedPages() { release(values, numValues * sizeof(T)); }

    ZeroedPages(ZeroedPages&& other) noexcept
        : values(std::exchange(other.values, nullptr))
        , numValues(std::exchange(other.numValues, 0))
    {
    }

    ZeroedPages& operator=(ZeroedPages&& other) noexcept
    {
        if (this != &other)
        {
            release(values, numValues * sizeof(T));
            values = std::exchange(other.values, nullptr);
            numValues = std::exchange(other.numValues, 0);
        }
        return *this;
    }

    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    T* data() noexcept { return values; }
    const T* data() const noexcept { return values; }
    std::size_t size() const noexcept { return numValues; }
    bool empty() const noexcept { return numValues == 0; }
    T& operator[](std::size_t i) noexcept { return values[i]; }
    const T& operator[](std::size_t i) const noexcept { return values[i]; }
    T* begin() noexcept { return values; }
    T* end() noexcept { return values + numValues; }

    /** Every value zero again, and the pages written so far handed back to the system. Not for the audio
        thread: it is a call into the system. */
    void clearAndRelease() noexcept { zeroAndRelease(values, numValues * sizeof(T)); }

private:
    static void* allocate(std::size_t bytes);
    static void release(void* memory, std::size_t bytes) noexcept;
    static void zeroAndRelease(void* memory, std::size_t bytes) noexcept;

    T* values = nullptr;
    std::size_t numValues = 0;
};

namespace zeroed_pages
{
/** Memory of at least `bytes` bytes, zero, backed by the system only where it is written; null for 0 bytes.
    Throws std::bad_alloc. */
void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes) noexcept;
void zeroAndRelease(void* memory, std::size_t bytes) noexcept;
} // namespace zeroed_pages

template <typename T> void* ZeroedPages<T>::allocate(std::size_t bytes)
{
    return zeroed_pages::allocate(bytes);
}

template <typename T> void ZeroedPages<T>::release(void* memory, std::size_t bytes) noexcept
{
    zeroed_pages::release(memory, bytes);
}

template <typename T> void ZeroedPages<T>::zeroAndRelease(void* memory, std::size_t bytes) noexcept
{
    zeroed_pages::zeroAndRelease(memory, bytes);
}
