// A collection's files are checked and trashed on a thread of their own while the message thread goes on
// changing the library: whatever it does meanwhile, no patch is lost and the library ends as a fresh read of
// the folders finds them.

#include "PatchManagerRig.h"
#include "PostedMessages.h"
#include "TestHelpers.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchFileStamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

// Named, as the tests share unity builds.
namespace deletionJob
{
using namespace pmtest;

void writeCollection(const juce::String& collection, int patches)
{
    for (int i = 0; i < patches; ++i)
    {
        const auto name = collection + " Patch " + juce::String(i);
        patchtest::writePatch(PatchManagerRig::user().getChildFile(collection).getChildFile(name + ".xml"),
                              patchtest::PatchInfo{name, collection, "Mono", "Warm"});
    }
}

// Name, collection and file of every entry, in name order.
std::string pictureOf(const juce::ValueTree& library)
{
    juce::StringArray rows;
    for (const auto& entry : library)
        rows.add(entry[PatchIds::name].toString() + " | " + entry[PatchIds::collection].toString() + " | " +
                 entry[PatchIds::path].toString());
    rows.sort(false);
    return rows.joinIntoString("\n").toStdString();
}

// The patch names of the files in a folder, each as often as a file holds it.
std::multiset<juce::String> namesIn(const juce::File& folder)
{
    std::multiset<juce::String> names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.xml"))
        names.insert(
            PatchFileIO::readPatchTree(file).getChildWithName(PatchIds::metadata)[PatchIds::name].toString());
    return names;
}

// Holds the trashing thread before each move until the message thread has taken its turn.
class TrashTurns
{
public:
    // On the trashing thread.
    void waitForTurn()
    {
        std::unique_lock<std::mutex> lock(mutex);
        atFile = true;
        changed.notify_all();
        changed.wait(lock, [this] { return go; });
        go = false;
    }

    // On the message thread: false once the trashing has ended.
    bool nextTurn()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!atFile && !ended)
            changed.wait_for(lock, std::chrono::milliseconds(5));
        if (!atFile)
            return false;
        atFile = false;
        return true;
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        go = true;
        changed.notify_all();
    }

    void end()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool atFile = false, go = false, ended = false;
};
} // namespace deletionJob

// Over seeded walks: before each file is checked and moved (both under the library's lock, which the message
// thread waits for) the message thread saves patches (new
// ones into the collection going, and ones over their own files, some of them files already trashed or
// about to be), rewrites an entry's collection and deletes single patches, and some moves fail. At the end
// the library equals a fresh read of the folders, every patch ever written is on disk or in the trash, and
// the names that stayed for a failed move are said in the order asked.
TEST(LibraryDeletionJob, ActionsWhileTheFilesAreTrashedLoseNothingOverASeededWalk)
{
    using namespace deletionJob;
    for (int seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE("seed " + juce::String(seed));
        PatchManagerRig rig;
        const auto trash = rig.root.get().getChildFile("trash");
        writeCollection("Going", 14);
        writeCollection("Staying", 6);
        auto& manager = rig.start();
        auto& database = manager.libraryDatabase;
        juce::Random random(seed);

        TrashTurns turns;
        const auto intoTrash = patchtest::trashInto(trash);
        std::set<juce::String> failing;
        juce::StringArray failed;
        const auto messageThread = std::this_thread::get_id();
        // The message thread takes a turn before each file of the job.
        struct TurnBeforeEachFile : PatchLibraryTask
        {
            explicit TurnBeforeEachFile(TrashTurns& t)
                : turns(t)
            {
            }
            bool stopRequested() const override
            {
                turns.waitForTurn();
                return false;
            }
            void setProgress(double) override {}
            TrashTurns& turns;
        } turnBeforeEachFile{turns};
        database.moveFileToTrash = [&](const juce::File& file)
        {
            // A single patch deleted during a turn goes at once.
            if (std::this_thread::get_id() == messageThread)
                return intoTrash(file);
            // Decided on the message thread during the turn just taken.
            if (failing.count(file.getFullPathName()) > 0)
            {
                failed.add(file.getFileNameWithoutExtension());
                return false;
            }
            return intoTrash(file);
        };

        juce::StringArray names;
        for (const auto& entry : database.libraryTree)
            if (entry[PatchIds::collection].toString() == "Going")
                names.add(entry[PatchIds::name].toString());
        std::multiset<juce::String> written;
        for (const auto& name : patchtest::entryNames(database.libraryTree))
            written.insert(name);

        auto deletion = database.beginDeletion(names);
        std::thread job(
            [&]
            {
                database.trashFiles(*deletion, &turnBeforeEachFile);
                turns.end();
            });

        int step = 0;
        while (turns.nextTurn())
        {
            for (int actions = random.nextInt(3); --actions >= 0; ++step)
            {
                const auto count = database.libraryTree.getNumChildren();
                const auto pick =
                    count > 0 ? database.libraryTree.getChild(random.nextInt(count)) : juce::ValueTree();
                const auto action = random.nextInt(4);
                if (action == 0 || !pick.isValid())
                {
                    juce::ValueTree form{"SaveForm"};
                    const bool taken = random.nextBool() && pick.isValid();
                    const auto name = taken ? pick[PatchIds::name].toString() : "New " + juce::String(step);
                    form.setProperty(PatchIds::name, name, nullptr);
                    form.setProperty(PatchIds::collection,
                                     taken ? pick[PatchIds::collection].toString() : juce::String("Going"),
                                     nullptr);
                    const auto folder = taken
                                            ? juce::File(pick[PatchIds::path].toString()).getParentDirectory()
                                            : PatchManagerRig::user().getChildFile("Going");
                    manager.savePatch(form, folder.getFullPathName(), true);
                    written.insert(name);
                }
                else if (action == 1)
                {
                    auto edited = pick.createCopy();
                    edited.setProperty(PatchIds::collection, random.nextBool() ? "Staying" : "Going",
                                       nullptr);
                    // A file already trashed is not written again.
                    const auto result = manager.rewritePatchMetadata(edited);
                    if (!result)
                        continue;
                    auto entry =
                        database.libraryTree.getChildWithProperty(PatchIds::name, pick[PatchIds::name]);
                    entry.setProperty(PatchIds::collection, result.writtenEntry[PatchIds::collection],
                                      nullptr);
                    entry.setProperty(PatchFileStamp::property, result.writtenEntry[PatchFileStamp::property],
                                      nullptr);
                }
                else if (action == 2)
                {
                    database.deletePatch(pick[PatchIds::name].toString());
                }
                else if (const auto going =
                             database.libraryTree.getChildWithProperty(PatchIds::collection, "Going");
                         going.isValid())
                {
                    failing.insert(going[PatchIds::path].toString());
                }
                test::pumpPostedMessages();
            }
            turns.release();
        }
        job.join();

        juce::StringArray changed;
        const auto notDeleted = database.finishDeletion(*deletion, &changed);
        test::pumpPostedMessages();

        EXPECT_EQ(deletionJob::pictureOf(database.libraryTree), deletionJob::pictureOf(fullRead()));
        // The failed moves are said in the order of the names asked, each once.
        juce::StringArray failedInOrder;
        for (const auto& name : names)
            if (failed.contains(name))
                failedInOrder.add(name);
        EXPECT_EQ(notDeleted, failedInOrder);
        for (const auto& name : notDeleted)
            EXPECT_TRUE(database.hasEntryNamed(name)) << name;

        auto kept = namesIn(PatchManagerRig::user());
        const auto trashed = namesIn(trash);
        kept.insert(trashed.begin(), trashed.end());
        for (const auto& name : written)
            EXPECT_GT(kept.count(name), 0u) << name.toStdString();
        database.moveFileToTrash = intoTrash;
    }
}
