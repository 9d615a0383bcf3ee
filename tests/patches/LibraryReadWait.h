#pragma once

#include "TestHelpers.h"
#include "patches/LibraryReader.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <gtest/gtest.h>

#include <atomic>

namespace test
{
// Waits until an instance's first read of its library has ended (it reads on a thread of its own), and the
// check against the files that an instance starting on a library already read makes: a check still under way
// would read the files a test writes next, and take them in at a moment of its own.
inline void waitForLibrary(const TKJuce_UniversalPatchManager& manager)
{
    if (!pumpUntil(
            [&]
            { return !manager.isReadingLibrary() && !manager.libraryDatabase.sharedLibrary().isChecking(); }))
        ADD_FAILURE() << "the library read did not end";
}

// Holds every read at its start until released (or until its instance closes).
class HeldLibraryReads
{
public:
    HeldLibraryReads() = default;
    ~HeldLibraryReads() { LibraryReader::readStarts = nullptr; }
    HeldLibraryReads(const HeldLibraryReads&) = delete;
    HeldLibraryReads& operator=(const HeldLibraryReads&) = delete;

    void holdReads()
    {
        LibraryReader::readStarts = [this](LibraryReader& starting)
        {
            reader.store(&starting);
            held.store(true);
            while (!released.wait(5))
                if (starting.stopRequested())
                    return;
        };
    }
    void release() { released.signal(); }

    // Releases the read and waits until it has handed its result to the message thread, where it lands
    // with the next messages handled.
    void releaseUntilRead()
    {
        release();
        const auto until = juce::Time::getMillisecondCounter() + test::patienceMilliseconds;
        while (reader.load() != nullptr && reader.load()->isReading() &&
               juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep(1);
        EXPECT_FALSE(reader.load() != nullptr && reader.load()->isReading()) << "the read did not end";
    }

    std::atomic<bool> held{false};
    // The read held, until its result has landed (the instance then lets it go).
    std::atomic<LibraryReader*> reader{nullptr};
    juce::WaitableEvent released{true};
};
} // namespace test
