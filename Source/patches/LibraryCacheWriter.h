#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Writes the library cache on a thread of its own, so that an action that changes one entry does not hold
// the message thread while the whole library is compressed and synced to disk. Writes keep their order:
// a tree queued replaces a queued one not yet begun (only the newest content matters), and nothing older
// lands after something newer. Each write replaces the file whole (see AtomicFileWriter), so a crash
// leaves the cache as it was before or after a write, never half.
//
// Readers of the file in this process wait for the writes queued before they read (waitForWritesTo, which
// the compressed-tree reader calls), so a cache read back, by this instance or another, holds everything
// written before. The destructor finishes what is queued before it returns: an instance that closes loses
// no write.
class LibraryCacheWriter final : private juce::Thread
{
public:
    explicit LibraryCacheWriter(juce::File cacheFile);
    ~LibraryCacheWriter() override;

    // Queues the tree, which no one else may change any more, as the file's next content.
    void writeInBackground(juce::ValueTree tree);
    // The same for a tree made on the writing thread, from what the function holds (which no one else may
    // change any more): the making costs the caller nothing.
    void writeInBackground(std::function<juce::ValueTree()> makeTree);
    // Queues the tree and waits until it is on disk; false when that write failed.
    bool writeAndWait(juce::ValueTree tree);
    // Returns once everything queued before the call has been written (or has failed).
    void waitUntilWritten();
    // Whether the last write that ended failed.
    bool lastWriteFailed() const;
    // Told on the writing thread of each write that fails, with the file and the system's reason; null
    // tells no one. Once set to null, it is called no more.
    void setFailureHandler(std::function<void(const juce::String& reason)> handler);

    // Waits for every write to the file queued in this process before the call; any thread.
    static void waitForWritesTo(const juce::File& file);

    // Runs on the writing thread just before each write, with the file; tests hold a write there.
    static std::function<void(const juce::File&)> writeStarts;

private:
    void run() override;

    const juce::File file;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::function<juce::ValueTree()> queued;
    std::uint64_t lastQueued = 0, lastWritten = 0;
    bool failed = false;
    bool closing = false;
    std::function<void(const juce::String&)> onFailure;

    JUCE_DECLARE_NON_COPYABLE(LibraryCacheWriter)
};
