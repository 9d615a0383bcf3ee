#pragma once

#include "patches/PatchLibraryTask.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

// Reads an instance's library away from the thread that builds the instance: the cache when there is one,
// otherwise every file of the library folders (and then writes the cache). The result goes to deliver, on
// the reading thread, once the whole library has been read; a read asked to stop (the instance closing)
// delivers nothing and writes no cache, so the next start reads everything again.
class LibraryReader final : private juce::Thread, public PatchLibraryTask
{
public:
    struct Read
    {
        TKJuce_UPB_MDL_Manager::ScanResult result;
        juce::Array<juce::File> found;
        // True when the entries came from the cache: its file lists (damaged, legacy, duplicates) are
        // not known then.
        bool fromCache = false;
    };

    LibraryReader(juce::File cacheFile, juce::Array<juce::File> folders, LibraryWalk::Limits limits,
                  std::function<void(Read)> deliver);
    // Asks the read to stop and waits for it.
    ~LibraryReader() override;

    void start();
    bool isReading() const { return reading.load(); }
    double getProgress() const { return progress.load(); }

    bool stopRequested() const override { return threadShouldExit(); }
    void setProgress(double share) override { progress.store(share); }

    // Runs on the reading thread before anything is read, with the reader; tests hold a read there.
    static std::function<void(LibraryReader&)> readStarts;

private:
    void run() override;

    const juce::File cacheFile;
    const juce::Array<juce::File> folders;
    const LibraryWalk::Limits limits;
    std::function<void(Read)> deliver;
    std::atomic<double> progress{0.0};
    std::atomic<bool> reading{false};

    JUCE_DECLARE_NON_COPYABLE(LibraryReader)
};
