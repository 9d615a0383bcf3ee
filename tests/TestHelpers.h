#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace test
{
// Whether this test binary runs under AddressSanitizer or ThreadSanitizer (the Debug builds of
// tools/test.sh), where rendering is many times slower: long renders are cut short there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
#else
inline constexpr bool sanitizedBuild = false;
#endif

// Runs the message loop for a while so that timers and async updates fire.
inline void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// How long a test waits for a condition at most: on a loaded machine a timer, a thread or another process can
// be late by many seconds, so the ceiling only ends a hang.
inline constexpr int patienceMilliseconds = 120000;

// Pumps the message loop until the condition holds or a hang reaches the ceiling; returns the condition.
template <typename Condition>
bool pumpUntil(Condition&& condition, int timeoutMilliseconds = patienceMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages(5);
    }
    return true;
}

// A folder held in memory (tmpfs) where the system has one, else none: for a test that saves patches
// hundreds of times, each save waiting for its file to reach the disk, which a loaded machine makes slow.
inline juce::File memoryTempBase()
{
    const juce::File shm{"/dev/shm"};
    return shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File();
}

// A fresh folder under the build tree (or under base, when given) that is deleted again with the object.
class TempFolder
{
public:
    explicit TempFolder(const juce::File& base = {})
    {
        const auto configured = juce::SystemStats::getEnvironmentVariable("ZORVAN_TEST_TMP", {});
        const auto root = base != juce::File() ? base
                          : configured.isNotEmpty()
                              ? juce::File(configured)
                              : juce::File::getSpecialLocation(juce::File::tempDirectory);
        // A name no other test process can pick at the same moment: ctest starts many at once, and a name
        // that is merely free now could be taken, shared and deleted under a neighbour's feet.
        folder = root.getChildFile("zorvan-test-" + juce::Uuid().toDashedString());
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const juce::File& get() const { return folder; }
    juce::File operator/(const juce::String& relative) const { return folder.getChildFile(relative); }

private:
    juce::File folder;
};

inline juce::File testDataDir()
{
    return juce::File(ZORVAN_TEST_DATA_DIR);
}
} // namespace test
