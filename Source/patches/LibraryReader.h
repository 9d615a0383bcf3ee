#pragma once

#include "patches/LibraryFiles.h"
#include "patches/LibraryScanResult.h"
#include "patches/PatchLibraryTask.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <set>
#include <vector>

// Reads a library away from the message thread: the folders walked and every file looked at, the files
// whose entries are known and unchanged since (see PatchFileStamp) taken as known, the others read. The
// files are the truth; what is known is only a hint.
//
// The first read of a library knows the cache's entries: it lists what the folders hold now (a patch copied
// in, a file changed or swapped, a favourite another program set, a file gone), and writes the cache again
// when that differs from it. A check of a library knows the library as it stood: it finds what other
// processes or programs changed since, entry by entry. The result goes to deliver, on the reading thread; a
// read asked to stop (its library closing) delivers nothing and writes no cache.
class LibraryReader final : private juce::Thread, public PatchLibraryTask
{
public:
    enum class Kind
    {
        // The library's first read, from its cache when there is one.
        first,
        // A check of the library as it stands against the files.
        check
    };

    struct Read
    {
        LibraryScanResult result;
        juce::Array<juce::File> found;
        // The read began from the cache.
        bool fromCache = false;
        // For a check: the files whose entries differ from what was known, each with its entry as read now
        // (invalid: the file holds no entry of the library any more).
        std::vector<std::pair<juce::String, juce::ValueTree>> changes;
        // Why the cache the read wrote could not be written (the file and the system's reason); empty when
        // it was written or needed no write.
        juce::String cacheFailure;
    };

    struct Job
    {
        Kind kind = Kind::first;
        juce::File cacheFile;
        juce::Array<juce::File> folders;
        LibraryWalk::Limits limits;
        // For a check: the entries known of each file, and the paths of every entry known (a file may be
        // known by more than one entry while the library has not caught up with it).
        LibraryFiles::KnownFiles known;
        std::set<juce::String> knownPaths;
    };

    LibraryReader(Job job, std::function<void(Read)> deliver);
    // Asks the read to stop and waits for it.
    ~LibraryReader() override;

    void start();
    bool isReading() const { return reading.load(); }
    double getProgress() const { return progress.load(); }

    bool stopRequested() const override { return threadShouldExit(); }
    void setProgress(double share) override { progress.store(share); }

    // The read of a job on the calling thread; task may be null.
    static Read readNow(const Job& job, PatchLibraryTask* task);

    // Runs on the reading thread before a first read reads anything, with the reader; tests hold a read
    // there.
    static std::function<void(LibraryReader&)> readStarts;

private:
    void run() override;

    const Job job;
    std::function<void(Read)> deliver;
    std::atomic<double> progress{0.0};
    std::atomic<bool> reading{false};

    JUCE_DECLARE_NON_COPYABLE(LibraryReader)
};
