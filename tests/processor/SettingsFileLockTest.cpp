#include "ChildProcesses.h"
#include "TestHelpers.h"
#include "patches/CompressedTreeFile.h"
#include "platform/FolderLock.h"
#include "processor/SettingsFile.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Another process's writer, caught between its read and its write: it takes the settings folder's lock,
// reads the file, says so ("held"), waits for the test's "go", then stores a "user" key of its own and lets
// the lock go. Arguments: the settings file, the folder of the signal files.
const test::RegisterChildRoutine otherWriter{
    "settings-other-writer", [](const juce::StringArray& arguments)
    {
        const juce::File settings(arguments[0]), signals(arguments[1]);
        platform::FolderLock lock(settings.getParentDirectory());
        if (lock.enter(10000) != platform::FolderLock::Result::entered)
            return 2;
        auto props = loadValueTreeFromCompressedFile(settings);
        signals.getChildFile("held").create();
        if (!test::waitForFile(signals.getChildFile("go"), test::patienceMilliseconds))
            return 3;
        props.getOrCreateChildWithName("user", nullptr).setProperty("otherProcess", 3, nullptr);
        return saveValueTreeToCompressedFile(props, settings) ? 0 : 4;
    }};

// The "user" settings as read, with one key added.
juce::ValueTree userSettingsWith(const char* key, int value)
{
    return juce::ValueTree{"user", {{"start", 1}, {key, value}}};
}

class SettingsFileLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(signals.createDirectory());
        ASSERT_TRUE(settings.getParentDirectory().createDirectory());
        ASSERT_TRUE(saveValueTreeToCompressedFile(
            juce::ValueTree{"props", {}, {juce::ValueTree{"user", {{"start", 1}}}}}, settings));
    }

    // The "user" keys the file holds now.
    std::map<juce::String, int> storedKeys() const
    {
        std::map<juce::String, int> keys;
        const auto user = loadValueTreeFromCompressedFile(settings).getChildWithName("user");
        for (int i = 0; i < user.getNumProperties(); ++i)
            keys[user.getPropertyName(i).toString()] = static_cast<int>(user[user.getPropertyName(i)]);
        return keys;
    }

    test::TempFolder root;
    juce::File settings = root / "Data/props.tarvik";
    juce::File signals = root / "signals";
};

TEST_F(SettingsFileLock, ChangesWaitForAnotherProcessesLockAndAreWrittenWithItsOwn)
{
    // Both instances read the file before the other process takes the lock.
    SettingsFile live(settings);
    auto closing = std::make_unique<SettingsFile>(settings);

    juce::ChildProcess other;
    ASSERT_TRUE(test::startChild(other, "settings-other-writer",
                                 {settings.getFullPathName(), signals.getFullPathName()}));
    ASSERT_TRUE(test::waitForFile(signals.getChildFile("held"), test::patienceMilliseconds))
        << other.readAllProcessOutput();

    // One saved on a host's thread, the other closed: neither may write while the lock is held elsewhere.
    bool liveWritten = true;
    std::thread host([&] { liveWritten = live.write({userSettingsWith("liveInstance", 1)}); });
    host.join();
    EXPECT_FALSE(liveWritten);
    EXPECT_TRUE(live.isWritePending());
    EXPECT_FALSE(closing->write({userSettingsWith("closedInstance", 2)}));
    closing.reset();

    signals.getChildFile("go").create();
    ASSERT_TRUE(other.waitForProcessToFinish(test::patienceMilliseconds));
    EXPECT_EQ(other.getExitCode(), 0u) << other.readAllProcessOutput();

    // Once the lock is free the message thread writes both changes, beside the other process's key.
    const std::map<juce::String, int> all{
        {"start", 1}, {"otherProcess", 3}, {"liveInstance", 1}, {"closedInstance", 2}};
    EXPECT_TRUE(test::pumpUntil([&] { return storedKeys() == all; }));
    EXPECT_EQ(storedKeys(), all);
    EXPECT_FALSE(live.isWritePending());
}
} // namespace
