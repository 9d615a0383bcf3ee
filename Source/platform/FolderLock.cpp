#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{
FolderLock::FolderLock(juce::File folderToLock)
    : folder(std::move(folderToLock))
{
}

FolderLock::~FolderLock()
{
    exit();
}

FolderLock::Result FolderLock::enter(int timeoutMilliseconds)
{
    if (isHeld())
        return Result::entered;

    // A lock on the folder rather than on the file: the file is replaced by a rename, which would leave a
    // lock on the old file behind, and a lock file of its own would be one more file in the user's folder.
    // flock, unlike fcntl's record locks, also keeps out a second descriptor of this same process.
    const auto fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Result::unavailable;

    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, timeoutMilliseconds));
    for (;;)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return Result::entered;
        }
        const auto error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || juce::Time::getMillisecondCounter() >= end)
        {
            ::close(fd);
            return error == EWOULDBLOCK ? Result::busy : Result::unavailable;
        }
        juce::Thread::sleep(5);
    }
}

void FolderLock::exit()
{
    if (!isHeld())
        return;
    // Closing the only descriptor of the open file releases its lock.
    ::close(descriptor);
    descriptor = -1;
}
} // namespace platform
