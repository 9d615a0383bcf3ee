#include "ParameterQueue.h"

#include "Parameter.h"

#include <algorithm>

ParameterQueue::ParameterQueue() noexcept = default;

bool ParameterQueue::push(Parameter* handle) noexcept
{
    if (handle == nullptr)
        return false;

    if (stagingThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        if (numStaged == stagingSize)
            flushStaged();
        staged[static_cast<size_t>(numStaged++)] = handle;
        return true;
    }

    std::uint32_t end = validEnd.load(std::memory_order_relaxed);
    for (;;)
    {
        const std::uint32_t start = validStart.load(std::memory_order_acquire);
        if (end - start >= static_cast<std::uint32_t>(capacity))
        {
            // Either full, or our write position is older than the read position we just saw because
            // others pushed and the reader drained in between: look again before giving up.
            const std::uint32_t latestEnd = validEnd.load(std::memory_order_acquire);
            if (latestEnd == end)
                return false;
            end = latestEnd;
            continue;
        }

        if (validEnd.compare_exchange_weak(end, end + 1, std::memory_order_acq_rel,
                                           std::memory_order_relaxed))
            break;
    }

    ring[end & mask].store(handle, std::memory_order_release);
    if (pushCounter != nullptr)
        pushCounter->fetch_add(1, std::memory_order_release);
    return true;
}

int ParameterQueue::popAll(Parameter** destination) noexcept
{
    const std::uint32_t start = validStart.load(std::memory_order_relaxed);
    const std::uint32_t end = validEnd.load(std::memory_order_acquire);

    std::uint32_t taken = 0;
    for (std::uint32_t position = start; position != end; ++position)
    {
        auto& slot = ring[position & mask];
        Parameter* handle = slot.load(std::memory_order_acquire);
        if (handle == nullptr)
            break; // claimed but not yet written; the next drain takes it

        slot.store(nullptr, std::memory_order_relaxed);
        destination[taken++] = handle;
    }

    // Releasing the read position also publishes the cleared slots to the next producers.
    validStart.store(start + taken, std::memory_order_release);
    return static_cast<int>(taken);
}

void ParameterQueue::beginStaging() noexcept
{
    readerStaging = true;
    stagingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void ParameterQueue::endStaging() noexcept
{
    flushStaged();
    readerStaging = false;
    stagingThread.store(std::thread::id{}, std::memory_order_relaxed);
}

void ParameterQueue::endStagingParked() noexcept
{
    // Parked entries not yet taken are older than anything staged now: those stay first, and what is staged
    // goes into the ring, behind which they are taken anyway.
    if (publishedInWindow || numParked > 0)
    {
        endStaging();
        return;
    }
    std::copy(staged.begin(), staged.begin() + numStaged, parked.begin());
    numParked = numStaged;
    numStaged = 0;
    readerStaging = false;
    stagingThread.store(std::thread::id{}, std::memory_order_relaxed);
}

int ParameterQueue::takeParked(Parameter** destination) noexcept
{
    const int count = numParked;
    std::copy(parked.begin(), parked.begin() + count, destination);
    numParked = 0;
    return count;
}

void ParameterQueue::flushStaged() noexcept
{
    int published = 0;
    std::uint32_t end = validEnd.load(std::memory_order_relaxed);
    while (published < numStaged)
    {
        const std::uint32_t start = validStart.load(std::memory_order_acquire);
        const std::uint32_t used = end - start;
        if (used >= static_cast<std::uint32_t>(capacity))
        {
            // As in push: full, or a write position older than the read position just seen.
            const std::uint32_t latestEnd = validEnd.load(std::memory_order_acquire);
            if (latestEnd == end)
                break;
            end = latestEnd;
            continue;
        }

        const auto room = static_cast<int>(static_cast<std::uint32_t>(capacity) - used);
        const int count = std::min(room, numStaged - published);
        if (!validEnd.compare_exchange_weak(end, end + static_cast<std::uint32_t>(count),
                                            std::memory_order_acq_rel, std::memory_order_relaxed))
            continue;

        for (int i = 0; i < count; ++i)
            ring[(end + static_cast<std::uint32_t>(i)) & mask].store(
                staged[static_cast<size_t>(published + i)], std::memory_order_release);
        published += count;
        end += static_cast<std::uint32_t>(count);
    }

    if (published > 0)
    {
        publishedInWindow = true;
        if (pushCounter != nullptr)
            pushCounter->fetch_add(static_cast<std::uint32_t>(published), std::memory_order_release);
    }

    for (int i = published; i < numStaged; ++i)
        staged[static_cast<size_t>(i)]->queuePushDropped();
    numStaged = 0;
}
