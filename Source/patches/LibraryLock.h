#pragma once

#include <juce_core/juce_core.h>

/**
    The lock every process on a library honours for a read-modify-write of its files: a patch file's metadata
    or collection rewritten, a patch renamed, a collection renamed or deleted, a save's check of what its
    file holds and the write that follows. The holder reads the file again under it, so no other process's
    change made meanwhile is written over.

    It is the advisory lock (flock) of the library's own lock file, beside its cache: every process on the
    library has that file, and the system lets go of the lock when a process dies, so a crashed holder never
    keeps it. The file is never replaced, so a lock on it stays a lock on the library (the settings' lock is
    on their folder, and the two never wait for each other). Within the process one thread holds it at a
    time; a thread that holds it may take it again.

    Any thread. A holder never waits for another thread that may take it.
*/
class LibraryLock
{
public:
    // Waits up to timeoutMilliseconds; cacheFile: the library's cache file (an empty one: nothing to lock,
    // and the lock counts as held).
    explicit LibraryLock(const juce::File& cacheFile, int timeoutMilliseconds = defaultWaitMilliseconds);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    bool isHeld() const noexcept { return held; }
    // Why it is not held, naming the folder and the reason, for the user.
    const juce::String& failure() const noexcept { return why; }

    // The lock file of the library whose cache that is.
    static juce::File lockFileOf(const juce::File& cacheFile)
    {
        return cacheFile.getSiblingFile("UPB_library.lock");
    }

    // Long enough for another process's collection rename to let go between two files.
    static constexpr int defaultWaitMilliseconds = 10000;

private:
    bool held = false;
    bool ownsProcessLock = false;
    int descriptor = -1;
    juce::String lockPath;
    juce::String why;
};
