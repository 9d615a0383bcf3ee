#include "patches/LibraryReader.h"

#include "patches/LibraryCache.h"
#include "patches/LibraryPicture.h"
#include "patches/PatchIdentifiers.h"

#include <unordered_set>

LibraryReader::LibraryReader(Job jobToRead, std::function<void(Read)> deliverRead)
    : juce::Thread("LibraryReader")
    , job(std::move(jobToRead))
    , deliver(std::move(deliverRead))
{
}

LibraryReader::~LibraryReader()
{
    // Every file is polled for the stop: the wait is one file's read at most.
    signalThreadShouldExit();
    stopThread(-1);
}

void LibraryReader::start()
{
    reading.store(true);
    startThread(juce::Thread::Priority::low);
}

std::function<void(LibraryReader&)> LibraryReader::readStarts;

namespace
{
// Whether a read found exactly what its cache holds: every entry the cache's own, in its order, none dropped,
// the same cut. Such a cache is not written again.
bool sameAsCache(const LibraryScanResult& read, const LibraryScanResult& cached)
{
    return read.entries == cached.entries && cached.droppedFromCache == 0 && read.walkCut == cached.walkCut;
}
} // namespace

LibraryReader::Read LibraryReader::readNow(const Job& job, PatchLibraryTask* task)
{
    Read read;
    if (job.kind == Kind::check)
    {
        read.result = LibraryFiles::scan(task, job.folders, read.found, nullptr, job.limits, &job.known);
        if (task != nullptr && task->stopRequested())
            return read;
        // What differs: an entry read anew (not the known one), and a known file that holds no entry now.
        std::unordered_set<juce::String> listed;
        for (const auto& entry : read.result.entries)
        {
            const auto path = entry[PatchIds::path].toString();
            listed.insert(path);
            const auto known = job.known.find(path);
            if (known == job.known.end() || known->second != entry)
                read.changes.emplace_back(path, entry);
        }
        for (const auto& path : job.knownPaths)
            if (listed.count(path) == 0)
                read.changes.emplace_back(path, juce::ValueTree());
        return read;
    }

    // The cache is only a hint: each of its entries serves while its file is as it was when read.
    LibraryFiles::KnownFiles known;
    auto cached = LibraryCache::read(job.cacheFile, &job.folders);
    if (cached.has_value())
    {
        read.fromCache = true;
        known.reserve(static_cast<size_t>(cached->entries.size()));
        for (const auto& entry : cached->entries)
            known.emplace(entry[PatchIds::path].toString(), entry);
    }
    // The first start's read knows no legacy test yet: the owner sorts the legacy files out of the skipped
    // ones when it takes the result.
    read.result = LibraryFiles::scan(task, job.folders, read.found, nullptr, job.limits, &known);
    if (task != nullptr && task->stopRequested())
        return read;
    if (!cached.has_value() || !sameAsCache(read.result, *cached))
        if (const auto written = LibraryCache::write(read.result, job.cacheFile); written.failed())
            read.cacheFailure = written.getErrorMessage();
    return read;
}

void LibraryReader::run()
{
    if (job.kind == Kind::first && readStarts != nullptr)
        readStarts(*this);
    if (threadShouldExit())
    {
        reading.store(false);
        return;
    }

    auto read = readNow(job, this);
    if (threadShouldExit())
    {
        reading.store(false);
        return;
    }
    // The look-ups are made here too: the thread that takes the read over then only swaps them in.
    if (job.kind == Kind::first)
        LibraryPicture::prepareLookups(read.result);
    progress.store(1.0);
    if (!threadShouldExit())
        deliver(std::move(read));
    reading.store(false);
}
