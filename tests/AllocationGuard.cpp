/*
 * Counts heap and mutex calls per thread for the guard and recorder classes defined near the end.
 * Replaced functions or sanitizer hooks call the note functions, which do nothing until a live
 * guard or recorder has raised that thread's depth. The totals only ever grow; each object
 * remembers the total at its construction and reports the difference. Because that state is
 * thread-local, an object has to be made, read and destroyed on the thread it watches. Only the
 * tracing switch and the cached library function pointers are shared between threads.
 */
#include "AllocationGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>
#include <pthread.h>

// The test binary counts, per thread, every block that reaches the C allocator, which is where operator new
// and the framework's own containers both end up. In a plain build it replaces malloc and its relatives with
// functions that count and then call the C library's allocator; a sanitizer owns the allocator itself, so
// there the sanitizer's allocation hooks count instead. operator new and delete are replaced too, so that
// they go through malloc and free in either build.
//
// Mutexes are recorded by replacing pthread_mutex_lock and pthread_mutex_trylock with functions that note
// the mutex and call the C library's own. ThreadSanitizer intercepts those functions itself, so under it
// nothing is recorded.
//
// Counting is a thread-local increment with a constant initialiser: it never allocates or locks.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZORVAN_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZORVAN_SANITIZED_ALLOCATOR 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
// Kept apart from the allocator macro because AddressSanitizer sets only that one: in such a build
// the hooks count allocations while the mutex functions below are still replaced.
#define ZORVAN_SANITIZED_MUTEXES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORVAN_SANITIZED_MUTEXES 1
#endif
#endif

// Keeps the replacements visible to the dynamic linker even when the build hides symbols by
// default, so that calls from shared libraries reach them too.
#define ZORVAN_EXPORTED __attribute__((visibility("default")))

namespace
{
// Number of live guards on this thread; a depth instead of a flag, so that an inner guard's end
// does not stop the outer one's counting.
thread_local int guardDepth = 0;
thread_local std::int64_t allocations = 0;
thread_local std::int64_t deallocations = 0;

std::atomic<bool> tracing{false};
// Set while a stack is being written, so that allocations, frees and locks made by the tracing
// itself are neither counted nor traced again.
thread_local bool insideTrace = false;

thread_local int recorderDepth = 0;
// Borrowed from the live recorder's caller; null means that no lock is traced, whatever the
// tracing switch says.
thread_local const std::vector<const void*>* allowedMutexes = nullptr;
thread_local std::int64_t lockCalls = 0;
// Fixed storage, so that noting a mutex needs no heap. Only the first numLockedMutexes entries
// belong to the current recorder; later ones may be left from an earlier one.
thread_local const void* lockedMutexes[test::LockRecorder::capacity] = {};
thread_local int numLockedMutexes = 0;

void writeText(const char* text) noexcept
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    // Goes straight to the descriptor, because stdio could allocate or lock. The result is taken
    // only to satisfy a warning about ignoring it.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
}

// Writes the calling stack to stderr without allocating (backtrace() was warmed up at start).
void trace(const char* what) noexcept
{
    if (insideTrace)
        return;
    insideTrace = true;
    void* frames[48];
    const int count = backtrace(frames, 48);
    writeText(what);
    // This variant writes to the descriptor, whereas backtrace_symbols() would return its strings
    // in a malloc'd block.
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeText("\n");
    insideTrace = false;
}

// backtrace() loads its unwinder, allocating, the first time it runs: that happens here, at start.
[[maybe_unused]] const int backtraceReady = []
{
    void* frame[1];
    return backtrace(frame, 1);
}();

inline void noteAllocation() noexcept
{
    if (guardDepth > 0 && !insideTrace)
    {
        ++allocations;
        if (tracing.load(std::memory_order_relaxed))
            trace("allocation on a guarded thread:\n");
    }
}

inline void noteFree(const volatile void* p) noexcept
{
    // Freeing null releases nothing, so it does not count.
    if (p != nullptr && guardDepth > 0 && !insideTrace)
    {
        ++deallocations;
        if (tracing.load(std::memory_order_relaxed))
            trace("free on a guarded thread:\n");
    }
}

[[maybe_unused]] void noteLock(const void* mutex) noexcept
{
    if (recorderDepth == 0 || insideTrace)
        return;
    // Raised before the search for duplicates, so repeats count: locking A, B, A gives three calls
    // but two recorded mutexes.
    ++lockCalls;
    // Checked on each call and not just the first for a mutex, so a disallowed lock taken
    // repeatedly is traced every time.
    if (allowedMutexes != nullptr && tracing.load(std::memory_order_relaxed) &&
        std::find(allowedMutexes->begin(), allowedMutexes->end(), mutex) == allowedMutexes->end())
        trace("lock outside the allowed ones:\n");
    for (int i = 0; i < numLockedMutexes; ++i)
        if (lockedMutexes[i] == mutex)
            return;
    if (numLockedMutexes < test::LockRecorder::capacity)
        lockedMutexes[numLockedMutexes++] = mutex;
}
} // namespace

//==============================================================================
#if defined(ZORVAN_SANITIZED_ALLOCATOR)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
void mallocHook(const volatile void*, std::size_t) noexcept
{
    noteAllocation();
}

void freeHook(const volatile void* p) noexcept
{
    noteFree(p);
}

// The variable exists so that the hooks are installed during static initialisation, before the
// tests run.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
} // namespace

#else

// The C library's own entry points. The replacements call these by name, since calling malloc or
// free from within them would recurse, and looking them up with dlsym could itself allocate.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* p, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void* __libc_valloc(std::size_t size);
    void* __libc_pvalloc(std::size_t size);
    void __libc_free(void* p);

    ZORVAN_EXPORTED void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    ZORVAN_EXPORTED void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    ZORVAN_EXPORTED void* realloc(void* p, std::size_t size) noexcept
    {
        // Counts as one allocation and no free, even when the old block is released because the
        // data moved.
        noteAllocation();
        return __libc_realloc(p, size);
    }

    ZORVAN_EXPORTED void free(void* p) noexcept
    {
        noteFree(p);
        __libc_free(p);
    }

    ZORVAN_EXPORTED void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    ZORVAN_EXPORTED void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    ZORVAN_EXPORTED int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        // Only powers of two that are multiples of the pointer size pass. With 8-byte pointers, 24
        // passes the first test but fails the second, as 24 & 23 is 16. Zero passes both, hence
        // the third test. Rejected calls are not counted and leave the result untouched.
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;
        noteAllocation();
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    ZORVAN_EXPORTED void* valloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc(size);
    }

    ZORVAN_EXPORTED void* pvalloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc(size);
    }
}

#endif

//==============================================================================
#if !defined(ZORVAN_SANITIZED_MUTEXES)

namespace
{
using MutexFunction = int (*)(pthread_mutex_t*);

std::atomic<MutexFunction> nextLock{nullptr};
std::atomic<MutexFunction> nextTryLock{nullptr};

// Looked up on first use: a mutex can be locked before this file's static initialisers have run.
MutexFunction next(std::atomic<MutexFunction>& cached, const char* name) noexcept
{
    // Two threads may both find null here and look the function up; they get the same address, so
    // the second store changes nothing.
    auto function = cached.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        // RTLD_NEXT skips the definition in this program; an ordinary lookup could find the
        // replacement, which would then call itself forever.
        function = reinterpret_cast<MutexFunction>(dlsym(RTLD_NEXT, name));
        cached.store(function, std::memory_order_release);
    }
    return function;
}
} // namespace

extern "C"
{
    ZORVAN_EXPORTED int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
    {
        // Noted before the call, so a lock is on record even while the thread is still waiting for
        // it.
        noteLock(mutex);
        return next(nextLock, "pthread_mutex_lock")(mutex);
    }

    ZORVAN_EXPORTED int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
    {
        // The attempt is what counts: a try-lock that fails is recorded like one that succeeds.
        noteLock(mutex);
        return next(nextTryLock, "pthread_mutex_trylock")(mutex);
    }
}

#endif

//==============================================================================
namespace test
{
AllocationGuard::AllocationGuard() noexcept
    : start(allocations)
    , startFrees(deallocations)
{
    // With guards nested, an outer one made at total 5 and an inner one made at 7 report 4 and 2
    // once the total is 9.
    ++guardDepth;
}

AllocationGuard::~AllocationGuard() noexcept
{
    --guardDepth;
}

std::int64_t AllocationGuard::getCount() const noexcept
{
    return allocations - start;
}

std::int64_t AllocationGuard::getFreeCount() const noexcept
{
    return deallocations - startFrees;
}

//==============================================================================
void setGuardTracing(bool on) noexcept
{
    // Applies to guards and recorders on all threads, not just the caller's.
    tracing = on;
}

LockRecorder::LockRecorder(const std::vector<const void*>* allowed) noexcept
    : start(lockCalls)
{
    // The list is shared by all recorders of a thread, so a second one made while the first lives
    // would empty the first one's record. This is why they do not nest.
    numLockedMutexes = 0;
    allowedMutexes = allowed;
    ++recorderDepth;
}

LockRecorder::~LockRecorder() noexcept
{
    // Recording stops before the allowed list is dropped, and the caller may destroy that list
    // only after this.
    --recorderDepth;
    allowedMutexes = nullptr;
}

bool LockRecorder::isAvailable() noexcept
{
#if defined(ZORVAN_SANITIZED_MUTEXES)
    return false;
#else
    return true;
#endif
}

std::int64_t LockRecorder::getLockCount() const noexcept
{
    return lockCalls - start;
}

std::vector<const void*> LockRecorder::getMutexes() const
{
    // Read before the vector allocates, so a mutex locked while building the copy is left out of
    // it.
    const int count = numLockedMutexes;
    std::vector<const void*> copy(lockedMutexes, lockedMutexes + count);
    return copy;
}

// An empty record gives true, which includes every call in builds where isAvailable() is false.
bool LockRecorder::onlyFrom(const std::vector<const void*>& allowed) const
{
    for (int i = 0; i < numLockedMutexes; ++i)
        if (std::find(allowed.begin(), allowed.end(), lockedMutexes[i]) == allowed.end())
            return false;
    return true;
}
} // namespace test

//==============================================================================
// operator new and delete go through malloc and free, which count. clang's ThreadSanitizer links its own
// operator new and delete into the program, which reach its allocator and so its hooks: there they stay.
#if !(defined(ZORVAN_SANITIZED_MUTEXES) && defined(__clang__))
namespace
{
void* allocate(std::size_t size)
{
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc traditionally requires: 100 bytes
    // at 64 give 163 / 64 * 64 = 128, and 0 bytes give 64.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Bypasses allocate(), since null is already the answer this form owes its caller.
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    // An exception leaving this noexcept function would end the program, so the failure is turned
    // into null here.
    try
    {
        return allocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

// Blocks from aligned_alloc are released by plain free, so the aligned forms can ignore the
// alignment, just as the sized ones ignore the size.
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#endif
