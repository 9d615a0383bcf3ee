/*
 * Runs a library rescan on a worker thread while the test thread acts as the message thread,
 * selecting patches and pumping messages. The first test checks that the rescan's result arrives
 * in the shared tree through the message thread, with ThreadWatch counting changes made elsewhere.
 * The second stops a rescan early through its task and checks that tree and cache file are as
 * before. In both, the worker is joined before the results are checked, and messages are pumped
 * afterwards because the handover may still be queued.
 */
#include "patches/PatchManagerRig.h"

#include "patches/CompressedTreeFile.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Notes whether any change of the tree reached its listeners off the message thread.
class ThreadWatch : public juce::ValueTree::Listener
{
public:
    explicit ThreadWatch(juce::ValueTree& treeToWatch)
        : tree(treeToWatch)
    {
        tree.addListener(this);
    }
    ~ThreadWatch() override { tree.removeListener(this); }

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { check(); }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { check(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { check(); }

    // Atomic because the callbacks it counts would run on the scan thread while the test thread
    // goes on.
    std::atomic<int> offMessageThread{0};

private:
    void check()
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    // JUCE keeps listeners with the ValueTree object they were added to, so this refers to the
    // caller's own object, which must outlive the watch.
    juce::ValueTree& tree;
};

struct NoStop : PatchLibraryTask
{
    bool stopRequested() const override { return false; }
    void setProgress(double) override {}
};
} // namespace

TEST(LibraryConcurrency, ATaskRescanHandsItsLibraryToTheMessageThreadWhileSelectionsGoOn)
{
    pmtest::PatchManagerRig rig;
    juce::StringArray names;
    for (int i = 0; i < 12; ++i)
    {
        names.add("Patch " + juce::String(i));
        pmtest::writePatch(rig.user(), {names[i]});
    }
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    ASSERT_EQ(database.libraryTree.getNumChildren(), names.size());

    // Files the rescan finds anew, so that it has something to change.
    for (int i = 0; i < 150; ++i)
        pmtest::writePatch(rig.factory(), {"Added " + juce::String(i)});

    ThreadWatch watch(database.libraryTree);
    NoStop task;
    std::atomic<bool> scanned{false};
    std::thread scan(
        [&]
        {
            manager.rescanLibrary(&task);
            scanned = true;
        });

    // The user picks patches and program changes arrive while the scan runs.
    for (int i = 0; !scanned; ++i)
    {
        database.selectPatch(names[i % names.size()], true);
        // Without pumping here, whatever the scan posts to the message thread would wait until the
        // loop ends, and no handover could overlap with the selections.
        test::pumpMessages(1);
    }
    scan.join();

    // The scan's return does not mean its library has been taken over: the count reaches 162, 12
    // old and 150 new, once the posted work has run.
    ASSERT_TRUE(test::pumpUntil([&] { return database.libraryTree.getNumChildren() == names.size() + 150; }));
    EXPECT_EQ(watch.offMessageThread.load(), 0);
    EXPECT_EQ(patchtest::entryNames(loadValueTreeFromCompressedFile(rig.cacheFile())).size(),
              names.size() + 150)
        << "the cache was written from the scan";

    // The library taken over works as before.
    database.selectPatch("Added 7", true);
    EXPECT_EQ(manager.getCurrentPatchName(), "Added 7");
}

TEST(LibraryConcurrency, ARescanStoppedHalfWayChangesNeitherTheLibraryNorItsCache)
{
    pmtest::PatchManagerRig rig;
    for (int i = 0; i < 6; ++i)
        pmtest::writePatch(rig.user(), {"Patch " + juce::String(i)});
    auto& manager = rig.start();
    auto& database = manager.libraryDatabase;
    const auto cacheBytes = [&]
    {
        juce::MemoryBlock bytes;
        rig.cacheFile().loadFileAsData(bytes);
        return bytes;
    };
    const auto cacheBefore = cacheBytes();
    for (int i = 0; i < 6; ++i)
        pmtest::writePatch(rig.factory(), {"Added " + juce::String(i)});

    // Asked to stop after the first look: the scan has seen part of the folders at most.
    struct StopsSoon : PatchLibraryTask
    {
        // The first call answers false and the second true, so the scan gets under way before it
        // is stopped. The counter is mutable because this method is const.
        bool stopRequested() const override { return ++asked > 1; }
        void setProgress(double) override {}
        mutable std::atomic<int> asked{0};
    } task;
    std::thread scan([&] { manager.rescanLibrary(&task); });
    scan.join();
    // Gives a wrongly posted handover its chance to run; otherwise the checks below could pass
    // just because it was still queued.
    test::pumpPostedMessages();

    EXPECT_GT(task.asked.load(), 1);
    EXPECT_EQ(database.libraryTree.getNumChildren(), 6);
    EXPECT_TRUE(database.hasEntryNamed("Patch 5"));
    EXPECT_TRUE(cacheBytes() == cacheBefore);
}
