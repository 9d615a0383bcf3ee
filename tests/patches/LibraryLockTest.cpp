#include "ChildProcesses.h"
#include "TestHelpers.h"
#include "patches/LibraryLock.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Another process on the library, caught in a read-modify-write: it takes the library's lock, says so
// ("held") and keeps it until it is killed. Arguments: the cache file, the folder of the signal files.
const test::RegisterChildRoutine lockHolder{"library-lock-holder", [](const juce::StringArray& arguments)
                                            {
                                                const juce::File cache(arguments[0]), signals(arguments[1]);
                                                const LibraryLock lock(cache);
                                                if (!lock.isHeld())
                                                    return 2;
                                                signals.getChildFile("held").create();
                                                // Until the test kills it.
                                                test::waitForFile(signals.getChildFile("never"), 60000);
                                                return 0;
                                            }};
} // namespace

// Every read-modify-write of the library waits for another process's, and a process that dies with the lock
// does not keep it; within the process a holder may take it again, and another thread waits.
TEST(LibraryLock, AnotherProcessKeepsItUntilItDiesAndAThreadOfThisOneWaits)
{
    test::TempFolder root;
    const auto cache = root / "Data/UPB_md_lib.xml";
    const auto signals = root / "signals";
    ASSERT_TRUE(signals.createDirectory());

    juce::ChildProcess other;
    ASSERT_TRUE(
        test::startChild(other, "library-lock-holder", {cache.getFullPathName(), signals.getFullPathName()}));
    ASSERT_TRUE(test::waitForFile(signals.getChildFile("held"), test::patienceMilliseconds))
        << other.readAllProcessOutput();
    {
        const LibraryLock refused(cache, 0);
        EXPECT_FALSE(refused.isHeld());
        // The user hears where, and that it is busy.
        EXPECT_TRUE(refused.failure().contains(cache.getParentDirectory().getFullPathName()))
            << refused.failure();
        EXPECT_TRUE(refused.failure().contains("busy")) << refused.failure();
    }
    ASSERT_TRUE(other.kill());
    other.waitForProcessToFinish(test::patienceMilliseconds);
    {
        const LibraryLock lock(cache, test::patienceMilliseconds);
        ASSERT_TRUE(lock.isHeld()) << lock.failure();
        const LibraryLock again(cache, 0);
        EXPECT_TRUE(again.isHeld());

        bool otherThreadHeld = true;
        std::thread t([&] { otherThreadHeld = LibraryLock(cache, 0).isHeld(); });
        t.join();
        EXPECT_FALSE(otherThreadHeld);
    }
    // Let go: another thread takes it.
    bool otherThreadHeld = false;
    std::thread t([&] { otherThreadHeld = LibraryLock(cache, 0).isHeld(); });
    t.join();
    EXPECT_TRUE(otherThreadHeld);
}

// A folder where the lock file cannot be made says so, with the system's reason.
TEST(LibraryLock, ALockThatCannotBeMadeSaysWhy)
{
    test::TempFolder root;
    const auto blocker = root / "file";
    ASSERT_TRUE(blocker.create());
    const LibraryLock lock(blocker.getChildFile("UPB_md_lib.xml"), 0);
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(lock.failure().contains("Not a directory")) << lock.failure();
}

// A patch's file and each file of a collection go to the trash under the library's lock, checked again there:
// no other process writes the file between the check and the move.
TEST(LibraryLock, EachFileADeleteTrashesIsMovedUnderIt)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig;
    for (const auto* name : {"Lead", "Bass", "Keys"})
        pmtest::writePatch(rig.user(), {name, "Pads"});
    auto& a = rig.start();
    const auto cache = rig.cacheFile();
    const auto trash = patchtest::trashInto(rig.root / "Trash");
    int moves = 0, unlockedMoves = 0;
    a.libraryDatabase.moveFileToTrash = [&](const juce::File& file)
    {
        ++moves;
        bool otherThreadHeld = true;
        std::thread t([&] { otherThreadHeld = LibraryLock(cache, 0).isHeld(); });
        t.join();
        unlockedMoves += otherThreadHeld ? 1 : 0;
        return trash(file);
    };
    EXPECT_TRUE(a.libraryDatabase.deletePatch("Lead"));
    EXPECT_TRUE(a.libraryDatabase.deletePatches({"Bass", "Keys"}).isEmpty());
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(unlockedMoves, 0);
    EXPECT_EQ(a.libraryDatabase.libraryTree.getNumChildren(), 0);
}
