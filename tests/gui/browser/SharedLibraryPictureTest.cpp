#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/browser/SharedLibraryRig.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/CompressedTreeFile.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <functional>

// Instances of the plug-in in one process show one library: what one writes into its folders, every other
// on those folders shows at once, without reading the library again; instances on other folders see
// nothing of it.
namespace
{
using sharedlib::OpenBrowser;

juce::StringArray rowsOf(TKJuce_UPB_List& list)
{
    juce::StringArray rows;
    for (int row = 0; row < list.getNumRows(); ++row)
        rows.add(list.getEntry(row).getType().toString());
    return rows;
}

juce::ValueTree entryNamed(TKJuce_UPB_MDL_Manager& database, const juce::String& name)
{
    return database.libraryTree.getChildWithProperty(PatchIds::name, name);
}
} // namespace

// Case: each action of A that writes or removes library files (save, quick save, mark, alpha, collection
// rename, patch rename, delete, import); B, with its browser open on the same folders, shows the files as
// they now are once the messages posted so far have run, keeps playing and marking its own patch, and lists
// the new names and collections; C, on another folder, shows nothing of it.
TEST(SharedLibraryPicture, EveryWriteOfAnInstanceIsShownByTheOthersOnItsFoldersAtOnce)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig;
    const auto user = rig.user();
    for (int k = 0; k < 4; ++k)
        pmtest::writePatch(user, {"P" + juce::String(k), "C" + juce::String(k % 2)});
    const auto elsewhere = rig.root / "Elsewhere";
    elsewhere.createDirectory();
    pmtest::writePatch(elsewhere, {"E0", "C0"});

    auto& a = rig.start();
    pmtest::OtherInstance b(rig), c(rig, {elsewhere});
    OpenBrowser shownA(a), shownB(*b);
    a.qsConfimationState.setProperty("state", false, nullptr);
    a.libraryDatabase.moveFileToTrash = patchtest::trashInto(rig.root / "Trash");
    shownA.browser.getSaveForm().saveDirectory = user;
    a.libraryDatabase.selectPatch("P0", true);
    b->libraryDatabase.selectPatch("P1", true);
    test::pumpPostedMessages();
    const auto pictureOfC = c->libraryDatabase.libraryTree.toXmlString();

    auto& browserA = shownA.browser;
    const struct
    {
        const char* action;
        std::function<void()> act;
        // A name B's patch list shows afterwards, and one it no longer shows.
        const char* listed;
        const char* unlisted;
    } rows[] = {
        {"save a new patch",
         [&]
         {
             auto& form = browserA.getSaveForm();
             form.setFieldText(form.nameBar, "New");
             browserA.savePatchToFile(user.getFullPathName());
         },
         "New", nullptr},
        {"quick save",
         [&]
         {
             rig.parameter("VCFResonance").setValueNotifyingHost(0.3f);
             browserA.doQuickSave();
         },
         "New", nullptr},
        {"mark a favourite",
         [&]
         {
             auto entry = entryNamed(a.libraryDatabase, "P1");
             browserA.setPatchFavState(true, entry);
         },
         "P1", nullptr},
        {"set alpha",
         [&]
         {
             auto entry = entryNamed(a.libraryDatabase, "P2");
             browserA.setPatchAlphaState(3, entry);
         },
         "P2", nullptr},
        {"rename a collection",
         [&]
         {
             browserA.prepareCollectionRename("Renamed", "C1");
             browserA.renameCollection(&browserA.getRenameTask());
             browserA.reloadLibrary();
         },
         "P3", nullptr},
        {"rename a patch",
         [&]
         {
             auto entry = entryNamed(a.libraryDatabase, "P2").createCopy();
             entry.setProperty(PatchIds::name, "P2 again", nullptr);
             entry.setProperty(PatchIds::macroLabelIds[0], "Swell", nullptr);
             ASSERT_TRUE(a.updatePatchMetadata(entry, user.getFullPathName()));
         },
         "P2 again", "P2"},
        {"delete", [&] { ASSERT_TRUE(a.libraryDatabase.deletePatch("P3")); }, nullptr, "P3"},
        {"import",
         [&]
         {
             juce::ValueTree collection{"TARVIK_COLLECTION",
                                        {{PatchIds::name, "Imp"}, {"instrument", "Zorvan3"}}};
             collection.appendChild(pmtest::makePatch({"I0", "Imp"}), nullptr);
             const auto source = rig.root / "Import.zrv3Col";
             ASSERT_TRUE(saveValueTreeToCompressedFile(collection, source));
             browserA.getDirectoryPanel().importExportPanel.readCollectionFile(source);
         },
         "I0", nullptr},
    };
    for (const auto& row : rows)
    {
        const auto before = sharedlib::patchFileBytes(user);
        row.act();
        test::pumpPostedMessages();
        const auto changed = sharedlib::filesChangedBetween(before, sharedlib::patchFileBytes(user));
        EXPECT_FALSE(changed.isEmpty()) << row.action << " wrote nothing";
        for (const auto& file : changed)
            EXPECT_EQ(sharedlib::pictureMismatch(b->libraryDatabase, file), "")
                << row.action << ": B's library";

        EXPECT_EQ(b->getCurrentPatchName(), "P1") << row.action;
        EXPECT_EQ(b->libraryDatabase.markedEntry()[PatchIds::name].toString(), "P1") << row.action;
        const auto listedByB = rowsOf(shownB.browser.getPatchList());
        if (row.listed != nullptr)
        {
            EXPECT_TRUE(listedByB.contains(row.listed))
                << row.action << ": " << listedByB.joinIntoString(", ");
        }
        if (row.unlisted != nullptr)
        {
            EXPECT_FALSE(listedByB.contains(row.unlisted))
                << row.action << ": " << listedByB.joinIntoString(", ");
        }
        EXPECT_EQ(c->libraryDatabase.libraryTree.toXmlString(), pictureOfC) << row.action << ": C's library";
    }
    EXPECT_TRUE(rowsOf(shownB.browser.getLibrary().collectionList).contains("Renamed"));

    // C's own write stays in C's folder's instances.
    const auto pictureOfB = b->libraryDatabase.libraryTree.toXmlString();
    c->libraryDatabase.selectPatch("E0", true);
    test::pumpPostedMessages();
    ASSERT_TRUE(c->overwritePatchFile(c->currentMetadata.createCopy(), elsewhere.getChildFile("E0.xml")));
    test::pumpPostedMessages();
    EXPECT_EQ(b->libraryDatabase.libraryTree.toXmlString(), pictureOfB);
    EXPECT_FALSE(
        a.libraryDatabase.containsPatchNamed(juce::ValueTree{PatchIds::Patch, {{PatchIds::name, "E0"}}}));
}

// Case: an instance goes while what another wrote is still on its way to it (its editor open or closed),
// and a new one starts in its place: nothing reaches the instance that went, and the new one shows what is
// written after it started.
TEST(SharedLibraryPicture, AnInstanceThatGoesWhileANoticeIsOnItsWayIsLeftAlone)
{
    test::FakeFileServices files;
    pmtest::PatchManagerRig rig;
    const auto user = rig.user();
    pmtest::writePatch(user, {"P0", "C0"});
    auto& a = rig.start();
    const auto save = [&](const juce::String& name)
    {
        ASSERT_TRUE(
            a.savePatch(juce::ValueTree{"IVT", {{PatchIds::name, name}, {PatchIds::collection, "C0"}}},
                        user.getFullPathName()));
    };
    for (const bool withBrowser : {false, true})
    {
        auto b = std::make_unique<pmtest::OtherInstance>(rig);
        auto shownB = withBrowser ? std::make_unique<OpenBrowser>(**b) : nullptr;
        save(withBrowser ? "Shown" : "Hidden");
        shownB.reset();
        b.reset();
        test::pumpPostedMessages();

        pmtest::OtherInstance next(rig);
        save(withBrowser ? "After shown" : "After hidden");
        test::pumpPostedMessages();
        EXPECT_EQ(sharedlib::pictureMismatch(
                      next->libraryDatabase,
                      user.getChildFile(withBrowser ? "After shown.xml" : "After hidden.xml")),
                  "");
    }
}
