#include "patches/LibraryLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// flock keeps out every other descriptor, this process's own too: one thread of the process holds library
// locks at a time, and it takes each file's once.
std::recursive_mutex& processLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Tried over and over rather than waited for with a timed lock: a timed lock's wait is one the thread
// sanitizer does not see, and it takes the unlock after it for a fault. A library lock is waited for while
// another thread writes a file or two.
bool takeProcessLock(int timeoutMilliseconds)
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMilliseconds));
    for (;;)
    {
        if (processLock().try_lock())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

thread_local std::vector<juce::String> locksHeldHere;
} // namespace

LibraryLock::LibraryLock(const juce::File& cacheFile, int timeoutMilliseconds)
{
    if (cacheFile == juce::File())
    {
        held = true;
        return;
    }
    const auto lockFile = lockFileOf(cacheFile);
    const auto folder = lockFile.getParentDirectory();
    const auto busyText = [&folder]
    {
        return "The library is busy: another program or instance held its lock in " +
               folder.getFullPathName().quoted() + " for too long.";
    };
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(std::max(0, timeoutMilliseconds));
    if (!takeProcessLock(timeoutMilliseconds))
    {
        why = busyText();
        return;
    }
    ownsProcessLock = true;

    const auto path = lockFile.getFullPathName();
    if (std::find(locksHeldHere.begin(), locksHeldHere.end(), path) != locksHeldHere.end())
    {
        held = true;
        return;
    }

    const auto fail = [this, &folder, &lockFile](const juce::String& reason)
    {
        why = "The library's lock " + lockFile.getFileName().quoted() + " in " +
              folder.getFullPathName().quoted() + " cannot be taken: " + reason + ".";
    };
    folder.createDirectory();
    const auto fd = ::open(path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(std::strerror(errno));
    else
        for (;;)
        {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            {
                descriptor = fd;
                lockPath = path;
                locksHeldHere.push_back(path);
                held = true;
                return;
            }
            const auto error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK)
                fail(std::strerror(error));
            else if (juce::Time::getMillisecondCounter() >= end)
                why = busyText();
            else
            {
                juce::Thread::sleep(2);
                continue;
            }
            ::close(fd);
            break;
        }
    ownsProcessLock = false;
    processLock().unlock();
}

LibraryLock::~LibraryLock()
{
    if (descriptor >= 0)
    {
        // Closing the only descriptor of the open file lets go of its lock.
        ::close(descriptor);
        locksHeldHere.erase(std::remove(locksHeldHere.begin(), locksHeldHere.end(), lockPath),
                            locksHeldHere.end());
    }
    if (ownsProcessLock)
        processLock().unlock();
}
