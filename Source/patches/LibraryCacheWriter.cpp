#include "patches/LibraryCacheWriter.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryLock.h"

#include <algorithm>
#include <vector>

std::function<void(const juce::File&)> LibraryCacheWriter::writeStarts;

namespace
{
// Every writer of the process, so that a reader of a file can wait for the writes queued to it.
std::mutex& writersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<LibraryCacheWriter*>& writers()
{
    static std::vector<LibraryCacheWriter*> all;
    return all;
}
} // namespace

LibraryCacheWriter::LibraryCacheWriter(juce::File cacheFile)
    : juce::Thread("LibraryCacheWriter")
    , file(std::move(cacheFile))
{
    {
        const std::lock_guard<std::mutex> guard(writersLock());
        writers().push_back(this);
    }
    startThread();
}

LibraryCacheWriter::~LibraryCacheWriter()
{
    {
        // A reader waiting on this writer holds the list's lock until it is done, so the writer stays.
        const std::lock_guard<std::mutex> guard(writersLock());
        auto& all = writers();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        closing = true;
    }
    changed.notify_all();
    // What is queued is still written: the thread ends only once nothing is left.
    stopThread(-1);
}

void LibraryCacheWriter::writeInBackground(juce::ValueTree tree)
{
    writeInBackground([made = std::move(tree)] { return made; });
}

void LibraryCacheWriter::writeInBackground(std::function<juce::ValueTree()> makeTree)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        queued = std::move(makeTree);
        ++lastQueued;
    }
    changed.notify_all();
}

bool LibraryCacheWriter::writeAndWait(juce::ValueTree tree)
{
    writeInBackground(std::move(tree));
    std::unique_lock<std::mutex> guard(lock);
    const auto mine = lastQueued;
    changed.wait(guard, [&] { return lastWritten >= mine; });
    // A newer tree queued meanwhile may have replaced this one; its write then answers for it.
    return !failed;
}

void LibraryCacheWriter::waitUntilWritten()
{
    std::unique_lock<std::mutex> guard(lock);
    const auto mine = lastQueued;
    changed.wait(guard, [&] { return lastWritten >= mine; });
}

bool LibraryCacheWriter::lastWriteFailed() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return failed;
}

void LibraryCacheWriter::setFailureHandler(std::function<void(const juce::String&)> handler)
{
    const std::lock_guard<std::mutex> guard(lock);
    onFailure = std::move(handler);
}

void LibraryCacheWriter::waitForWritesTo(const juce::File& target)
{
    const std::lock_guard<std::mutex> guard(writersLock());
    for (auto* writer : writers())
        if (writer->file == target && juce::Thread::getCurrentThread() != static_cast<juce::Thread*>(writer))
            writer->waitUntilWritten();
}

void LibraryCacheWriter::run()
{
    for (;;)
    {
        std::function<juce::ValueTree()> makeTree;
        std::uint64_t number = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [this] { return queued != nullptr || closing; });
            if (queued == nullptr)
                return;
            makeTree = std::move(queued);
            queued = nullptr;
            number = lastQueued;
        }

        if (writeStarts != nullptr)
            writeStarts(file);
        // The tree is made before the library's lock is taken, and the lock held for the write alone: other
        // processes write this file too, and wait for it no longer than the write takes.
        const auto tree = makeTree();
        auto result = juce::Result::ok();
        {
            const LibraryLock libraryLock(file);
            result = libraryLock.isHeld() ? writeValueTreeToCompressedFile(tree, file)
                                          : juce::Result::fail(libraryLock.failure());
        }
        const bool written = result.wasOk();
        makeTree = nullptr;

        {
            const std::lock_guard<std::mutex> guard(lock);
            failed = !written;
            lastWritten = number;
            // Under the lock: a handler set to null is called no more.
            if (!written && onFailure != nullptr)
                onFailure(result.getErrorMessage());
        }
        changed.notify_all();
    }
}
