#include "patches/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every temporary name starts so, is hidden, and ends with an extension the library scan never reads.
// Its length is fixed (27 bytes), far below the 255 a folder allows, so that the longest name a file may
// have can still be written through it.
const juce::String temporaryPrefix{".zv3w-"};
const juce::String temporarySuffix{".tmp"};

std::mutex faultLock;
std::function<int(const juce::File&)> injectedFault;

int faultFor(const juce::File& target)
{
    const std::lock_guard<std::mutex> lock(faultLock);
    return injectedFault != nullptr ? injectedFault(target) : 0;
}

juce::String reasonFor(int error)
{
    return juce::String(std::strerror(error));
}

juce::Result failure(const juce::String& what, const juce::File& file, int error)
{
    return juce::Result::fail(what + " " + file.getFullPathName().quoted() + ": " + reasonFor(error));
}

// A temporary file of its own in the target's folder, open for writing and locked: writers on several threads
// at once (the message thread, a browser task, a host saving on its own) and in several processes on one
// folder each get a file of their own. The name holds a count of this process's names and a draw of a
// generator of this call alone (a shared one draws the same number for two threads that call it together),
// and the file is created only when the name is free, in one step (O_EXCL), which no one else can then take.
int createTemporarySibling(const juce::File& folder, juce::File& temporary, int& error)
{
    static std::atomic<juce::uint32> namesMade{0};
    juce::Random random;
    error = EEXIST;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto count = juce::String::toHexString(static_cast<int>(namesMade++)).paddedLeft('0', 8);
        const auto draw = juce::String::toHexString(random.nextInt()).paddedLeft('0', 8);
        temporary =
            folder.getChildFile(temporaryPrefix + count.getLastCharacters(8) + "-" + draw + temporarySuffix);
        const auto fd =
            ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            // Held until the file is renamed or removed: removeAbandonedTemporaries leaves a locked file
            // alone.
            ::flock(fd, LOCK_EX);
            return fd;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    temporary = juce::File();
    return -1;
}

// Writes every byte, going on after a partial write (which is how a disk that fills up answers first).
int writeAll(int fd, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*>(data);
    while (numBytes > 0)
    {
        const auto done = ::write(fd, bytes, numBytes);
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
        bytes += done;
        numBytes -= static_cast<size_t>(done);
    }
    return 0;
}

void syncFolder(const juce::File& folder)
{
    // The rename itself reaches the disk with the folder; a system that cannot sync a folder still renamed.
    const auto fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The bytes into the open temporary file and synced to disk: 0, or the error number of the step that failed.
int fillTemporary(int fd, const juce::File& target, const void* data, size_t numBytes)
{
    // A file that is replaced keeps who may read it.
    struct stat old
    {
    };
    if (::stat(target.getFullPathName().toRawUTF8(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    auto error = writeAll(fd, data, numBytes);
    // fsync reports what never reached the disk, on network file systems too.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    return error;
}
} // namespace

namespace AtomicFileWriter
{
juce::Result writeFile(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File())
        return juce::Result::fail("No file to write.");
    if (target.isDirectory())
        return failure("Could not write", target, EISDIR);

    const auto folder = target.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail("Could not create the folder " + folder.getFullPathName().quoted() + ": " +
                                  made.getErrorMessage());
    if (const auto fault = faultFor(target); fault != 0)
        return failure("Could not write into the folder", folder, fault);

    juce::File temporary;
    int error = 0;
    const auto fd = createTemporarySibling(folder, temporary, error);
    if (fd < 0)
        return failure("Could not write into the folder", folder, error);

    error = fillTemporary(fd, target, data, numBytes);
    // rename replaces the target in one step, so the target is never absent while it is being replaced. The
    // lock is held until then.
    if (error == 0 &&
        ::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return failure("Could not write", target, error);
    }
    syncFolder(folder);
    return juce::Result::ok();
}

bool replaceFileContent(const juce::File& target, const void* data, size_t numBytes)
{
    return writeFile(target, data, numBytes).wasOk();
}

bool isTemporaryName(const juce::String& fileName)
{
    if (fileName.startsWith(temporaryPrefix) && fileName.endsWith(temporarySuffix))
        return true;
    // Earlier versions named it "." + the target's name + "." + count + "-" + draw + ".tmp".
    if (!fileName.startsWithChar('.') || !fileName.endsWith(temporarySuffix))
        return false;
    const auto stem =
        fileName.dropLastCharacters(temporarySuffix.length()).fromLastOccurrenceOf(".", false, false);
    const auto parts = juce::StringArray::fromTokens(stem, "-", {});
    return parts.size() == 2 && parts[0].isNotEmpty() && parts[1].isNotEmpty() &&
           parts[0].containsOnly("0123456789abcdef") && parts[1].containsOnly("0123456789abcdef") &&
           fileName.length() > stem.length() + temporarySuffix.length() + 2;
}

int removeAbandonedTemporaries(const juce::File& folder, int minimumAgeMilliseconds)
{
    if (!folder.isDirectory())
        return 0;
    int removed = 0;
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (!isTemporaryName(file.getFileName()))
            continue;
        const auto fullPath = file.getFullPathName();
        const auto* path = fullPath.toRawUTF8();
        struct stat info
        {
        };
        if (::lstat(path, &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const auto lastChange = juce::Time(static_cast<juce::int64>(info.st_mtime) * 1000);
        if ((now - lastChange).inMilliseconds() < minimumAgeMilliseconds)
            continue;
        const auto fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A writer holds its file locked until it is renamed away: a lock taken here means no one writes it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void setFaultForTests(std::function<int(const juce::File& target)> fault)
{
    const std::lock_guard<std::mutex> lock(faultLock);
    injectedFault = std::move(fault);
}
} // namespace AtomicFileWriter
