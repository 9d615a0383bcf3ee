#include "ParameterQueue.h"

ParameterQueue::ParameterQueue() noexcept
{
    for (auto& slot : ring)
        slot.store(nullptr, std::memory_order_relaxed);
}

bool ParameterQueue::push(Parameter* handle) noexcept
{
    if (handle == nullptr)
        return false;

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
