#include "ZeroedPages.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zeroed_pages
{
namespace
{
// Below this a buffer comes from the allocator, zeroed: a page of its own would cost more than it saves.
constexpr std::size_t smallestMapped = 16384;
} // namespace

void* allocate(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (bytes < smallestMapped)
    {
        if (void* memory = std::calloc(1, bytes))
            return memory;
        throw std::bad_alloc();
    }
#if defined(_WIN32)
    // Committed pages read as zero and take memory at their first write.
    if (void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
        return memory;
#else
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED)
        return memory;
#endif
    throw std::bad_alloc();
}

void release(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    if (bytes < smallestMapped)
    {
        std::free(memory);
        return;
    }
#if defined(_WIN32)
    VirtualFree(memory, 0, MEM_RELEASE);
#else
    munmap(memory, bytes);
#endif
}

void zeroAndRelease(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
    if (bytes >= smallestMapped)
    {
#if defined(_WIN32)
        // Decommitted and committed again: zero pages that take memory at their first write.
        if (VirtualFree(memory, bytes, MEM_DECOMMIT) &&
            VirtualAlloc(memory, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr)
            return;
#else
        // Private anonymous pages given back read as zero again.
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        if (madvise(memory, (bytes + page - 1) / page * page, MADV_DONTNEED) == 0)
            return;
#endif
    }
    std::memset(memory, 0, bytes);
}
} // namespace zeroed_pages
