#pragma once

#include <cstdint>

namespace test
{
/**
    Counts the heap allocations (every form of operator new) and the frees made on the constructing thread
    while the guard lives. Use it around code that must not allocate, such as everything that runs on the
   audio thread:

        test::AllocationGuard guard;
        owner.processQueuedParameters(32);
        EXPECT_EQ(guard.getCount(), 0);

    Guards nest; each counts from its own construction. Other threads are not counted.
*/
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard() noexcept;

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    /** Allocations on this thread since the guard was made. */
    std::int64_t getCount() const noexcept;

    /** Blocks freed on this thread since the guard was made (freeing can take a lock inside the allocator).
     */
    std::int64_t getFreeCount() const noexcept;

private:
    std::int64_t start;
    std::int64_t startFrees;
};
} // namespace test
