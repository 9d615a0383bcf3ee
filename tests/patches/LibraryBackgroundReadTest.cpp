// A new instance reads its library on a thread of its own: building it never waits for the library, the
// library it then shows is the one a full read gives, and an instance closed while it reads leaves nothing
// half done behind.

#include "PatchManagerRig.h"
#include "TestHelpers.h"
#include "PostedMessages.h"

#include "parameters/EditHistory.h"
#include "patches/LibraryReader.h"
#include "processor/ProgramChangeBlock.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace pmtest;

using BackgroundReads = test::HeldLibraryReads;

void writeLibrary(int collections, int perCollection)
{
    for (int c = 0; c < collections; ++c)
        for (int i = 0; i < perCollection; ++i)
        {
            const auto collection = "Coll " + juce::String(c);
            const auto name = collection + " Patch " + juce::String(i);
            patchtest::writePatch(
                PatchManagerRig::user().getChildFile(collection).getChildFile(name + ".xml"),
                patchtest::PatchInfo{name, collection, "Mono, Osc Sync", "Warm"});
        }
}

// Its names in library order.
juce::StringArray namesOfAFullRead()
{
    return patchtest::entryNames(fullRead());
}

bool readEnded(const TKJuce_UniversalPatchManager& manager)
{
    return !manager.isReadingLibrary();
}
} // namespace

// The instance is built, and plays its first patch, while its library read is held; the library then
// arrives whole, from the folders on a first start and from the cache after, the patch playing marked.
TEST(LibraryBackgroundRead, ConstructionDoesNotWaitAndTheLibraryArrivesWhole)
{
    PatchManagerRig rig;
    writeLibrary(3, 20);
    const auto expected = namesOfAFullRead();
    ASSERT_EQ(expected.size(), 60);

    for (const bool fromCache : {false, true})
    {
        SCOPED_TRACE(fromCache ? "from the cache" : "first start");
        EXPECT_EQ(rig.cacheFile().existsAsFile(), fromCache);
        BackgroundReads reads;
        reads.holdReads();
        auto& manager = rig.startReading();
        EXPECT_TRUE(manager.isReadingLibrary());
        EXPECT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 0);
        ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));

        // A patch read directly plays while the library is still being read.
        const auto patchFile = PatchManagerRig::user().getChildFile("Coll 1/Coll 1 Patch 4.xml");
        manager.loadPatchFile(patchFile.getFullPathName());
        EXPECT_EQ(manager.getCurrentPatchName(), "Coll 1 Patch 4");

        reads.release();
        ASSERT_TRUE(test::pumpUntil([&] { return readEnded(manager); }, 20000));
        EXPECT_EQ(patchtest::entryNames(manager.libraryDatabase.libraryTree), expected);
        EXPECT_EQ(manager.libraryDatabase.markedEntry()[PatchIds::name].toString(), "Coll 1 Patch 4");
        EXPECT_TRUE(manager.libraryDatabase.hasEntryNamed("Coll 2 Patch 19"));
        EXPECT_TRUE(rig.cacheFile().existsAsFile());
    }
}

// An instance closed while it reads loses nothing: no partial cache is written, and the next instance reads
// every patch; one closed while reading from the cache leaves the cache as it was.
TEST(LibraryBackgroundRead, ClosingHalfWayLosesNothing)
{
    PatchManagerRig rig;
    writeLibrary(2, 15);
    const auto expected = namesOfAFullRead();

    for (const bool fromCache : {false, true})
    {
        SCOPED_TRACE(fromCache ? "from the cache" : "first start");
        const auto cacheBefore =
            rig.cacheFile().existsAsFile() ? patchtest::fileBytes(rig.cacheFile()) : juce::MemoryBlock();
        {
            BackgroundReads reads;
            reads.holdReads();
            rig.startReading();
            ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
            rig.manager.reset();
        }
        test::pumpPostedMessages();
        EXPECT_EQ(rig.cacheFile().existsAsFile(), fromCache);
        if (fromCache)
        {
            EXPECT_EQ(patchtest::fileBytes(rig.cacheFile()), cacheBefore);
        }

        BackgroundReads reads;
        auto& manager = rig.startReading();
        ASSERT_TRUE(test::pumpUntil([&] { return readEnded(manager); }, 20000));
        EXPECT_EQ(patchtest::entryNames(manager.libraryDatabase.libraryTree), expected);
    }
}

// The whole instance: its constructor returns with the read held, the factory patch current; closed before
// the read ends, it waits for nothing but the read's stop.
TEST(LibraryBackgroundRead, ProcessorIsBuiltWhileTheReadIsHeld)
{
    PatchManagerRig rig;
    writeLibrary(1, 5);
    BackgroundReads reads;
    reads.holdReads();
    auto processor = std::make_unique<Zorvan3AudioProcessor>();
    auto& manager = processor->getZorvanPatchManager();
    EXPECT_TRUE(manager.isReadingLibrary());
    EXPECT_TRUE(manager.currentPatch.isValid());
    ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
    processor.reset();
}

namespace
{
// What tells one entry from another for the comparison: name, collection, favourite, tags and file, in name
// order.
std::string pictureOf(const juce::ValueTree& library)
{
    juce::StringArray rows;
    for (const auto& entry : library)
    {
        auto row = entry[PatchIds::name].toString() + " | " + entry[PatchIds::collection].toString() +
                   " | favourite " + juce::String(static_cast<int>(entry[PatchIds::favourite]));
        juce::StringArray tags;
        for (int i = 0; i < entry.getNumProperties(); ++i)
            if (const auto property = entry.getPropertyName(i).toString();
                property.startsWith("types") || property.startsWith("timbres"))
                tags.add(property + "=" + entry[entry.getPropertyName(i)].toString());
        tags.sort(false);
        row << " | " << tags.joinIntoString(" | ");
        rows.add(row + " | " + entry[PatchIds::path].toString());
    }
    rows.sort(false);
    return rows.joinIntoString("\n").toStdString();
}

// The entry takes what was written for it, as the browser makes it after a rewrite of its file.
void followWrite(juce::ValueTree entry, const juce::ValueTree& written)
{
    for (int i = entry.getNumProperties(); --i >= 0;)
        if (const auto property = entry.getPropertyName(i);
            property != PatchIds::selected && !written.hasProperty(property))
            entry.removeProperty(property, nullptr);
    for (int i = 0; i < written.getNumProperties(); ++i)
        entry.setProperty(written.getPropertyName(i), written[written.getPropertyName(i)], nullptr);
}
} // namespace

// A seeded walk of saves (new names and names already taken, into other collections), metadata rewrites and
// deletes, each changing the library entry by entry: after every step the library equals a fresh full read
// of the folders, what other threads ask of it (names, entries by file) agrees, and a new instance that
// reads the cache in the background ends with the same picture.
TEST(LibraryBackgroundRead, IncrementalPictureMatchesAFullReadOverASeededWalk)
{
    PatchManagerRig rig;
    auto trash = rig.root.get().getChildFile("trash");
    trash.createDirectory();
    writeLibrary(2, 6);
    auto& manager = rig.start();
    manager.libraryDatabase.moveFileToTrash = patchtest::trashInto(trash);
    auto& database = manager.libraryDatabase;

    juce::Random random(90);
    const juce::StringArray collections{"Coll 0", "Coll 1", "Leads"};
    // A sanitized build looks for what the threads do to memory: the first sixteen steps hold every kind of
    // change (new names, names taken, rewrites, deletes) and show that as well as all forty.
    const int steps = test::sanitizedBuild ? 16 : 40;
    for (int step = 0; step < steps; ++step)
    {
        const auto count = database.libraryTree.getNumChildren();
        const auto pick =
            count > 0 ? database.libraryTree.getChild(random.nextInt(count)) : juce::ValueTree();
        const int action = random.nextInt(3);
        SCOPED_TRACE("step " + juce::String(step) + " action " + juce::String(action));
        if (action == 0 || !pick.isValid())
        {
            // A save under a new name or one already taken, into one of the collections.
            juce::ValueTree form{"SaveForm"};
            const bool taken = random.nextBool() && pick.isValid();
            const auto name = taken ? pick[PatchIds::name].toString() : "Walk " + juce::String(step);
            form.setProperty(PatchIds::name, name, nullptr);
            form.setProperty(PatchIds::author, "Walker", nullptr);
            form.setProperty(PatchIds::collection, collections[random.nextInt(collections.size())], nullptr);
            form.setProperty("types0", random.nextBool() ? "Mono" : "Poly", nullptr);
            // A name already taken is saved again over its own file: two files of one name are the
            // duplicates a read reports, not the library's picture.
            const auto folder =
                taken ? juce::File(pick[PatchIds::path].toString()).getParentDirectory()
                      : PatchManagerRig::user().getChildFile(form[PatchIds::collection].toString());
            folder.createDirectory();
            manager.savePatch(form, folder.getFullPathName(), true);
        }
        else if (action == 1)
        {
            // The entry's own file rewritten with new tags, the entry following as the browser makes it.
            auto edited = pick.createCopy();
            edited.setProperty(PatchIds::collection, collections[random.nextInt(collections.size())],
                               nullptr);
            edited.setProperty("timbres0", random.nextBool() ? "Warm" : "Bright", nullptr);
            const auto result = manager.rewritePatchMetadata(edited);
            ASSERT_TRUE(static_cast<bool>(result));
            followWrite(database.libraryTree.getChildWithProperty(PatchIds::name, pick[PatchIds::name]),
                        result.writtenEntry);
        }
        else
        {
            EXPECT_TRUE(database.deletePatch(pick[PatchIds::name].toString()));
        }
        test::pumpPostedMessages();

        ASSERT_EQ(pictureOf(database.libraryTree), pictureOf(fullRead()));
        for (const auto& entry : database.libraryTree)
        {
            EXPECT_TRUE(database.hasEntryNamed(entry[PatchIds::name].toString()));
            const auto records = database.recordedEntriesFor(juce::File(entry[PatchIds::path].toString()));
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0][PatchIds::collection], entry[PatchIds::collection]);
        }
    }

    database.saveLibraryCache();
    const auto expected = pictureOf(database.libraryTree);
    rig.manager.reset();
    BackgroundReads reads;
    auto& again = rig.startReading();
    ASSERT_TRUE(test::pumpUntil([&] { return readEnded(again); }, 20000));
    EXPECT_EQ(pictureOf(again.libraryDatabase.libraryTree), expected);
}

// A program change that arrives while the library is read waits for the read and is applied once it ends, in
// its turn among the whole-state changes: a project restored after it (on a host's thread or the message
// thread) supersedes it, one restored before it does not, and of two the later decides. Until the read ends
// the patch the instance plays stays.
TEST(LibraryBackgroundRead, ProgramChangesDuringTheReadAreAppliedInTurnOnceItEnds)
{
    PatchManagerRig rig;
    writeLibrary(1, 5);
    enum class Step
    {
        program2,
        program3,
        restoreOnAHostThread,
        restoreOnTheMessageThread
    };
    struct Row
    {
        const char* what;
        std::vector<Step> steps;
        const char* ends;
    };
    const Row rows[] = {
        {"a program change", {Step::program2}, "Coll 0 Patch 2"},
        {"two program changes", {Step::program3, Step::program2}, "Coll 0 Patch 2"},
        {"a program change, then a host's restore",
         {Step::program2, Step::restoreOnAHostThread},
         "Coll 0 Patch 4"},
        {"a program change, then a restore on the message thread",
         {Step::program2, Step::restoreOnTheMessageThread},
         "Coll 0 Patch 4"},
        {"a host's restore, then a program change",
         {Step::restoreOnAHostThread, Step::program3},
         "Coll 0 Patch 3"},
        {"a restore on the message thread, then a program change",
         {Step::restoreOnTheMessageThread, Step::program2},
         "Coll 0 Patch 2"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        BackgroundReads reads;
        reads.holdReads();
        auto processor = std::make_unique<Zorvan3AudioProcessor>();
        auto& manager = processor->getZorvanPatchManager();
        for (int program : {2, 3})
            manager.progChangeSlots.getChild(program).setProperty(
                PatchIds::assigned_patch, "Coll 0 Patch " + juce::String(program), nullptr);
        processor->prepareToPlay(48000.0, 64);
        ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));

        // The project a host restores holds the patch played before the program changes.
        manager.loadPatchFile(
            PatchManagerRig::user().getChildFile("Coll 0/Coll 0 Patch 4.xml").getFullPathName());
        ASSERT_EQ(manager.getCurrentPatchName(), "Coll 0 Patch 4");
        juce::MemoryBlock project;
        processor->getStateInformation(project);

        for (const auto step : row.steps)
        {
            switch (step)
            {
            case Step::program2:
            case Step::program3:
            {
                // Taken over from the audio thread (a change made), it waits for the library. The first one
                // leaves a change under way, so only the count tells that the second was taken over too.
                const auto made = processor->getStateTransactions().getChangesMade();
                test::programChangeInABlock(*processor, step == Step::program2 ? 2 : 3);
                ASSERT_TRUE(test::pumpUntil(
                    [&] { return processor->getStateTransactions().getChangesMade() > made; }));
                ASSERT_TRUE(processor->getStateTransactions().isUnderWay());
                break;
            }
            case Step::restoreOnAHostThread:
                std::thread([&]
                            { processor->setStateInformation(project.getData(), (int)project.getSize()); })
                    .join();
                break;
            case Step::restoreOnTheMessageThread:
                processor->setStateInformation(project.getData(), (int)project.getSize());
                break;
            }
        }
        test::pumpMessages(5);
        EXPECT_EQ(manager.getCurrentPatchName(), "Coll 0 Patch 4")
            << "nothing is selected before the read ends";

        reads.release();
        ASSERT_TRUE(test::pumpUntil(
            [&] { return readEnded(manager) && !processor->getStateTransactions().isUnderWay(); }, 20000));
        test::pumpMessages(5);
        EXPECT_EQ(manager.getCurrentPatchName(), row.ends);
        EXPECT_EQ(manager.libraryDatabase.markedEntry()[PatchIds::name].toString(), row.ends);
        processor.reset();
    }
}

// The user plays and edits while the library is read: each edit is an undo step whether the read has ended
// or not, and the read ending takes none away. Undo and Redo answer at once while the read is under way,
// as long as no program change waits for the library.
TEST(LibraryBackgroundRead, TheUsersEditsBeforeTheReadEndsStayInTheUndoHistory)
{
    PatchManagerRig rig;
    writeLibrary(1, 5);
    enum class When
    {
        whileReading,
        afterTheRead
    };
    for (const auto undoWhen : {When::whileReading, When::afterTheRead})
    {
        SCOPED_TRACE(undoWhen == When::whileReading ? "undone while the read is held"
                                                    : "undone after the read ended");
        BackgroundReads reads;
        reads.holdReads();
        auto processor = std::make_unique<Zorvan3AudioProcessor>();
        auto& manager = processor->getZorvanPatchManager();
        auto* history = &processor->getUndoManager();
        auto& resonance = *processor->getParameterTree().getParameter("VCFResonance");
        ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
        const auto start = resonance.getValue();
        for (const float value : {0.25f, 0.75f})
        {
            const EditHistory::UserAction action(history);
            resonance.setValueNotifyingHost(value);
        }
        test::pumpMessages(5);

        if (undoWhen == When::afterTheRead)
        {
            reads.release();
            ASSERT_TRUE(test::pumpUntil([&] { return readEnded(manager); }, 20000));
            test::pumpMessages(5);
        }
        ASSERT_TRUE(EditHistory::undoStep(history));
        EXPECT_NEAR(resonance.getValue(), 0.25f, 1e-5f);
        ASSERT_TRUE(EditHistory::undoStep(history));
        EXPECT_NEAR(resonance.getValue(), start, 1e-5f);
        ASSERT_TRUE(EditHistory::redoStep(history));
        EXPECT_NEAR(resonance.getValue(), 0.25f, 1e-5f);

        reads.release();
        ASSERT_TRUE(test::pumpUntil([&] { return readEnded(manager); }, 20000));
        test::pumpMessages(5);
        ASSERT_TRUE(EditHistory::redoStep(history)) << "the read's end kept the history";
        EXPECT_NEAR(resonance.getValue(), 0.75f, 1e-5f);
        EXPECT_EQ(patchtest::entryNames(manager.libraryDatabase.libraryTree), namesOfAFullRead());
        processor.reset();
    }
}

namespace
{
// The browser's refresh: a whole read of the folders on a task's thread of its own, taken over on the message
// thread.
void refreshOnATaskThread(TKJuce_UniversalPatchManager& manager)
{
    struct Task final : PatchLibraryTask
    {
        bool stopRequested() const override { return false; }
        void setProgress(double) override {}
    } task;
    std::thread([&] { manager.rescanLibrary(&task); }).join();
}

// What another program writes into the library folders: found only by a whole read begun after it.
void anotherProgramWrites(int number)
{
    const auto name = "Other " + juce::String(number);
    patchtest::writePatch(PatchManagerRig::user().getChildFile("Others").getChildFile(name + ".xml"),
                          patchtest::PatchInfo{name, "Others", "Poly", "Bright"});
}

// A library of collections "Coll 0", "Coll 1"...; fromCache: a first instance has read it and written its
// cache.
void prepareLibrary(PatchManagerRig& rig, int collections, int perCollection, bool fromCache)
{
    writeLibrary(collections, perCollection);
    if (!fromCache)
        return;
    rig.start();
    rig.manager.reset();
    EXPECT_TRUE(rig.cacheFile().existsAsFile());
}

// The user saves the sound playing as a new patch in "Coll 0".
bool saveInColl0(TKJuce_UniversalPatchManager& manager, const juce::String& name)
{
    juce::ValueTree form{"SaveForm"};
    form.setProperty(PatchIds::name, name, nullptr);
    form.setProperty(PatchIds::author, "Tester", nullptr);
    form.setProperty(PatchIds::collection, "Coll 0", nullptr);
    return static_cast<bool>(
        manager.savePatch(form, PatchManagerRig::user().getChildFile("Coll 0").getFullPathName(), true));
}

// The instance's next start shows this library (through the cache it left, when it left one).
void expectTheNextStartReads(PatchManagerRig& rig, const std::string& picture)
{
    rig.manager.reset();
    test::pumpPostedMessages();
    auto& again = rig.startReading();
    ASSERT_TRUE(test::pumpUntil([&] { return readEnded(again); }, 20000));
    EXPECT_EQ(pictureOf(again.libraryDatabase.libraryTree), picture);
}

void expectRecordsAgree(const TKJuce_UPB_MDL_Manager& database)
{
    for (const auto& entry : database.libraryTree)
    {
        EXPECT_TRUE(database.hasEntryNamed(entry[PatchIds::name].toString()));
        const auto records = database.recordedEntriesFor(juce::File(entry[PatchIds::path].toString()));
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0][PatchIds::collection], entry[PatchIds::collection]);
    }
}
} // namespace

// The files are the library's truth. Whatever the user writes while the instance's first read runs (saves
// under new names and over files the read may have seen already, quick saves of the patch playing, flags and
// collections rewritten, deletes) and whatever whole reads the user asks for meanwhile (on the message thread
// or a task's, after another program added a patch), in any order against the read's own end and landing:
// the library then equals a fresh full read of the folders, a read older than one already taken over changes
// nothing, and the cache left behind gives a new instance the same library.
TEST(LibraryBackgroundRead, WritesAndRereadsDuringTheFirstReadSurviveItsLandingOverASeededWalk)
{
    enum Action
    {
        saveUnderANewName,
        saveOverAFile,
        quickSave,
        flag,
        renameACollection,
        deleteAPatch,
        rereadHere,
        rereadOnATaskThread,
        releaseTheRead,
        numActions
    };
    const juce::StringArray collections{"Coll 0", "Coll 1", "Leads"};

    // A sanitized build looks for what the threads do to memory: three of the walks, each taking every action
    // and letting the read land early, midway and late, show that as well as all eight.
    const std::vector<int> seeds =
        test::sanitizedBuild ? std::vector<int>{1, 6, 8} : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8};
    for (const bool fromCache : {false, true})
        for (const int seed : seeds)
        {
            SCOPED_TRACE(juce::String(fromCache ? "from the cache" : "first start") + ", seed " +
                         juce::String(seed));
            PatchManagerRig rig;
            auto trash = rig.root.get().getChildFile("trash");
            trash.createDirectory();
            prepareLibrary(rig, 2, 5, fromCache);

            BackgroundReads reads;
            reads.holdReads();
            auto& manager = rig.startReading();
            auto& database = manager.libraryDatabase;
            database.moveFileToTrash = patchtest::trashInto(trash);
            ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
            manager.loadPatchFile(
                PatchManagerRig::user().getChildFile("Coll 0/Coll 0 Patch 0.xml").getFullPathName());

            juce::Random random(seed);
            bool released = false;
            int others = 0;
            for (int step = 0; step < 16; ++step)
            {
                const auto action = static_cast<Action>(random.nextInt(numActions));
                SCOPED_TRACE("step " + juce::String(step) + " action " + juce::String(action));
                const auto count = database.libraryTree.getNumChildren();
                auto pick =
                    count > 0 ? database.libraryTree.getChild(random.nextInt(count)) : juce::ValueTree();
                juce::ValueTree form{"SaveForm"};
                form.setProperty(PatchIds::author, "Walker", nullptr);
                form.setProperty(PatchIds::collection, collections[random.nextInt(collections.size())],
                                 nullptr);
                form.setProperty("types0", random.nextBool() ? "Mono" : "Poly", nullptr);
                bool handled = true;

                switch (action)
                {
                case saveUnderANewName:
                {
                    form.setProperty(PatchIds::name, "Walk " + juce::String(step), nullptr);
                    const auto folder =
                        PatchManagerRig::user().getChildFile(form[PatchIds::collection].toString());
                    folder.createDirectory();
                    EXPECT_TRUE(static_cast<bool>(manager.savePatch(form, folder.getFullPathName(), true)));
                    break;
                }
                case saveOverAFile:
                {
                    // A patch of the library as first written, in its own file: the read may or may not
                    // have seen it before.
                    const auto c = random.nextInt(2), i = random.nextInt(5);
                    const auto folder = PatchManagerRig::user().getChildFile("Coll " + juce::String(c));
                    form.setProperty(PatchIds::name, "Coll " + juce::String(c) + " Patch " + juce::String(i),
                                     nullptr);
                    manager.savePatch(form, folder.getFullPathName(), true);
                    break;
                }
                case quickSave:
                    form.setProperty(PatchIds::name, manager.getCurrentPatchName(), nullptr);
                    manager.overwritePatchFile(form, juce::File(manager.currentPatchPath), true);
                    break;
                case flag:
                case renameACollection:
                {
                    if (!pick.isValid())
                        break;
                    const auto collection = pick[PatchIds::collection].toString();
                    const auto newCollection = collections[random.nextInt(collections.size())];
                    for (auto entry : database.libraryTree.createCopy())
                    {
                        const bool flagged = action == flag && entry[PatchIds::name] == pick[PatchIds::name];
                        const bool renamed = action == renameACollection &&
                                             entry[PatchIds::collection].toString() == collection;
                        if (!flagged && !renamed)
                            continue;
                        if (flagged)
                            entry.setProperty(PatchIds::favourite,
                                              static_cast<int>(entry[PatchIds::favourite]) != 0 ? 0 : 1,
                                              nullptr);
                        else
                            entry.setProperty(PatchIds::collection, newCollection, nullptr);
                        const auto result = manager.rewritePatchMetadata(entry);
                        ASSERT_TRUE(static_cast<bool>(result));
                        followWrite(
                            database.libraryTree.getChildWithProperty(PatchIds::name, entry[PatchIds::name]),
                            result.writtenEntry);
                    }
                    break;
                }
                case deleteAPatch:
                    if (pick.isValid())
                    {
                        EXPECT_TRUE(database.deletePatch(pick[PatchIds::name].toString()));
                    }
                    break;
                case rereadHere:
                    anotherProgramWrites(++others);
                    manager.rescanLibrary(nullptr);
                    break;
                case rereadOnATaskThread:
                    anotherProgramWrites(++others);
                    refreshOnATaskThread(manager);
                    break;
                case releaseTheRead:
                    if (released)
                        break;
                    // The read's result waits to land until the next step's messages are handled.
                    released = true;
                    reads.releaseUntilRead();
                    handled = false;
                    break;
                case numActions:
                    break;
                }
                // As the browser does after each of its writes.
                database.saveLibraryCache();
                if (handled)
                    test::pumpPostedMessages();
            }
            if (!released)
                reads.releaseUntilRead();
            test::pumpPostedMessages();
            ASSERT_FALSE(manager.isReadingLibrary());

            const auto expected = pictureOf(fullRead());
            EXPECT_EQ(pictureOf(database.libraryTree), expected);
            expectRecordsAgree(database);
            expectTheNextStartReads(rig, expected);
        }
}

// A whole read asked for during the first read (the browser's refresh) read the folders later: taken over
// before the first read lands, it stays, and the first read changes nothing; taken over after, it replaces
// the first read's. Either way the library and its cache hold the patch another program wrote before the
// refresh, and the patch the user saved during the read; the browser stops showing the reading's progress as
// soon as the library is whole.
TEST(LibraryBackgroundRead, ARereadAskedForDuringTheFirstReadIsNotOverwrittenByIt)
{
    enum class Order
    {
        rereadHereBeforeTheReadLands,
        rereadOnATaskAfterTheReadLands,
        rereadOnATaskWhileTheReadIsHeld
    };
    for (const bool fromCache : {false, true})
        for (const auto order : {Order::rereadHereBeforeTheReadLands, Order::rereadOnATaskAfterTheReadLands,
                                 Order::rereadOnATaskWhileTheReadIsHeld})
        {
            SCOPED_TRACE(juce::String(fromCache ? "from the cache, " : "first start, ") +
                         juce::String(static_cast<int>(order)));
            PatchManagerRig rig;
            prepareLibrary(rig, 1, 4, fromCache);
            BackgroundReads reads;
            reads.holdReads();
            auto& manager = rig.startReading();
            ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
            ASSERT_TRUE(saveInColl0(manager, "Saved While Reading"));

            if (order != Order::rereadOnATaskWhileTheReadIsHeld)
                reads.releaseUntilRead();
            anotherProgramWrites(1);
            if (order == Order::rereadHereBeforeTheReadLands)
            {
                manager.rescanLibrary(nullptr);
                EXPECT_FALSE(manager.isReadingLibrary());
            }
            else
            {
                refreshOnATaskThread(manager);
            }
            test::pumpPostedMessages();
            if (order == Order::rereadOnATaskWhileTheReadIsHeld)
            {
                EXPECT_FALSE(manager.isReadingLibrary()) << "the library is whole once the refresh lands";
                reads.releaseUntilRead();
                test::pumpPostedMessages();
            }

            const auto expected = pictureOf(fullRead());
            EXPECT_TRUE(manager.libraryDatabase.hasEntryNamed("Other 1"));
            EXPECT_TRUE(manager.libraryDatabase.hasEntryNamed("Saved While Reading"));
            EXPECT_EQ(pictureOf(manager.libraryDatabase.libraryTree), expected);
            expectTheNextStartReads(rig, expected);
        }
}

// An instance closed while its first read runs, after the user saved a patch: the next start's library
// holds it, whether the read came from the folders or from a cache that did not know it.
TEST(LibraryBackgroundRead, APatchSavedBeforeTheInstanceClosesHalfWayIsInTheNextLibrary)
{
    for (const bool fromCache : {false, true})
    {
        SCOPED_TRACE(fromCache ? "from the cache" : "first start");
        PatchManagerRig rig;
        prepareLibrary(rig, 1, 4, fromCache);
        {
            BackgroundReads reads;
            reads.holdReads();
            auto& manager = rig.startReading();
            ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
            ASSERT_TRUE(saveInColl0(manager, "Saved Then Closed"));
            // As the browser does after a save.
            manager.libraryDatabase.saveLibraryCache();
            rig.manager.reset();
        }
        const auto expected = pictureOf(fullRead());
        EXPECT_NE(expected.find("Saved Then Closed"), std::string::npos);
        expectTheNextStartReads(rig, expected);
    }
}
