#include "BrowserHarness.h"
#include "patches/CompressedTreeFile.h"
#include "patches/LegacyFixtures.h"
#include "patches/PatchFileIO.h"

#include <fstream>
#include <map>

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
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }, 5000));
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
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }, 5000));
    EXPECT_TRUE(h.database().hasEntryNamed("Ether"));
}

TEST(PatchBrowserConcurrency, ClosingTheEditorDuringARefreshReturnsPromptly)
{
    test::BrowserHarness h;
    h.browser->getLibrary().refreshButton.triggerClick();
    test::pumpUntil([&] { return !h.browser->getAlertManager().getAlerts().empty(); });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    h.close();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    // A scan stopped half way changes neither the library nor its cache.
    test::pumpMessages(50);
    EXPECT_EQ(h.database().libraryTree.getNumChildren(), 4);
    EXPECT_TRUE(h.database().hasEntryNamed("Cello"));
}

namespace
{
juce::File browserConcurrencyFactoryLibrary()
{
    return juce::File(ZORVAN_TEST_DATA_DIR).getParentDirectory().getChildFile("Resources/Patches");
}

// Every file below the folder (hidden ones included, so a temporary file left behind shows) by name, with
// the collection its patch names; a file that does not read as a whole patch names none.
std::map<juce::String, juce::String> browserConcurrencyCollections(const juce::File& folder)
{
    std::map<juce::String, juce::String> collections;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        const auto patch = PatchFileIO::readPatchTree(file);
        collections[file.getFileName()] =
            patch.hasType(PatchIds::patch) && patch.getNumChildren() == 3
                ? patch.getChildWithName(PatchIds::metadata)[PatchIds::collection].toString()
                : juce::String("(not a whole patch)");
    }
    return collections;
}
} // namespace

// The factory library and a collection of 300 user patches; the editor closes while their collection is
// being renamed: at once, or a fifth of the way through. The rename stops between two files; every file
// is whole and names the old collection or the new one, no file appears or goes, and the library and its
// cache say what the files say.
TEST(PatchBrowserConcurrency, ClosingTheBrowserDuringACollectionRenameLeavesEveryFileWholeAndTheLibraryTrue)
{
    for (const double closeAt : {0.0, 0.2})
    {
        test::BrowserHarness h(juce::AudioProcessor::wrapperType_VST, false);
        const auto factory = pmtest::PatchManagerRig::factory();
        const auto user = pmtest::PatchManagerRig::user();
        for (const auto& file :
             browserConcurrencyFactoryLibrary().findChildFiles(juce::File::findFiles, false, "*.xml"))
            ASSERT_TRUE(file.copyFileTo(factory.getChildFile(file.getFileName())));
        for (int i = 0; i < 300; ++i)
        {
            // Written without syncing each file to disk: only the rename's own writes need to be safe.
            const juce::String name = "Mine " + juce::String(i).paddedLeft('0', 3);
            const auto content = PatchFileIO::toFileContent(pmtest::makePatch({name, "Mine"}));
            std::ofstream(user.getChildFile(name + ".xml").getFullPathName().toStdString(), std::ios::binary)
                .write(static_cast<const char*>(content.getData()),
                       static_cast<std::streamsize>(content.getSize()));
        }
        h.manager().rescanLibrary(nullptr);
        auto& b = h.open();
        const auto factoryBefore = browserConcurrencyCollections(factory);
        const auto userBefore = browserConcurrencyCollections(user);
        const auto entriesBefore = h.database().libraryTree.getNumChildren();

        b.getLibrary().collectionList.renameCollection("Mine", "Ours");
        auto& task = b.getRenameTask();
        ASSERT_TRUE(task.isJobRunning());
        if (closeAt > 0.0)
            test::pumpUntil([&] { return task.getProgress() >= closeAt || !task.isJobRunning(); }, 20000);
        h.close();
        test::pumpMessages(20);

        EXPECT_EQ(browserConcurrencyCollections(factory), factoryBefore) << closeAt;
        const auto userAfter = browserConcurrencyCollections(user);
        ASSERT_EQ(userAfter.size(), userBefore.size()) << closeAt;
        const auto cache = loadValueTreeFromCompressedFile(h.database().cacheFile);
        EXPECT_EQ(h.database().libraryTree.getNumChildren(), entriesBefore) << closeAt;
        EXPECT_EQ(cache.getNumChildren(), entriesBefore) << closeAt;
        juce::StringArray notWhole, libraryDisagrees, cacheDisagrees;
        for (const auto& [name, collection] : userAfter)
        {
            const auto& was = userBefore.at(name);
            if (collection != was && !(was == "Mine" && collection == "Ours"))
                notWhole.add(name);
            const auto patchName = name.upToLastOccurrenceOf(".xml", false, false);
            if (h.database()
                    .libraryTree.getChildWithProperty(PatchIds::name, patchName)[PatchIds::collection]
                    .toString() != collection)
                libraryDisagrees.add(name);
            if (cache.getChildWithProperty(PatchIds::name, patchName)[PatchIds::collection].toString() !=
                collection)
                cacheDisagrees.add(name);
        }
        EXPECT_EQ(notWhole.joinIntoString(", "), "") << closeAt;
        EXPECT_EQ(libraryDisagrees.joinIntoString(", "), "") << closeAt;
        EXPECT_EQ(cacheDisagrees.joinIntoString(", "), "") << closeAt;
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
    test::pumpMessages(20);
    ASSERT_TRUE(h.answerAlert(*b.getAlertManager().getAlerts().back(), 0));
    ASSERT_TRUE(test::pumpUntil([&] { return !b.getLibrary().convertTask.isJobRunning(); }, 10000));
    EXPECT_TRUE(chosen.getChildFile("Old Lead.xml").existsAsFile());
    EXPECT_FALSE(pmtest::PatchManagerRig::user().getChildFile("Old Lead.xml").exists());
}
