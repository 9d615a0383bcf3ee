/*
 * Passes handles from pushing threads to one reader through a ring whose two positions share an
 * atomic word. A push claims a position and then fills its slot; popSome empties slots up to the
 * first unfilled one and then moves the read position. While staging is on, the reader's own
 * pushes gather in the staging area instead, and leave it for the ring in batches or, through
 * endStagingParked, for the parked area that takeParked empties.
 */
#include "ParameterQueue.h"

#include "Parameter.h"

#include <algorithm>

ParameterQueue::ParameterQueue()
    : ownArea(std::make_unique<StagingArea>())
    , area(ownArea.get())
{
}

ParameterQueue::ParameterQueue(StagingArea* stagingArea)
    : area(stagingArea)
{
}

int ParameterQueue::claim(int count, std::uint32_t& first) noexcept
{
    std::uint64_t p = positions.load(std::memory_order_acquire);
    for (;;)
    {
        // Positions run on past the ring size and slot() masks them, so the unsigned difference is
        // the fill: start 8190 and end 8195 give 5 entries, in slots 8190, 8191, 0, 1 and 2.
        const std::uint32_t used = endOf(p) - startOf(p);
        if (used >= static_cast<std::uint32_t>(capacity))
            return 0;
        const auto room = static_cast<int>(static_cast<std::uint32_t>(capacity) - used);
        const int claimed = std::min(room, count);
        if (positions.compare_exchange_weak(
                p, positionsOf(startOf(p), endOf(p) + static_cast<std::uint32_t>(claimed)),
                std::memory_order_acq_rel, std::memory_order_acquire))
        {
            first = endOf(p);
            return claimed;
        }
    }
}

bool ParameterQueue::push(Parameter* handle) noexcept
{
    if (handle == nullptr)
        return false;

    if (stagingThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
    {
        if (numStaged == stagingSize)
            flushStaged();
        area->staged[static_cast<size_t>(numStaged++)] = handle;
        return true;
    }

    std::uint32_t position = 0;
    if (claim(1, position) == 0)
        return false;

    slot(position).store(handle, std::memory_order_release);
    if (pushCounter != nullptr)
        pushCounter->fetch_add(1, std::memory_order_release);
    return true;
}

int ParameterQueue::popSome(Parameter** destination, int maxCount) noexcept
{
    std::uint64_t p = positions.load(std::memory_order_acquire);
    const std::uint32_t start = startOf(p);
    const std::uint32_t end =
        start + std::min(endOf(p) - start, static_cast<std::uint32_t>(std::max(maxCount, 0)));

    std::uint32_t taken = 0;
    for (std::uint32_t position = start; position != end; ++position)
    {
        auto& entry = slot(position);
        Parameter* handle = entry.load(std::memory_order_acquire);
        if (handle == nullptr)
            break; // claimed but not yet written; the next drain takes it

        // Cleared before the read position moves on, since a null slot is how the reader
        // recognises a later claim that is not yet filled.
        entry.store(nullptr, std::memory_order_relaxed);
        destination[taken++] = handle;
    }
    if (taken == 0)
        return 0;

    // Releasing the read position also publishes the cleared slots to the next producers. When nothing was
    // claimed meanwhile the ring is empty, and starts again at its front.
    const std::uint32_t newStart = start + taken;
    for (;;)
    {
        // With entries 0 to 4 taken, an end still at 5 resets both positions to 0, while one push
        // in between leaves them at 5 and 6. A failed exchange reloads p, so the choice is made
        // again on the fresh end.
        const std::uint64_t next = endOf(p) == newStart ? 0 : positionsOf(newStart, endOf(p));
        if (positions.compare_exchange_weak(p, next, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    return static_cast<int>(taken);
}

void ParameterQueue::beginStaging() noexcept
{
    // Without the room for it, the reader's pushes go in directly.
    jassert(area != nullptr);
    if (area == nullptr)
        return;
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
    if (area == nullptr || publishedInWindow || numParked > 0)
    {
        // After an early publish, part of this window is already in the ring; parking the rest
        // would let it overtake those older entries.
        endStaging();
        return;
    }
    std::copy(area->staged.begin(), area->staged.begin() + numStaged, area->parked.begin());
    numParked = numStaged;
    numStaged = 0;
    readerStaging = false;
    stagingThread.store(std::thread::id{}, std::memory_order_relaxed);
}

int ParameterQueue::takeParked(Parameter** destination) noexcept
{
    const int count = numParked;
    if (count > 0)
        std::copy(area->parked.begin(), area->parked.begin() + count, destination);
    numParked = 0;
    return count;
}

void ParameterQueue::flushStaged() noexcept
{
    int published = 0;
    while (published < numStaged)
    {
        // Only the reader frees room, and it is busy here: with 256 staged and room for 100, the
        // second claim gets nothing and 156 are dropped.
        std::uint32_t first = 0;
        const int count = claim(numStaged - published, first);
        if (count == 0)
            break;
        for (int i = 0; i < count; ++i)
            slot(first + static_cast<std::uint32_t>(i))
                .store(area->staged[static_cast<size_t>(published + i)], std::memory_order_release);
        published += count;
    }

    if (published > 0)
    {
        publishedInWindow = true;
        if (pushCounter != nullptr)
            pushCounter->fetch_add(static_cast<std::uint32_t>(published), std::memory_order_release);
    }

    // The push has already returned true for these, so the handle itself has to be told of the
    // loss.
    for (int i = published; i < numStaged; ++i)
        area->staged[static_cast<size_t>(i)]->queuePushDropped();
    numStaged = 0;
}
