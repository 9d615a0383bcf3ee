#pragma once

#include <cstdint>
#include <vector>

namespace test
{
/**
    Counts the heap allocations and the frees made on the constructing thread while the guard lives. Use it
    around code that must not allocate, such as everything that runs on the audio thread:

        test::AllocationGuard guard;
        owner.processQueuedParameters(32);
        EXPECT_EQ(guard.getCount(), 0);

    Every road to the heap is counted: operator new in all its forms and the C allocator that the framework's
    containers (HeapBlock, Array, MidiBuffer) call directly, malloc, calloc, realloc and the aligned forms.

    Guards nest; each counts from its own construction. Other threads are not counted.
*/
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard() noexcept;

    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    /** Allocations on this thread since the guard was made (a realloc counts as one). */
    std::int64_t getCount() const noexcept;

    /** Blocks freed on this thread since the guard was made (freeing can take a lock inside the allocator).
     */
    std::int64_t getFreeCount() const noexcept;

private:
    std::int64_t start;
    std::int64_t startFrees;
};

/**
    While on, every allocation a guard counts and every lock a recorder finds outside its allowed ones is
    reported on stderr with the stack that made it, so that a failing guard shows where to look.
*/
void setGuardTracing(bool on) noexcept;

/**
    Records which mutexes the constructing thread locks (pthread_mutex_lock and pthread_mutex_trylock, under
    every framework lock and std::mutex) while the recorder lives, without allocating. Compare what code
    locked with the locks it may take:

        const auto allowed = test::LockRecorder::locksTakenBy([&] { keyboardState.reset(); });
        test::LockRecorder locks(&allowed);
        processor.processBlock(buffer, midi);
        EXPECT_TRUE(locks.onlyFrom(allowed));

    Recorders do not nest. Under ThreadSanitizer, which owns the mutex functions, nothing is recorded and
    isAvailable() is false.
*/
class LockRecorder
{
public:
    /** The number of distinct mutexes one recorder keeps; further ones are only counted. */
    static constexpr int capacity = 8192;

    /** With an allowed list (which must outlive the recorder), locks outside it are traced as they happen. */
    explicit LockRecorder(const std::vector<const void*>* allowed = nullptr) noexcept;
    ~LockRecorder() noexcept;

    LockRecorder(const LockRecorder&) = delete;
    LockRecorder& operator=(const LockRecorder&) = delete;

    static bool isAvailable() noexcept;

    /** Lock and try-lock calls on this thread since the recorder was made. */
    std::int64_t getLockCount() const noexcept;

    /** The distinct mutexes locked, in the order first locked (call once the recorded code has run). */
    std::vector<const void*> getMutexes() const;

    /** True when every mutex locked is one of the allowed ones. */
    bool onlyFrom(const std::vector<const void*>& allowed) const;

    /** The mutexes that running the function locks on this thread. */
    template <typename Function> static std::vector<const void*> locksTakenBy(Function&& function)
    {
        std::vector<const void*> result;
        {
            LockRecorder recorder;
            function();
            result = recorder.getMutexes();
        }
        return result;
    }

private:
    std::int64_t start;
};
} // namespace test
