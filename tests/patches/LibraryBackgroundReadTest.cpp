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

// Holds every read at its start until released (or until its instance closes).
class BackgroundReads
{
public:
    BackgroundReads() = default;
    ~BackgroundReads() { LibraryReader::readStarts = nullptr; }
    BackgroundReads(const BackgroundReads&) = delete;
    BackgroundReads& operator=(const BackgroundReads&) = delete;

    void holdReads()
    {
        LibraryReader::readStarts = [this](LibraryReader& reader)
        {
            held.store(true);
            while (!released.wait(5))
                if (reader.stopRequested())
                    return;
        };
    }
    void release() { released.signal(); }

    std::atomic<bool> held{false};
    juce::WaitableEvent released{true};
};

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

// A fresh full read of the folders.
juce::ValueTree fullRead()
{
    juce::Array<juce::File> found;
    auto folders = getDefaultPatchDirectories();
    juce::ValueTree library{PatchIds::MD_LIB};
    for (const auto& entry : TKJuce_UPB_MDL_Manager::scanLibrary(nullptr, folders, found, nullptr).entries)
        library.appendChild(entry, nullptr);
    return library;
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
        EXPECT_EQ(
            manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::selected, true)[PatchIds::name]
                .toString(),
            "Coll 1 Patch 4");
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
// What tells one entry from another for the comparison: name, collection, tags and file, in name order.
std::string pictureOf(const juce::ValueTree& library)
{
    juce::StringArray rows;
    for (const auto& entry : library)
    {
        auto row = entry[PatchIds::name].toString() + " | " + entry[PatchIds::collection].toString();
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
    for (int step = 0; step < 40; ++step)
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
            auto entry = database.libraryTree.getChildWithProperty(PatchIds::name, pick[PatchIds::name]);
            for (int i = entry.getNumProperties(); --i >= 0;)
                if (const auto property = entry.getPropertyName(i);
                    property != PatchIds::selected && !result.writtenEntry.hasProperty(property))
                    entry.removeProperty(property, nullptr);
            for (int i = 0; i < result.writtenEntry.getNumProperties(); ++i)
                entry.setProperty(result.writtenEntry.getPropertyName(i),
                                  result.writtenEntry[result.writtenEntry.getPropertyName(i)], nullptr);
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
                test::programChangeInABlock(*processor, step == Step::program2 ? 2 : 3);
                // Taken over from the audio thread, it waits for the library.
                ASSERT_TRUE(test::pumpUntil([&] { return processor->getStateTransactions().isUnderWay(); }));
                break;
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
        EXPECT_EQ(
            manager.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::selected, true)[PatchIds::name]
                .toString(),
            row.ends);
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
