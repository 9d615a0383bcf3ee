#include "BrowserHarness.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchFileIO.h"
#include "PostedMessages.h"

#include <fstream>
#include <map>
#include <utility>

#include <gtest/gtest.h>

// The refresh runs on the library panel's task thread behind a progress alert.
TEST(PatchBrowserConcurrency, RefreshButtonRescansTheLibraryBehindAProgressAlert)
{
    test::BrowserHarness h;
    pmtest::writePatch(h.rig.user(), {"Dulcimer", "Plucks"});
    auto& alerts = h.browser->getAlertManager();

    h.browser->getLibrary().refreshButton.triggerClick();
    test::pumpUntil([&] { return !h.browser->getAlertManager().getAlerts().empty(); });
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    EXPECT_EQ(alerts.getAlerts().front()->getTitle(), "REFRESHING...");
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }));
    EXPECT_TRUE(h.database().hasEntryNamed("Dulcimer"));
    EXPECT_TRUE(h.browser->isVisible());
}

TEST(PatchBrowserConcurrency, ClosingTheDirectoryPanelRescansOnlyWhenTheFoldersChanged)
{
    test::BrowserHarness h;
    auto& b = *h.browser;
    auto& alerts = b.getAlertManager();
    b.showDirectoryPanel();
    b.closeDirectoryPanel();
    EXPECT_TRUE(alerts.getAlerts().empty());

    auto extra = h.rig.root / "extra";
    extra.createDirectory();
    pmtest::writePatch(extra, {"Ether", "Pads"});
    b.showDirectoryPanel();
    h.manager().libraryDirectories.add(extra);
    b.closeDirectoryPanel();
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }));
    EXPECT_TRUE(h.database().hasEntryNamed("Ether"));
}

TEST(PatchBrowserConcurrency, ClosingTheEditorDuringARefreshStopsTheScan)
{
    test::BrowserHarness h;
    // The scan stops on the close's request, however long a loaded machine takes to run it: the task's own
    // limit, past which it reports a job that ignores the request, is a hang's here.
    h.browser->getLibrary().refreshTask.stopTimeoutMs = test::patienceMilliseconds;
    h.browser->getLibrary().refreshButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !h.browser->getAlertManager().getAlerts().empty(); }));
    h.close();
    // A scan stopped half way changes neither the library nor its cache.
    test::pumpPostedMessages();
    EXPECT_EQ(h.database().libraryTree.getNumChildren(), 4);
    EXPECT_TRUE(h.database().hasEntryNamed("Cello"));
}

namespace
{
juce::File browserConcurrencyFactoryLibrary()
{
    return juce::File(ZORVAN_TEST_DATA_DIR).getParentDirectory().getChildFile("Resources/Patches");
}

// Every file in the folder (hidden ones included, so a temporary file left behind shows) by name, with the
// name and the collection of its patch; a file that does not read as a whole patch names none.
std::map<juce::String, std::pair<juce::String, juce::String>>
browserConcurrencyPatches(const juce::File& folder)
{
    std::map<juce::String, std::pair<juce::String, juce::String>> patches;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        const auto patch = PatchFileIO::readPatchTree(file);
        const auto metadata = patch.getChildWithName(PatchIds::metadata);
        patches[file.getFileName()] =
            patch.hasType(PatchIds::patch) && patch.getNumChildren() == 3
                ? std::make_pair(metadata[PatchIds::name].toString(),
                                 metadata[PatchIds::collection].toString())
                : std::make_pair(juce::String(), juce::String("(not a whole patch)"));
    }
    return patches;
}
} // namespace

// The editor closes while a collection is being renamed: the factory library's "Stage" at once (as a new
// user might), or a collection of 200 user patches a fifth of the way through. The rename stops between two
// files; every file is whole and names the old collection or the new one, no file appears or goes, and
// the library and its cache say what the files say.
TEST(PatchBrowserConcurrency, ClosingTheBrowserDuringACollectionRenameLeavesEveryFileWholeAndTheLibraryTrue)
{
    const struct
    {
        const char* oldName;
        const char* newName;
        bool factoryLibrary;
        int userPatches;
        double closeAt;
    } cases[] = {{"Stage", "Live", true, 0, 0.0}, {"Mine", "Ours", false, 200, 0.2}};

    for (const auto& c : cases)
    {
        test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
        const auto folder =
            c.factoryLibrary ? pmtest::PatchManagerRig::factory() : pmtest::PatchManagerRig::user();
        if (c.factoryLibrary)
        {
            for (const auto& file :
                 browserConcurrencyFactoryLibrary().findChildFiles(juce::File::findFiles, false, "*.xml"))
                ASSERT_TRUE(file.copyFileTo(folder.getChildFile(file.getFileName())));
        }
        for (int i = 0; i < c.userPatches; ++i)
        {
            // Written without syncing each file to disk: only the rename's own writes need to be safe.
            const auto name = c.oldName + juce::String(" ") + juce::String(i).paddedLeft('0', 3);
            const auto content = PatchFileIO::toFileContent(pmtest::makePatch({name, c.oldName}));
            std::ofstream(folder.getChildFile(name + ".xml").getFullPathName().toStdString(),
                          std::ios::binary)
                .write(static_cast<const char*>(content.getData()),
                       static_cast<std::streamsize>(content.getSize()));
        }
        h.manager().rescanLibrary(nullptr);
        auto& b = h.open();
        const auto before = browserConcurrencyPatches(folder);
        const auto entriesBefore = h.database().libraryTree.getNumChildren();

        b.getLibrary().collectionList.renameCollection(c.oldName, c.newName);
        auto& task = b.getRenameTask();
        ASSERT_TRUE(task.isJobRunning()) << c.oldName;
        if (c.closeAt > 0.0)
            test::pumpUntil([&] { return task.getProgress() >= c.closeAt || !task.isJobRunning(); });
        h.close();
        test::pumpPostedMessages();

        const auto after = browserConcurrencyPatches(folder);
        ASSERT_EQ(after.size(), before.size()) << c.oldName;
        const auto cache = loadValueTreeFromCompressedFile(h.database().cacheFile);
        EXPECT_EQ(h.database().libraryTree.getNumChildren(), entriesBefore) << c.oldName;
        EXPECT_EQ(cache.getNumChildren(), entriesBefore) << c.oldName;
        juce::StringArray notWhole, libraryDisagrees, cacheDisagrees;
        for (const auto& [file, patch] : after)
        {
            const auto& [name, collection] = patch;
            const auto& was = before.at(file).second;
            if (collection != was && !(was == c.oldName && collection == c.newName))
                notWhole.add(file);
            if (h.database()
                    .libraryTree.getChildWithProperty(PatchIds::name, name)[PatchIds::collection]
                    .toString() != collection)
                libraryDisagrees.add(file);
            if (cache.getChildWithProperty(PatchIds::name, name)[PatchIds::collection].toString() !=
                collection)
                cacheDisagrees.add(file);
        }
        EXPECT_EQ(notWhole.joinIntoString(", "), "") << c.oldName;
        EXPECT_EQ(libraryDisagrees.joinIntoString(", "), "") << c.oldName;
        EXPECT_EQ(cacheDisagrees.joinIntoString(", "), "") << c.oldName;
    }
}

// Converted legacy patches go to the save form's folder, where the legacy question says they go.
TEST(PatchBrowserConcurrency, ConvertedLegacyPatchesGoToTheSaveFormsFolder)
{
    test::BrowserHarness h;
    legacytest::writePreset(pmtest::PatchManagerRig::factory().getChildFile("Old Lead.aupreset"),
                            legacytest::presetText(legacytest::imageOf(legacytest::makeProgram("Old Lead"))));
    h.manager().rescanLibrary(nullptr);
    auto& b = h.open();
    const auto chosen = h.rig.root.get().getChildFile("Chosen");
    ASSERT_TRUE(chosen.createDirectory());
    b.getSaveForm().saveDirectory = chosen;

    ASSERT_TRUE(b.getLibrary().launchLegacyPatchesDialogue());
    test::pumpPostedMessages();
    ASSERT_TRUE(h.answerAlert(*b.getAlertManager().getAlerts().back(), 0));
    ASSERT_TRUE(test::pumpUntil([&] { return !b.getLibrary().convertTask.isJobRunning(); }));
    EXPECT_TRUE(chosen.getChildFile("Old Lead.xml").existsAsFile());
    EXPECT_FALSE(pmtest::PatchManagerRig::user().getChildFile("Old Lead.xml").exists());
}

namespace
{
// The collection of a library entry and of its file.
std::pair<juce::String, juce::String> renameCollections(test::BrowserHarness& h, const juce::String& name)
{
    const auto entry = h.database().libraryTree.getChildWithProperty(PatchIds::name, name);
    const auto patch = PatchFileIO::readPatchTree(juce::File(entry[PatchIds::path].toString()));
    return {entry[PatchIds::collection].toString(),
            patch.getChildWithName(PatchIds::metadata)[PatchIds::collection].toString()};
}
} // namespace

// Renaming "Plucks" to the existing "Pads" makes one collection of the two, in the library and the files.
TEST(PatchBrowserConcurrency, RenamingACollectionToAnotherOnesNameMergesThem)
{
    test::BrowserHarness h;
    pmtest::writePatch(h.rig.user(), {"Dulcimer", "Plucks"});
    h.manager().rescanLibrary(nullptr);
    auto& b = h.open();
    auto& task = b.getRenameTask();

    b.getLibrary().collectionList.renameCollection("Plucks", "Pads");
    ASSERT_TRUE(task.isJobRunning());
    ASSERT_TRUE(test::pumpUntil([&] { return !task.isJobRunning(); }));
    test::pumpPostedMessages();
    for (const auto* name : {"Alpha Pad", "Bass One", "Cello", "Dulcimer"})
        EXPECT_EQ(renameCollections(h, name), std::make_pair(juce::String("Pads"), juce::String("Pads")))
            << name;
    EXPECT_LT(b.getLibrary().collectionList.findTagRow("Plucks"), 0);
    EXPECT_GE(b.getLibrary().collectionList.findTagRow("Pads"), 0);
}

// Between the end of a rename's thread and its completion the task is still busy: a second request then
// is ignored, so the completion applies what the first rename rewrote and the library says what the files
// say.
TEST(PatchBrowserConcurrency, ARenameRequestedBeforeTheRunningOneCompletesIsIgnored)
{
    test::BrowserHarness h;
    auto& b = h.open();
    auto& task = b.getRenameTask();

    b.startCollectionRename("Strings", "Pads");
    ASSERT_TRUE(task.isJobRunning());
    // No message is delivered while waiting, so the completion cannot run yet.
    ASSERT_TRUE(task.waitForThreadToExit(test::patienceMilliseconds));
    ASSERT_TRUE(task.isJobRunning());

    b.startCollectionRename("Other", "Pads");
    ASSERT_TRUE(test::pumpUntil([&] { return !task.isJobRunning(); }));
    test::pumpPostedMessages();
    EXPECT_EQ(task.newName, "Strings");
    for (const auto* name : {"Alpha Pad", "Bass One", "Cello"})
        EXPECT_EQ(renameCollections(h, name),
                  std::make_pair(juce::String("Strings"), juce::String("Strings")))
            << name;
    EXPECT_GE(b.getLibrary().collectionList.findTagRow("Strings"), 0);
    EXPECT_LT(b.getLibrary().collectionList.findTagRow("Other"), 0);
}

namespace
{
juce::StringArray listedPatches(TKJuce_UniversalPatchBrowser& browser)
{
    auto& list = browser.getLibrary().patchList;
    juce::StringArray names;
    for (int row = 0; row < list.getNumRows(); ++row)
        names.add(list.getEntry(row).getType().toString());
    names.sort(false);
    return names;
}
} // namespace

// The browser opened while the instance still reads its library shows how far the read has come over the
// patch column, then the whole library with the patch playing selected. A patch saved from it meanwhile stays
// listed when the read lands; a refresh asked for meanwhile (its button) ends the reading's label when it
// lands, and the older first read landing after it changes nothing.
TEST(PatchBrowserConcurrency, ABrowserOpenedDuringTheFirstReadShowsItsProgressThenTheWholeLibrary)
{
    for (const bool refreshMeanwhile : {false, true})
    {
        SCOPED_TRACE(refreshMeanwhile ? "a refresh meanwhile" : "the read alone");
        test::BrowserHarness h;
        h.close();
        test::HeldLibraryReads reads;
        reads.holdReads();
        auto& manager = h.rig.startReading();
        ASSERT_TRUE(test::pumpUntil([&] { return reads.held.load(); }));
        manager.loadPatchFile(h.rig.user().getChildFile("Bass One.xml").getFullPathName());
        auto& browser = h.open();
        auto& label = browser.getLibrary().readingLabel;
        EXPECT_TRUE(label.isVisible());
        EXPECT_EQ(label.getText(), "Reading the library... 0 %");
        EXPECT_TRUE(listedPatches(browser).isEmpty());

        auto& form = browser.getSaveForm();
        form.setFieldText(form.nameBar, "Saved While Reading");
        ASSERT_TRUE(browser.savePatchToFile(h.rig.user().getFullPathName()));
        test::pumpPostedMessages();
        EXPECT_EQ(listedPatches(browser), juce::StringArray{"Saved While Reading"});

        if (refreshMeanwhile)
        {
            pmtest::writePatch(h.rig.user(), {"Dulcimer", "Plucks"});
            browser.getLibrary().refreshButton.triggerClick();
            auto& alerts = browser.getAlertManager();
            ASSERT_TRUE(test::pumpUntil([&] { return !alerts.getAlerts().empty(); }));
            ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }));
            EXPECT_FALSE(manager.isReadingLibrary());
            ASSERT_TRUE(test::pumpUntil([&] { return !label.isVisible(); }));
        }
        reads.releaseUntilRead();
        test::pumpPostedMessages();
        ASSERT_TRUE(test::pumpUntil([&] { return !label.isVisible(); }));

        juce::StringArray expected{"Alpha Pad", "Bass One", "Cello", "Init", "Saved While Reading"};
        if (refreshMeanwhile)
            expected.add("Dulcimer");
        expected.sort(false);
        ASSERT_TRUE(test::pumpUntil([&] { return listedPatches(browser) == expected; }))
            << listedPatches(browser).joinIntoString(", ").toStdString();
        EXPECT_EQ(h.selectedName(), "Saved While Reading");
    }
}
