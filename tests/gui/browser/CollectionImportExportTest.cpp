/*
 * Runs collections of patches through export, deletion and import on real files in a temporary
 * folder, then compares the panel's counts, its alerts, the library and the disk. A test writes
 * patch files, rescans so that the library knows them, refreshes the panel's list, acts on a row
 * or a collection file and pumps messages until the job or dialog has ended. File choosers and the
 * trash are faked: a chooser's answer is queued before the export that asks for it, and trashed
 * files are recorded. Import results arrive through onImportFinished as imported, invalid and
 * duplicate counts, so an empty report means that no import finished.
 */
#include "AlertHost.h"
#include "BrowserHarness.h"
#include "TestHelpers.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/browser/TKJuce_UPB_ImpExp_Collection.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// The import/export panel on a library of "Init" (factory), two "Bass" patches and one "Leads" patch
// (user folder), with fake choosers whose Desktop is a temporary folder.
class CollectionImportExportTest : public ::testing::Test
{
protected:
    // The order matters: patch files first, then the library that reads them, then the panel that
    // is given the library's address. GoogleTest's ASSERT macros return from their function and
    // can't be used in a constructor, so the asserting step sits in rescan().
    CollectionImportExportTest()
    {
        pmtest::writePatch(rig.factory(), {"Init", "Init"});
        pmtest::writePatch(rig.user(), {"Bass A", "Bass", {{"VCFFreq", 0.25}}});
        pmtest::writePatch(rig.user(), {"Bass B", "Bass"});
        pmtest::writePatch(rig.user(), {"Lead", "Leads"});
        rig.start();
        rescan();
        // Desktop lies under the temporary root, so allFiles() lists it too. Collection files must
        // therefore be written before a test takes its "before" listing.
        services.desktop = rig.root.get().getChildFile("Desktop");
        services.desktop.createDirectory();
        panel = std::make_unique<TKJuce_UPB_ImpExp_Collection>(&db(), db().cacheFile.getFullPathName(),
                                                               rig.manager->libraryDirectories, host.alerts);
        host.addAndMakeVisible(*panel);
        panel->setBounds(0, 0, 300, 500);
        // Each finished import replaces the whole report. A test that expects no import has to
        // find it empty, not merely unchanged.
        panel->onImportFinished = [this](int imported, int invalid, int duplicates) {
            report = {imported, invalid, duplicates};
        };
        // Fills panel->collections, which selectRow() searches by name.
        panel->updateCollectionList();
    }

    TKJuce_UPB_MDL_Manager& db() { return rig.manager->libraryDatabase; }
    // Reads the folders again and stores the result in the cache file. It doesn't touch the
    // panel's list: a test that needs new collections there calls updateCollectionList()
    // afterwards.
    void rescan()
    {
        rig.manager->rescanLibrary(nullptr);
        ASSERT_TRUE(db().saveLibraryCache());
    }

    // A row's number is the index of its collection in panel->collections. An unknown name gives
    // an invalid tree and index -1, which stops this helper but not the test that called it.
    void selectRow(const juce::String& collection)
    {
        const auto row = panel->collections.indexOf(panel->collections.getChildWithName(collection));
        ASSERT_GE(row, 0) << collection;
        // A ListBox selects only rows it has already counted, so the content is updated before the
        // selection. Selecting a row doesn't run the click handler, hence the direct call after
        // it.
        panel->exportList.updateContent();
        panel->exportList.selectRow(row);
        panel->exportList.listBoxItemClicked(row, test::mouseEventAt(panel->exportList, {2.0f, 2.0f}, {}));
    }

    // The extension comes from the panel, so a panel must exist at this point. Files written under
    // the same name share one path; tests needing several files at once name them apart.
    juce::File writeCollection(const juce::ValueTree& tree, const juce::String& name = "Mine")
    {
        const auto file = services.desktop.getChildFile(name + panel->fileExtension);
        EXPECT_TRUE(saveValueTreeToCompressedFile(tree, file));
        return file;
    }

    // The least a collection file holds: the root type, its name and the instrument. Callers
    // append the patches; passing another instrument makes a file that the import refuses.
    static juce::ValueTree collectionTree(const juce::String& instrument = "Zorvan3")
    {
        return juce::ValueTree{"TARVIK_COLLECTION", {{"name", "Mine"}, {"instrument", instrument}}};
    }

    // Every file under the temporary root, as relative paths: what an import may change.
    juce::StringArray allFiles()
    {
        // Compares names and places, not contents. What lies under home/.config is left out, so a
        // settings file written there doesn't count as a change.
        juce::StringArray paths;
        for (const auto& f : rig.root.get().findChildFiles(juce::File::findFiles, true, "*"))
            if (!f.isAChildOf(rig.root.get().getChildFile("home/.config")))
                paths.add(f.getRelativePathFrom(rig.root.get()));
        // The order in which a folder search returns files isn't guaranteed, so two listings
        // compare equal only once sorted.
        paths.sort(false);
        return paths;
    }

    // The newest alert, or null when none is open. The alert manager owns it: after the alert has
    // closed, the pointer may be compared with another but not followed.
    TKJuce_UPB_Alert* openAlert()
    {
        const auto& alerts = host.alerts.getAlerts();
        return alerts.empty() ? nullptr : alerts.back().get();
    }

    // The deletion's files are checked and trashed on a job of their own; its results follow its end.
    void waitForDeletion()
    {
        ASSERT_TRUE(test::pumpUntil([&] { return !panel->deleteTask.isJobRunning(); }));
    }

    // triggerClick() takes effect through the message loop, so each round pumps until the newest
    // alert is another one or none. An alert opened by the answer is closed in the next round.
    void closeAlerts()
    {
        while (auto* alert = openAlert())
        {
            alert->getButton(0).triggerClick();
            test::pumpUntil([&] { return openAlert() != alert; });
        }
    }

    // Members are destroyed in reverse order. The panel was given the addresses of the rig's
    // database and the host's alerts, so it is declared after both and goes before them.
    pmtest::PatchManagerRig rig;
    test::FakeFileServices services;
    test::AlertHost host;
    std::unique_ptr<TKJuce_UPB_ImpExp_Collection> panel;
    std::vector<int> report;
};

// The full circle: "Bass" is exported, deleted and imported again, and its two patch files must
// hold the same trees as at the start.
TEST_F(CollectionImportExportTest, ExportDeleteImportReproducesThePatchTrees)
{
    EXPECT_EQ(panel->fileExtension, ".zrv3Col");
    // Read now, as the deletion below removes both files.
    const auto originalA = PatchFileIO::readPatchTree(rig.user().getChildFile("Bass A.xml"));
    const auto originalB = PatchFileIO::readPatchTree(rig.user().getChildFile("Bass B.xml"));

    // Exported from the collection list's row menu: no row of this list is needed.
    panel->selectedCollection = "Bass";
    // The chosen name has a foreign extension, which the panel replaces: "Mine.old" is written as
    // "Mine.zrv3Col". The stored collection name also follows the chosen file, "Mine" and not
    // "Bass".
    services.answers.push_back(services.desktop.getChildFile("Mine.old"));
    panel->exportCollection(true);
    const auto file = services.desktop.getChildFile("Mine.zrv3Col");
    // The export ends after exportCollection() has returned, so the file's size tells when there
    // is something to load.
    ASSERT_TRUE(test::pumpUntil([&] { return file.getSize() > 0; }));
    EXPECT_EQ(services.requests.back().start, services.desktop.getChildFile("Bass"));

    const auto stored = loadValueTreeFromCompressedFile(file);
    EXPECT_EQ(stored.getType().toString(), "TARVIK_COLLECTION");
    EXPECT_EQ(stored["name"].toString(), "Mine");
    EXPECT_EQ(stored["instrument"].toString(), "Zorvan3");
    ASSERT_EQ(stored.getNumChildren(), 2);

    // Delete acts on the selected row only: with none selected, nothing goes.
    panel->confirmDelete();
    // Whatever alert the call without a selection may have opened is closed here, so that
    // openAlert() below can only be the deletion's question.
    closeAlerts();
    EXPECT_TRUE(rig.user().getChildFile("Bass A.xml").existsAsFile());

    selectRow("Bass");
    panel->confirmDelete();
    const auto* question = openAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getMessage(),
              "Move the selected collection to the trash?\nThis action cannot be undone.");
    openAlert()->getButton(0).triggerClick();
    // The question is answered through the message loop, and only then can the deletion's job
    // start. Waiting for the job straight after the click could find it not yet running and go on
    // too early.
    ASSERT_TRUE(test::pumpUntil([&] { return openAlert() != question; }));
    waitForDeletion();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_FALSE(rig.user().getChildFile("Bass A.xml").exists());
    EXPECT_FALSE(rig.user().getChildFile("Bass B.xml").exists());
    EXPECT_TRUE(rig.user().getChildFile("Lead.xml").existsAsFile());
    EXPECT_FALSE(panel->collections.getChildWithName("Bass").isValid());
    // The library and its cache are read from the folders again, so the import decides on
    // duplicates by what the deletion left.
    rescan();

    panel->readCollectionFile(file);
    EXPECT_EQ(report, (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(openAlert(), nullptr);
    // The originals are tagged "Bass" while the file is called "Mine". Equal trees therefore also
    // show that an import keeps each patch's own collection tag.
    EXPECT_TRUE(PatchFileIO::readPatchTree(rig.user().getChildFile("Bass A.xml")).isEquivalentTo(originalA));
    EXPECT_TRUE(PatchFileIO::readPatchTree(rig.user().getChildFile("Bass B.xml")).isEquivalentTo(originalB));
}

// An import asked for while the instance still reads its library waits for the read: the library it then
// holds decides, so a patch whose name the folders hold already is refused as a duplicate (no second file of
// it appears) and the new one is written, as had the read ended first.
TEST_F(CollectionImportExportTest, AnImportDuringTheFirstReadWaitsForTheLibrary)
{
    // "Bass A" is in the user folder already and "Fresh" is not, which gives the report {1, 0, 1}
    // once the library has been read.
    auto tree = collectionTree();
    for (const auto* name : {"Bass A", "Fresh"})
        tree.appendChild(pmtest::makePatch({name, "Mine"}), nullptr);
    const auto file = writeCollection(tree);
    // The panel was given the database's address, so it goes before the reading starts. A new one
    // is made below with db() asked again.
    panel.reset();

    test::HeldLibraryReads reads;
    // The hold is set before the reading starts; otherwise the read could end before the import is
    // asked for, and nothing would be waited for.
    reads.holdReads();
    rig.startReading();
    ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
    panel = std::make_unique<TKJuce_UPB_ImpExp_Collection>(&db(), db().cacheFile.getFullPathName(),
                                                           rig.manager->libraryDirectories, host.alerts);
    panel->onImportFinished = [this](int imported, int invalid, int duplicates) {
        report = {imported, invalid, duplicates};
    };
    panel->readCollectionFile(file);
    // While the read is held, the import has neither reported nor written a file.
    EXPECT_TRUE(report.empty());
    EXPECT_FALSE(rig.user().getChildFile("Fresh.xml").exists());

    reads.releaseUntilRead();
    ASSERT_TRUE(test::pumpUntil([&] { return report.size() == 3; }));
    EXPECT_EQ(report, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(rig.user().getChildFile("Fresh.xml").existsAsFile());
    // The wildcard also finds a second file with something added to the name, such as a number.
    EXPECT_EQ(rig.user().findChildFiles(juce::File::findFiles, false, "Bass A*").size(), 1);
    EXPECT_TRUE(panel->collections.getChildWithName("Bass").isValid()) << "the landed library's collections";
}

// deleteCollection() is called directly, without the question that confirmDelete() asks first.
// "Init" must withstand even that.
TEST_F(CollectionImportExportTest, TheInitCollectionIsNeverDeletedAndFactoryPatchesGoWithTheirCollection)
{
    selectRow("Init");
    panel->deleteCollection();
    waitForDeletion();
    EXPECT_TRUE(rig.factory().getChildFile("Init.xml").existsAsFile());
    EXPECT_TRUE(services.trashed.empty());

    // A factory patch tagged with a user collection goes with it.
    pmtest::writePatch(rig.factory(), {"Factory Lead", "Leads"});
    rescan();
    panel->updateCollectionList();
    selectRow("Leads");
    panel->deleteCollection();
    waitForDeletion();
    EXPECT_FALSE(rig.factory().getChildFile("Factory Lead.xml").exists());
    EXPECT_FALSE(rig.user().getChildFile("Lead.xml").exists());
    // One file from each folder. The attempt on "Init" added none, as checked above, so both
    // belong to "Leads".
    EXPECT_EQ(services.trashed.size(), 2u);
    EXPECT_FALSE(db().hasEntryNamed("Factory Lead"));
    EXPECT_TRUE(db().hasEntryNamed("Init"));
}

// A new collection and a renamed file can move "Leads" to another row. The selection has to be
// kept by the collection's name, not by its row number.
TEST_F(CollectionImportExportTest, TheSelectionFollowsItsCollectionThroughARebuild)
{
    selectRow("Leads");
    pmtest::writePatch(rig.user(), {"Arp", "Arps"});
    rig.user().getChildFile("Lead.xml").moveFileTo(rig.user().getChildFile("Zed.xml"));
    rescan();
    panel->updateCollectionList();
    const auto row = panel->exportList.getSelectedRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(panel->collections.getChild(row).getType().toString(), "Leads");
}

TEST_F(CollectionImportExportTest, FailedImportsShowTheirWarningAndChangeNothing)
{
    const auto textFile = services.desktop.getChildFile("Text.zrv3Col");
    textFile.replaceWithText("just some text\n");

    // The file's name is a collection of the library's.
    auto existingName = collectionTree();
    existingName.setProperty("name", "Leads", nullptr);
    existingName.appendChild(pmtest::makePatch({"New One", "Imported"}), nullptr);

    // One refused import: its file, whether the user folder is taken away for it, and the exact
    // warning expected.
    struct Case
    {
        const char* what;
        juce::File file;
        bool removeUserFolder;
        juce::String message;
    };
    // All the files are written while this array is built, each under its own name, so they're
    // already in the listing that each case compares with.
    const Case cases[] = {
        {"a text file", textFile, false, "The imported file is corrupted and cannot be read."},
        {"another instrument", writeCollection(collectionTree("Other Synth"), "Other"), false,
         "The imported file belongs to a different instrument: Other Synth"},
        {"a collection name the library has", writeCollection(existingName, "Leads"), false,
         "A collection already exists with the name: Leads\nTo avoid overwriting patches, please rename or "
         "remove the existing collection and try importing again."},
        {"no user folder", writeCollection(collectionTree(), "Fine"), true,
         "Could not place the imported patches in User Directory.\nPlease add a valid User Directory "
         "location "
         "and re-attempt the import."},
    };

    for (const auto& c : cases)
    {
        auto& dirs = rig.manager->libraryDirectories;
        // Entry 1 is the user folder. The last case blanks it, and it is put back at the end of
        // the round for what follows.
        const auto user = dirs[1];
        if (c.removeUserFolder)
            dirs.set(1, juce::File());
        const auto before = allFiles();
        report.clear();

        panel->readCollectionFile(c.file);
        ASSERT_NE(openAlert(), nullptr) << c.what;
        EXPECT_EQ(openAlert()->getTitle(), "WARNING") << c.what;
        EXPECT_EQ(openAlert()->getMessage(), c.message) << c.what;
        EXPECT_TRUE(report.empty()) << c.what;
        EXPECT_EQ(allFiles(), before) << c.what;
        // Leaves no alert open, so that the next round's openAlert() can't be this round's
        // warning.
        closeAlerts();
        dirs.set(1, user);
    }
}

// Patch names that can't serve as file names as they stand, or that clash, must still give files
// inside the user folder and a count that adds up.
TEST_F(CollectionImportExportTest, AHostileCollectionStaysInTheUserFolderAndIsCountedHonestly)
{
    // Another patch's file lies where "Taken" would go.
    pmtest::writePatch(rig.user(), {"Someone Else"}).moveFileTo(rig.user().getChildFile("Taken.xml"));
    // The library now knows "Someone Else", stored in Taken.xml. The name "Taken" is thus free
    // while its file isn't, and the import must pick another file for it.
    rescan();

    auto tree = collectionTree();
    for (const auto* name : {"../../evil", "a/b", "CON", "Twice", "Twice", "Taken", "Lead"})
        tree.appendChild(pmtest::makePatch({name, "Imported"}), nullptr);
    // A patch with no metadata and so no name; it is the one counted as invalid.
    tree.appendChild(juce::ValueTree{"patch"}, nullptr);
    const auto file = writeCollection(tree);

    panel->readCollectionFile(file);
    // Eight patches go in. Five are written: "../../evil", "a/b", "CON", the first "Twice" and
    // "Taken". The bare patch is invalid, and the second "Twice" and "Lead" are duplicates: 5 + 1
    // + 2 = 8.
    EXPECT_EQ(report, (std::vector<int>{5, 1, 2})) << "Twice once, Lead already in the library";

    for (const auto& f : rig.root.get().findChildFiles(juce::File::findFiles, true, "*evil*"))
        EXPECT_TRUE(f.isAChildOf(rig.user())) << f.getFullPathName();
    // For "../../evil" the slashes have become underscores and the leading dots are gone, which
    // leaves "_.._evil".
    EXPECT_EQ(rig.user().getChildFile("_.._evil.xml").existsAsFile(), true);
    EXPECT_EQ(PatchFileIO::readPatchTree(rig.user().getChildFile("Taken.xml"))
                  .getChildWithName(PatchIds::metadata)[PatchIds::name]
                  .toString(),
              "Someone Else");

    // Read back from disk, the patches still carry their names unchanged: only the file names were
    // adapted.
    rescan();
    for (const auto* name : {"../../evil", "a/b", "CON", "Twice", "Taken"})
        EXPECT_TRUE(db().hasEntryNamed(name)) << name;
}

// The collection is known by the file's name: patches tagged with a collection the library has still
// come in when the file is named otherwise; those whose names the library has are duplicates.
TEST_F(CollectionImportExportTest, AFileNamedOtherwiseBringsPatchesTaggedWithALibraryCollection)
{
    auto tree = collectionTree();
    for (const auto* name : {"Bass C", "Bass A"})
        tree.appendChild(pmtest::makePatch({name, "Bass"}), nullptr);
    // The file is called "Mine", which no collection of the library is, so the import isn't
    // refused as a whole and each patch is judged by its own name.
    panel->readCollectionFile(writeCollection(tree));
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(report, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(rig.user().getChildFile("Bass C.xml").existsAsFile());
}

// The cache file still lists "Lead" in "Bass"; the library knows better.
TEST_F(CollectionImportExportTest, DeletingACollectionActsOnlyOnItsLivePatches)
{
    auto cache = loadValueTreeFromCompressedFile(db().cacheFile);
    cache.getChildWithProperty(PatchIds::name, "Lead").setProperty(PatchIds::collection, "Bass", nullptr);
    // Only the file changes. No rescan follows, so the library in memory still has "Lead" in
    // "Leads" while the cache the panel was given says "Bass".
    ASSERT_TRUE(saveValueTreeToCompressedFile(cache, db().cacheFile));

    selectRow("Bass");
    panel->deleteCollection();
    waitForDeletion();
    EXPECT_FALSE(rig.user().getChildFile("Bass A.xml").exists());
    EXPECT_FALSE(rig.user().getChildFile("Bass B.xml").exists());
    EXPECT_TRUE(rig.user().getChildFile("Lead.xml").existsAsFile());
    EXPECT_TRUE(db().hasEntryNamed("Lead"));
}

// The panel goes (the editor closes) while its deletion trashes the first file: what went leaves the
// library, what was never tried stays in it and on disk, and no report is shown.
TEST_F(CollectionImportExportTest, APanelClosedHalfWayThroughADeletionKeepsTheLibraryAsTheDiskIs)
{
    // Atomic because the trash function runs on the deletion's job while the test reads and sets
    // the flags from its own thread.
    std::atomic<bool> atFirstFile{false}, closing{false};
    const auto trash = db().moveFileToTrash;
    db().moveFileToTrash = [&](const juce::File& file)
    {
        atFirstFile = true;
        // Holds the job inside its first file until the test is about to close the panel, so the
        // deletion is surely half done by then.
        while (!closing.load())
            juce::Thread::sleep(1);
        return trash(file);
    };
    selectRow("Bass");
    panel->deleteCollection();
    ASSERT_TRUE(test::pumpUntil([&] { return atFirstFile.load(); }));
    // Set before the panel goes: were the panel to wait for its job while the flag was still
    // false, neither would ever end.
    closing = true;
    panel.reset();
    // Gives messages the job may have posted the chance to arrive after the panel has gone.
    test::pumpMessages(20);

    EXPECT_EQ(services.trashed.size(), 1u);
    // Which of the two went first isn't fixed, so each is tested for agreement between library and
    // disk rather than by name.
    for (const auto* name : {"Bass A", "Bass B"})
        EXPECT_EQ(db().hasEntryNamed(name),
                  rig.user().getChildFile(juce::String(name) + ".xml").existsAsFile())
            << name;
    // Four patches at the start less the one trashed: "Init", "Lead" and one of the "Bass" pair.
    EXPECT_EQ(db().libraryTree.getNumChildren(), 3);
    EXPECT_EQ(openAlert(), nullptr);
}

// The chooser asked about the name it offered ("Bass"); the file written is "Bass.zrv3Col", which exists.
TEST_F(CollectionImportExportTest, ExportingOverAnExistingCollectionFileAsksFirst)
{
    const auto existing = services.desktop.getChildFile("Bass.zrv3Col");
    ASSERT_TRUE(existing.replaceWithText("an earlier export"));
    selectRow("Bass");

    // Button 1, "Cancel", comes first: after "Replace" the earlier text would be gone, and the
    // second round couldn't check that nothing is written before the answer.
    for (const int answer : {1, 0})
    {
        services.answers.push_back(services.desktop.getChildFile("Bass"));
        panel->exportCollection(false);
        ASSERT_TRUE(test::pumpUntil([&] { return openAlert() != nullptr; })) << answer;
        EXPECT_EQ(openAlert()->getTitle(), "WARNING");
        EXPECT_EQ(openAlert()->getMessage(),
                  "A file named 'Bass.zrv3Col' already exists.\nDo you want to replace it?");
        EXPECT_EQ(existing.loadFileAsString(), "an earlier export") << "nothing written before the answer";
        auto* alert = openAlert();
        EXPECT_EQ(alert->getButton(0).getButtonText(), "Replace");
        EXPECT_EQ(alert->getButton(1).getButtonText(), "Cancel");
        alert->getButton(answer).triggerClick();
        ASSERT_TRUE(test::pumpUntil([&] { return openAlert() == nullptr; }));
    }
    // "Cancel" left the file; "Replace" wrote the collection.
    const auto stored = loadValueTreeFromCompressedFile(existing);
    EXPECT_EQ(stored.getType().toString(), "TARVIK_COLLECTION");
    EXPECT_EQ(stored.getNumChildren(), 2);

    // The file the chooser itself asked about is written without a second question.
    services.answers.push_back(existing);
    panel->exportCollection(false);
    // There is no event to wait for when no question is expected, so messages are pumped for a
    // while to let one show itself.
    test::pumpMessages(20);
    EXPECT_EQ(openAlert(), nullptr);
}

TEST_F(CollectionImportExportTest, ADecompressionBombIsACorruptedFile)
{
    // Sixteen blocks of 1 MiB of zeros, 16,777,216 bytes in all, pack into a very small gzip file.
    // The import must give up on it with the same warning as for a file it can't read.
    const auto file = services.desktop.getChildFile("Bomb.zrv3Col");
    {
        // The inner block ends the compressor before the file stream. Only then is the last of the
        // data flushed and the file complete for the import.
        juce::FileOutputStream out(file);
        juce::GZIPCompressorOutputStream zip(out);
        const juce::HeapBlock<char> zeros(1 << 20, true);
        for (int i = 0; i < 16; ++i)
            zip.write(zeros.get(), 1 << 20);
    }
    const auto before = allFiles();
    panel->readCollectionFile(file);
    ASSERT_NE(openAlert(), nullptr);
    EXPECT_EQ(openAlert()->getMessage(), "The imported file is corrupted and cannot be read.");
    EXPECT_EQ(allFiles(), before);
}
} // namespace

namespace
{
TEST_F(CollectionImportExportTest, TheExportButtonNeedsASelectedRowAndRowsFollowTheFontScale)
{
    // Naming a collection isn't enough here: with false, exportCollection() goes by the list's
    // selected row, while with true it takes selectedCollection.
    panel->selectedCollection = "Bass";
    panel->exportCollection(false);
    test::pumpMessages(10);
    EXPECT_TRUE(services.requests.empty()) << "no row selected: no dialog";

    browserFontScale = 1.2f;
    // Called directly so that the new scale takes effect without waiting for the message loop. The
    // height of 84 at 1.2 amounts to 70 at a scale of 1.
    panel->exportList.handleAsyncUpdate();
    EXPECT_EQ(panel->exportList.getRowHeight(), 84);
}
} // namespace

namespace
{
// A library of the factory patches in a temporary home of its own, with the given patches in its user
// folder, and the import/export panel on it.
struct FactoryLibraryImportExport
{
    // EXPECT is used for the copies because ASSERT can't return from a constructor. The panel's
    // list isn't filled here, as the test exports by selectedCollection and imports from a file,
    // neither of which needs a row.
    explicit FactoryLibraryImportExport(std::initializer_list<pmtest::PatchSpec> userPatches = {})
    {
        const auto source =
            juce::File(ZORVAN_TEST_DATA_DIR).getParentDirectory().getChildFile("Resources/Patches");
        for (const auto& file : source.findChildFiles(juce::File::findFiles, false, "*.xml"))
            EXPECT_TRUE(file.copyFileTo(rig.factory().getChildFile(file.getFileName())));
        for (const auto& spec : userPatches)
            pmtest::writePatch(rig.user(), spec);
        rig.start().rescanLibrary(nullptr);
        panel = std::make_unique<TKJuce_UPB_ImpExp_Collection>(&db(), db().cacheFile.getFullPathName(),
                                                               rig.manager->libraryDirectories, host.alerts);
        panel->onImportFinished = [this](int imported, int invalid, int duplicates) {
            report = {imported, invalid, duplicates};
        };
    }

    TKJuce_UPB_MDL_Manager& db() { return rig.manager->libraryDatabase; }

    juce::StringArray names()
    {
        // Sorted, so that two libraries compare equal whatever order their entries are in.
        juce::StringArray names;
        for (const auto& entry : db().libraryTree)
            names.add(entry[PatchIds::name].toString());
        names.sort(false);
        return names;
    }

    pmtest::PatchManagerRig rig;
    test::AlertHost host;
    std::unique_ptr<TKJuce_UPB_ImpExp_Collection> panel;
    std::vector<int> report;
};
} // namespace

// "Init" holds the factory "Init" and every patch saved without a collection, in every library. Exported
// from one library with the factory patches under its own name and imported into another: the user's
// patches arrive, the factory "Init" is already there and counted as a duplicate, nothing is doubled.
TEST(CollectionImportExport, TheInitCollectionOfOneFactoryLibraryImportsIntoAnotherOnce)
{
    // The exported file lies in a folder of its own, since the first library's temporary home goes
    // at the end of the inner block, before the second library is made.
    test::TempFolder desktop;
    test::FakeFileServices services;
    services.desktop = desktop.get();
    const auto exported = desktop.get().getChildFile("Init.zrv3Col");
    {
        FactoryLibraryImportExport one({{"Sketch One", "Init"}, {"Sketch Two", "Init"}});
        one.panel->selectedCollection = "Init";
        services.answers.push_back(desktop.get().getChildFile("Init"));
        one.panel->exportCollection(true);
        ASSERT_TRUE(test::pumpUntil([&] { return exported.getSize() > 0; }));
        const auto stored = loadValueTreeFromCompressedFile(exported);
        EXPECT_EQ(stored["name"].toString(), "Init");
        // Two sketches and the factory "Init" patch.
        EXPECT_EQ(stored.getNumChildren(), 3);
    }

    FactoryLibraryImportExport two;
    const auto before = two.names();
    // Kept as text, so that the check at the end notices even a rewrite of the factory file.
    const auto factoryInit = two.rig.factory().getChildFile("Init.xml").loadFileAsString();
    two.panel->readCollectionFile(exported);
    // An import whose collection name the library already has is normally refused with a warning.
    // "Init" is in every library, so it has to be let through and judged patch by patch.
    EXPECT_TRUE(two.host.alerts.getAlerts().empty()) << "no warning";
    EXPECT_EQ(two.report, (std::vector<int>{2, 0, 1}));

    // The library is built from disk again: a second copy of a patch written by the import would
    // show here, in the names or among duplicateFiles.
    two.rig.manager->rescanLibrary(nullptr);
    auto expected = before;
    expected.addArray({"Sketch One", "Sketch Two"});
    expected.sort(false);
    EXPECT_EQ(two.names(), expected);
    EXPECT_TRUE(two.db().duplicateFiles.empty());
    EXPECT_EQ(two.db()
                  .libraryTree.getChildWithProperty(PatchIds::name, "Sketch One")[PatchIds::collection]
                  .toString(),
              "Init");
    EXPECT_EQ(two.rig.factory().getChildFile("Init.xml").loadFileAsString(), factoryInit);
}

// Through the browser, with a name typed in the save form: the factory library's kind of collection,
// wholly in the factory folder ("Stage"), and one of a factory and a user patch ("Mixed"). A deletion
// whose trash fails removes nothing, says which patches stayed and leaves the form and the patch info as
// they were; one that works moves every patch of the collection to the trash.
TEST(CollectionImportExport, DeletingACollectionTrashesEveryPatchOfItOrSaysWhichStayed)
{
    test::FakeFileServices services;
    test::BrowserHarness h;
    const auto factory = h.rig.factory(), user = h.rig.user();
    for (const auto* name : {"Stage Piano", "Stage Organ"})
        pmtest::writePatch(factory, {name, "Stage"});
    pmtest::writePatch(factory, {"Mixed Factory", "Mixed"});
    pmtest::writePatch(user, {"Mixed User", "Mixed"});
    h.manager().rescanLibrary(nullptr);
    auto& b = h.open();
    b.showSaveMenu();
    auto& form = b.getSaveForm();
    form.nameBar.setText("My Sound", true);
    // The typed name reaches the form's inputValues through the message loop, and the test relies
    // on it being there before anything is deleted.
    test::pumpMessages(20);
    ASSERT_EQ(form.inputValues[PatchIds::name].toString(), "My Sound");
    const auto shownName = b.getPatchInfo().getNameValue().getText();
    ASSERT_EQ(shownName, "Bass One");

    auto& panel = b.getDirectoryPanel().importExportPanel;
    // A reference to the live list, so its size follows each alert as it opens and closes.
    const auto& alerts = b.getAlertManager().getAlerts();
    // Goes the whole way from row to question to job. It expects its question to be the only
    // alert, so an earlier one must be closed before the next call. Its ASSERTs leave only the
    // lambda.
    const auto deleteCollection = [&](const juce::String& collection)
    {
        panel.updateCollectionList();
        const auto row = panel.collections.indexOf(panel.collections.getChildWithName(collection));
        ASSERT_GE(row, 0) << collection;
        panel.exportList.updateContent();
        panel.exportList.selectRow(row);
        panel.confirmDelete();
        ASSERT_EQ(alerts.size(), 1u);
        ASSERT_TRUE(h.answerAlert(*alerts.back(), 0));
        ASSERT_TRUE(test::pumpUntil([&] { return !panel.deleteTask.isJobRunning(); }));
    };

    services.trashSucceeds = false;
    deleteCollection("Stage");
    // The question has been answered and closed, so the one alert now open is the report of the
    // failure. It counts both "Stage" patches.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.back()->getTitle(), "WARNING");
    EXPECT_TRUE(alerts.back()->getMessage().startsWith(
        "2 patches of the collection \"Stage\" could not be moved to the trash"));
    ASSERT_TRUE(h.answerAlert(*alerts.back(), 0));
    EXPECT_TRUE(factory.getChildFile("Stage Piano.xml").existsAsFile());
    EXPECT_TRUE(h.database().hasEntryNamed("Stage Organ"));
    EXPECT_EQ(form.nameBar.getText(), "My Sound");
    EXPECT_EQ(form.inputValues[PatchIds::name].toString(), "My Sound");
    EXPECT_EQ(b.getPatchInfo().getNameValue().getText(), shownName);

    services.trashSucceeds = true;
    for (const auto* collection : {"Stage", "Mixed"})
    {
        deleteCollection(collection);
        EXPECT_TRUE(alerts.empty()) << collection;
    }
    for (const auto& file : {factory.getChildFile("Stage Piano.xml"), factory.getChildFile("Stage Organ.xml"),
                             factory.getChildFile("Mixed Factory.xml"), user.getChildFile("Mixed User.xml")})
        EXPECT_FALSE(file.exists()) << file.getFileName();
    for (const auto* name : {"Stage Piano", "Stage Organ", "Mixed Factory", "Mixed User"})
        EXPECT_FALSE(h.database().hasEntryNamed(name)) << name;
    // The patch shown in the browser belongs to neither collection and must outlast both
    // deletions.
    EXPECT_TRUE(h.database().hasEntryNamed("Bass One"));
}
