#include "TestHelpers.h"
#include "patches/PatchManagerRig.h"

#include "patches/AtomicFileWriter.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LibraryCacheWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
// Holds each background cache write at its start until released, counting the writes begun.
class HeldWrites
{
public:
    HeldWrites()
    {
        LibraryCacheWriter::writeStarts = [this](const juce::File&)
        {
            std::unique_lock<std::mutex> guard(lock);
            ++started;
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
        };
    }
    ~HeldWrites()
    {
        release();
        LibraryCacheWriter::writeStarts = nullptr;
    }

    bool waitForStart(int count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(test::patienceMilliseconds),
                                [&] { return started >= count; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    int startedWrites()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return started;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    bool released = false;
};

juce::ValueTree libraryOf(std::initializer_list<const char*> names)
{
    juce::ValueTree library{PatchIds::MD_LIB};
    for (const auto* name : names)
        library.appendChild(juce::ValueTree{PatchIds::Patch, {{PatchIds::name, juce::String(name)}}},
                            nullptr);
    return library;
}
} // namespace

// Writes in flight keep their order and every one queued is on disk when the writer is gone: a tree queued
// while another is written replaces only one not yet begun, and a reader waits for what was queued.
TEST(LibraryCacheWriter, WritesInFlightLandInOrderAndTheNewestIsOnDiskWhenTheWriterCloses)
{
    test::TempFolder folder;
    const auto file = folder.get().getChildFile("Data/cache.bin");

    struct Case
    {
        const char* what;
        bool closeBeforeRelease;
    };
    for (const auto& c : {Case{"read back while held", false}, Case{"closed while held", true}})
    {
        file.deleteFile();
        HeldWrites held;
        auto writer = std::make_unique<LibraryCacheWriter>(file);
        writer->writeInBackground(libraryOf({"First"}));
        ASSERT_TRUE(held.waitForStart(1)) << c.what;
        // Two more while the first is being written: the second never starts, the third replaces it.
        writer->writeInBackground(libraryOf({"First", "Second"}));
        writer->writeInBackground(libraryOf({"First", "Second", "Third"}));

        std::atomic<bool> done{false};
        juce::ValueTree read;
        std::thread other(
            [&]
            {
                if (c.closeBeforeRelease)
                    writer.reset();
                else
                    read = loadValueTreeFromCompressedFile(file);
                done = true;
            });
        juce::Thread::sleep(20);
        EXPECT_FALSE(done.load()) << c.what << ": it waits for the writes queued before it";
        held.release();
        other.join();

        if (!c.closeBeforeRelease)
        {
            EXPECT_EQ(patchtest::entryNames(read), (juce::StringArray{"First", "Second", "Third"})) << c.what;
            writer.reset();
        }
        EXPECT_EQ(held.startedWrites(), 2) << c.what;
        EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(file)),
                  (juce::StringArray{"First", "Second", "Third"}))
            << c.what;
    }
}

// A failed write is answered as one, and the file keeps what it held.
TEST(LibraryCacheWriter, AFailedWriteSaysSoAndLeavesTheFileAsItWas)
{
    test::TempFolder folder;
    const auto file = folder.get().getChildFile("cache.bin");
    LibraryCacheWriter writer(file);
    ASSERT_TRUE(writer.writeAndWait(libraryOf({"Kept"})));

    AtomicFileWriter::setFaultForTests([](const juce::File&) { return ENOSPC; });
    EXPECT_FALSE(writer.writeAndWait(libraryOf({"Lost"})));
    writer.writeInBackground(libraryOf({"Lost too"}));
    writer.waitUntilWritten();
    EXPECT_TRUE(writer.lastWriteFailed());
    AtomicFileWriter::setFaultForTests(nullptr);

    EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(file)), juce::StringArray{"Kept"});
}

// An instance that closes while its library's cache is still being written after a save leaves the saved
// patch in the cache, whole: the next instance starts from it with every patch.
TEST(LibraryCacheWriter, AnInstanceClosedDuringABackgroundCacheWriteLeavesTheCacheWhole)
{
    pmtest::PatchManagerRig rig;
    pmtest::writePatch(rig.user(), {"Old"});
    auto& database = rig.start().libraryDatabase;
    ASSERT_TRUE(database.saveLibraryCache());

    HeldWrites held;
    ASSERT_TRUE(database.addSavedPatchFile(pmtest::writePatch(rig.user(), {"Saved"})));
    database.saveLibraryCacheInBackground();
    ASSERT_TRUE(held.waitForStart(1));

    // Closed on the message thread, as a host closes it; the write is let go only once the close waits.
    std::atomic<bool> closing{false}, closed{false}, waited{false};
    std::thread releaser(
        [&]
        {
            while (!closing)
                std::this_thread::yield();
            juce::Thread::sleep(20);
            waited = !closed;
            held.release();
        });
    closing = true;
    rig.manager.reset();
    closed = true;
    releaser.join();
    EXPECT_TRUE(waited.load()) << "the instance waits for its cache";

    EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(rig.cacheFile())),
              (juce::StringArray{"Old", "Saved"}));
    pmtest::OtherInstance next(rig);
    test::pumpUntil([&] { return next->libraryDatabase.libraryTree.getNumChildren() == 2; });
    EXPECT_EQ(patchtest::entryNames(next->libraryDatabase.libraryTree), (juce::StringArray{"Old", "Saved"}));
}

// A write in the background copies only the entries changed since the last one: whatever changed the
// library in between (a save, a replaced patch, a mark, a deletion, a selection, many changes at once, the
// library read again), the cache holds the library as copyWithoutSelection makes it, in its order.
TEST(LibraryCacheWriter, ABackgroundWriteHoldsTheLibraryAsItIsAfterEveryKindOfChange)
{
    pmtest::PatchManagerRig rig;
    for (const auto* name : {"One", "Two", "Three", "Four"})
        pmtest::writePatch(rig.user(), {name});
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    database.moveFileToTrash = [](const juce::File& file) { return file.deleteFile(); };
    const auto entry = [&database](const juce::String& name)
    { return database.libraryTree.getChildWithProperty(PatchIds::name, name); };

    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"nothing yet", [] {}},
        {"a new patch saved",
         [&] { ASSERT_TRUE(database.addSavedPatchFile(pmtest::writePatch(rig.user(), {"Five"}))); }},
        {"a patch saved over",
         [&] {
             ASSERT_TRUE(database.addSavedPatchFile(pmtest::writePatch(rig.user(), {"Two", "Other"})));
         }},
        {"a mark", [&] { entry("Three").setProperty(PatchIds::favourite, 1, nullptr); }},
        {"a mark removed", [&] { entry("Three").removeProperty(PatchIds::favourite, nullptr); }},
        {"a selection", [&] { database.selectPatch("Four", true); }},
        {"a deletion", [&] { ASSERT_TRUE(database.deletePatch("One")); }},
        {"many marks",
         [&]
         {
             for (int i = 0; i < 100; ++i)
                 for (auto e : database.libraryTree)
                     e.setProperty(PatchIds::alpha, i, nullptr);
         }},
        {"one mark after many", [&] { entry("Five").setProperty(PatchIds::alpha, 7, nullptr); }},
        {"the library read again", [&] { manager.rescanLibrary(nullptr); }},
        {"a save after the read",
         [&] { ASSERT_TRUE(database.addSavedPatchFile(pmtest::writePatch(rig.user(), {"Six"}))); }},
    };
    for (const auto& [what, change] : changes)
    {
        change();
        database.saveLibraryCacheInBackground();
        database.waitForCacheWrites();
        EXPECT_TRUE(
            loadValueTreeFromCompressedFile(rig.cacheFile()).isEquivalentTo(database.copyWithoutSelection()))
            << what;
    }
}
