#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
/**
    An exclusive lock on a folder, respected by every other process and by every other FolderLock in this
    process: its holder may read and replace the folder's files as one step. It is released by exit, by the
    destructor, and by the system when the holding process ends, so a crashed holder never keeps it.
*/
class FolderLock
{
public:
    enum class Result
    {
        entered,
        busy,       // another holder kept it for the whole wait
        unavailable // the folder cannot be opened
    };

    explicit FolderLock(juce::File folderToLock);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits up to timeoutMilliseconds for the lock; 0 tries once.
    Result enter(int timeoutMilliseconds);
    void exit();
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    juce::File folder;
    int descriptor = -1;
};
} // namespace platform
