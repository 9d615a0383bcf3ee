#include "patches/LibraryReader.h"

LibraryReader::LibraryReader(juce::File cache, juce::Array<juce::File> libraryFolders,
                             LibraryWalk::Limits walkLimits, std::function<void(Read)> deliverRead)
    : juce::Thread("LibraryReader")
    , cacheFile(std::move(cache))
    , folders(std::move(libraryFolders))
    , limits(walkLimits)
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

void LibraryReader::run()
{
    if (readStarts != nullptr)
        readStarts(*this);
    if (threadShouldExit())
    {
        reading.store(false);
        return;
    }

    Read read;
    if (auto cached = TKJuce_UPB_MDL_Manager::readCacheFile(cacheFile, &folders))
    {
        read.result = std::move(*cached);
        read.fromCache = true;
    }
    else
    {
        // The first start's scan knows no legacy test yet: the owner sorts the legacy files out of the
        // skipped ones when it takes the result.
        read.result = TKJuce_UPB_MDL_Manager::scanLibrary(this, folders, read.found, nullptr, limits);
        if (threadShouldExit())
        {
            reading.store(false);
            return;
        }
        TKJuce_UPB_MDL_Manager::writeCache(read.result, cacheFile);
    }
    // The look-ups are made here too: the thread that takes the read over then only swaps them in.
    TKJuce_UPB_MDL_Manager::prepareLookups(read.result);
    progress.store(1.0);
    if (!threadShouldExit())
        deliver(std::move(read));
    reading.store(false);
}
