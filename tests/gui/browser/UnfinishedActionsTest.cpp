/*
 * Makes renames and deletes of patches fail and checks both the message given and what the library
 * still lists. Each test walks its combinations in nested loops and builds a new rig per case, so
 * a file removed in one case is there again in the next. Patches are written before the rig
 * starts, and the failure is brought about after that, once the library has its rows. One test
 * takes the file or its folder off the disk, the other replaces the library's trash function.
 */
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "gui/browser/SharedLibraryRig.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/PatchManagerRig.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

// An action that cannot finish says so, with the file, its folder and the system's reason; an action on a
// file that is gone also takes its row away.
namespace
{
using sharedlib::OpenBrowser;
using sharedlib::settleBrowsers;

// Compares path strings among the tree's direct children and never touches the disk, so it can
// still find the row of a file that has been deleted.
bool listsPath(const TKJuce_UPB_MDL_Manager& database, const juce::File& file)
{
    for (const auto& entry : database.libraryTree)
        if (entry[PatchIds::path].toString() == file.getFullPathName())
            return true;
    return false;
}
} // namespace

TEST(UnfinishedActions, ARenameOfAFileThatIsGoneSaysSoWithTheSystemsReasonAndRemovesItsRow)
{
    for (const bool collectionRename : {false, true})
        for (const bool folderGone : {false, true})
        {
            SCOPED_TRACE(juce::String(collectionRename ? "collection rename" : "rename") +
                         (folderGone ? ", folder gone" : ", file deleted"));
            test::FakeFileServices files;
            pmtest::PatchManagerRig rig;
            const auto sub = rig.user().getChildFile("Sub");
            ASSERT_TRUE(sub.createDirectory());
            const auto lead = pmtest::writePatch(sub, {"Lead", "Pads"});
            const auto bass = pmtest::writePatch(rig.user(), {"Bass", "Pads"});
            auto& a = rig.start();
            OpenBrowser shown(a);
            ASSERT_TRUE(listsPath(a.libraryDatabase, lead));
            // The row has to exist before the file goes, or its absence at the end would prove
            // nothing. Both ways of removal lead to the same system error, ENOENT.
            ASSERT_TRUE(folderGone ? sub.deleteRecursively() : lead.deleteFile());

            // Both kinds of rename put their messages here, so the checks below serve either: the
            // browser's are gathered while it settles, the direct call's result is added by hand.
            std::map<OpenBrowser*, juce::StringArray> said;
            if (collectionRename)
            {
                shown.browser.startCollectionRename("Strings", "Pads");
                settleBrowsers({&shown}, said);
            }
            else
            {
                // A copy, so that setting the new name leaves the library's own row as it was
                // until the update runs.
                auto entry =
                    a.libraryDatabase.libraryTree.getChildWithProperty(PatchIds::name, "Lead").createCopy();
                entry.setProperty(PatchIds::name, "Lead 2", nullptr);
                const auto result = a.updatePatchMetadata(entry, sub.getFullPathName());
                EXPECT_FALSE(result);
                said[&shown].add(result.describe("Lead 2"));
                test::pumpPostedMessages();
            }
            const auto text = said[&shown].joinIntoString("\n");
            EXPECT_TRUE(text.contains("Lead.xml")) << text;
            EXPECT_TRUE(text.contains(sub.getFullPathName())) << text;
            EXPECT_TRUE(text.contains(std::strerror(ENOENT))) << text;
            EXPECT_FALSE(listsPath(a.libraryDatabase, lead)) << "the row of the file that is gone stays";
            EXPECT_FALSE(sub.getChildFile("Lead 2.xml").exists());
            // The patch whose file is there is renamed.
            if (collectionRename)
            {
                // Read back from the disk: Lead's failure must not stop the collection's rename
                // from reaching Bass.
                EXPECT_EQ(PatchFileIO::readPatchTree(bass)
                              .getChildWithName(PatchIds::metadata)[PatchIds::collection]
                              .toString(),
                          "Strings");
            }
            EXPECT_TRUE(listsPath(a.libraryDatabase, bass));
        }
}

// The trash refuses a file as the system refuses it in a read-only folder or one not ours to change: the
// user hears the file, the folder and the system's reason, for one patch and for a collection's.
TEST(UnfinishedActions, ADeleteTheSystemRefusesNamesTheFileTheFolderAndTheSystemsReason)
{
    for (const int error : {EROFS, EACCES})
        for (const bool collection : {false, true})
        {
            SCOPED_TRACE(juce::String(std::strerror(error)) + (collection ? ", collection" : ", one patch"));
            test::FakeFileServices files;
            pmtest::PatchManagerRig rig;
            const auto lead = pmtest::writePatch(rig.user(), {"Lead", "Pads"});
            pmtest::writePatch(rig.user(), {"Bass", "Pads"});
            auto& a = rig.start();
            // Sets errno just before returning false, as a failing system call would, because the
            // expected reason is the text for that error.
            a.libraryDatabase.moveFileToTrash = [error](const juce::File&)
            {
                errno = error;
                return false;
            };
            if (collection)
                EXPECT_EQ(a.libraryDatabase.deletePatches({"Lead", "Bass"}).size(), 2);
            else
                EXPECT_FALSE(a.libraryDatabase.deletePatch("Lead"));
            const auto& reason = a.libraryDatabase.lastTrashFailure;
            // Bass is the second name passed, so a text that kept just the first refusal would
            // fail here.
            EXPECT_TRUE(reason.contains(collection ? "Bass.xml" : "Lead.xml")) << reason;
            EXPECT_TRUE(reason.contains(rig.user().getFullPathName())) << reason;
            EXPECT_TRUE(reason.contains(std::strerror(error))) << reason;
            // Unlike a file that is gone, a refused one keeps its row, since it is still on the
            // disk.
            EXPECT_TRUE(lead.existsAsFile());
            EXPECT_TRUE(listsPath(a.libraryDatabase, lead));
        }
}
