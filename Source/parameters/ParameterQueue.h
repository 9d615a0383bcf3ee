#pragma once

#include "ZeroedPages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class Parameter;

/**
    A bounded ring of handle pointers through which parameter changes reach the audio thread.

    Any number of threads may push at the same time (the message thread, host automation threads, the audio
    thread itself); one thread, the audio thread, drains it. Pushing and draining never lock, wait or
    allocate. A push first claims a slot by advancing the write position, then publishes the pointer into it;
    the reader stops at a claimed slot that is not yet published and takes it on its next drain, so no entry
    is lost or read half-written. One slot always stays free, so the ring holds at most 8191 entries; a
    push into a full ring is dropped.

    A drain that empties the ring starts it again at its front: the entries a queue holds at once stay in the
    ring's first pages, and the rest of the ring, never written, takes no memory (see ZeroedPages). Every
    processing object holds two queues, and an instance over a hundred objects.
*/
class ParameterQueue
{
public:
    static constexpr int bufferSize = 8192;
    static constexpr int capacity = bufferSize - 1;

    static constexpr int stagingSize = 256;

    /** The room the reader's staged and parked pushes take (see beginStaging). */
    struct StagingArea
    {
        std::array<Parameter*, stagingSize> staged;
        std::array<Parameter*, stagingSize> parked;
    };

    /** A queue with room of its own for the reader's staged pushes. */
    ParameterQueue();
    /** A queue whose reader stages its pushes in the given room, which outlives the queue; without one
        (nullptr) the reader's pushes always go in directly. */
    explicit ParameterQueue(StagingArea* stagingArea);

    /** Appends the handle. Returns false, and changes nothing, when the ring is full or the pointer null. */
    bool push(Parameter* handle) noexcept;

    /** Moves every published entry, oldest first, into destination (room for bufferSize pointers) and
        returns how many there were. Only one thread may drain. */
    int popAll(Parameter** destination) noexcept { return popSome(destination, bufferSize); }

    /** Moves up to maxCount published entries, oldest first, into destination and returns how many it
        moved: fewer than maxCount only where the ring holds no more, or the next one is claimed but not
        yet published. Only one thread may drain. */
    int popSome(Parameter** destination, int maxCount) noexcept;

    /** The entries claimed in the ring and not yet drained (parked ones not counted). */
    int getNumClaimed() const noexcept
    {
        const std::uint64_t p = positions.load(std::memory_order_acquire);
        return static_cast<int>(endOf(p) - startOf(p));
    }

    /** Entries claimed and not yet drained, parked ones included (see endStagingParked); the parked count
        is the reader's own, so only the reader sees it exactly. */
    int getNumReady() const noexcept
    {
        const std::uint64_t p = positions.load(std::memory_order_acquire);
        return static_cast<int>(endOf(p) - startOf(p)) + numParked;
    }

    /** Until endStaging, pushes made on the calling thread (the reader's, while it delivers the owner's
        queues) are collected and published together at flushStaged and endStaging, in the order they were
        made, each batch with one claim of the write position. A delivery that re-queues hundreds of
        handles then pays for the claim once instead of once per handle. The entries come out as if the
        pushes had been made at the flush; pushes from other threads meanwhile go in directly. A staged push
        counts as taken; one that finds the ring full at the flush is dropped, and its handle is told
        (Parameter::queuePushDropped). Reader thread only; not for a queue that stages already. */
    void beginStaging() noexcept;
    void flushStaged() noexcept;
    void endStaging() noexcept;

    /** A push made on the reader's thread (a delivery putting its handle back): staged while staging is on,
        without the look at the calling thread's ID that push makes. Reader thread only. */
    bool pushFromReader(Parameter* handle) noexcept
    {
        if (!readerStaging || handle == nullptr)
            return push(handle);
        if (numStaged == stagingSize)
            flushStaged();
        area->staged[static_cast<std::size_t>(numStaged++)] = handle;
        return true;
    }

    /** Starts the pushes that endStagingParked may keep back (after the reader's flush in mid-pass). */
    void openParkingWindow() noexcept { publishedInWindow = false; }

    /** Ends staging as endStaging does, except that when no push staged since openParkingWindow had to be
        published early (the staging area was full), the staged pushes are kept back, unpublished: parked.
        The reader takes them at its next pass with takeParked, ahead of the ring, so that the handles a
        delivery re-queues (a ramp's next step) skip the ring's round trip. Parked entries count as ready,
        never find the ring full and advance no push counter (they come from entries that did). Reader
        thread only. */
    void endStagingParked() noexcept;

    /** Moves the parked entries, oldest first, into destination (room for stagingSize pointers) and
        returns how many there were. Reader thread only. */
    int takeParked(Parameter** destination) noexcept;

    /** A counter every successful push advances once its entry is published, so that the reader of
        several queues can tell that none of them took anything since it last looked at one word instead
        of at every queue. Set before any thread pushes. */
    void setPushCounter(std::atomic<std::uint32_t>* counter) noexcept { pushCounter = counter; }

private:
    static constexpr std::uint32_t mask = bufferSize - 1;
    static_assert((bufferSize & (bufferSize - 1)) == 0, "the ring size must be a power of two");

    // The read position in the high half, the write position in the low half: a drain that empties the ring
    // moves both to the front in one step, which no push can come between.
    static std::uint32_t startOf(std::uint64_t p) noexcept { return static_cast<std::uint32_t>(p >> 32); }
    static std::uint32_t endOf(std::uint64_t p) noexcept { return static_cast<std::uint32_t>(p); }
    static std::uint64_t positionsOf(std::uint32_t start, std::uint32_t end) noexcept
    {
        return (static_cast<std::uint64_t>(start) << 32) | end;
    }
    /** Claims count slots after the write position if the ring has room for them all (count 1) or for at
        least one (more); returns how many it claimed and where they start. */
    int claim(int count, std::uint32_t& first) noexcept;

    // Every pass of the owner reads these few words whether anything waits or not: they share a cache line
    // rather than sit at either end of the ring.
    std::atomic<std::uint64_t> positions{0};
    std::atomic<std::uint32_t>* pushCounter = nullptr;
    int numStaged = 0;
    bool readerStaging = false; // the reader's own view of the staging state: read and written by it alone
    // The thread whose pushes are staged; any other thread finds an ID not its own and pushes directly.
    std::atomic<std::thread::id> stagingThread{};

    int numParked = 0;
    bool publishedInWindow = false;
    // Written before they are read (numStaged, numParked count what is there). Only a queue whose reader
    // stages has them.
    std::unique_ptr<StagingArea> ownArea;
    StagingArea* area = nullptr;
    std::atomic<Parameter*>& slot(std::uint32_t position) noexcept
    {
        const auto index = static_cast<std::size_t>(position & mask);
        return index < nearSize ? near[index] : far[index - nearSize];
    }

    // Every slot starts null. A drain that empties the ring takes it back to its front, so the first slots
    // hold what a queue holds at once, mostly: they are the queue's own, and the rest of the ring is zero
    // pages, written only when more wait at once.
    static constexpr std::size_t nearSize = 64;
    std::array<std::atomic<Parameter*>, nearSize> near{};
    ZeroedPages<std::atomic<Parameter*>> far{bufferSize - nearSize};
};
