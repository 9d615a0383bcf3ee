/*
 * Runs moveToFreedesktopTrash on real files inside a temporary folder and reads back what it left
 * on disk: the moved file under files and its record under info. The fixture redirects the
 * platform's folders first, so the home trash is also inside that temporary folder. The last test
 * goes one layer up and checks that deleting a patch from the library database reaches whichever
 * file services are installed.
 */
#include "TestHelpers.h"
#include "platform/FakeFileServices.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PlatformFolders.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Points the process-wide folder environment into its own temporary folder for as long as it
// lives. The destructor body runs before root is destroyed, so the environment is reset while the
// folder still exists.
struct TrashFixture
{
    TrashFixture() { platform::setFolderEnvironment(platform::getFolderEnvironmentInside(root.get())); }
    ~TrashFixture() { platform::resetFolderEnvironment(); }

    juce::File makeFile(const juce::String& relative, const juce::String& text = "patch")
    {
        auto file = root / relative;
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
        return file;
    }

    test::TempFolder root;
};
} // namespace

TEST(FreedesktopTrash, MakesTheMissingTrashAndRecordsWhereTheFileCameFrom)
{
    TrashFixture f;
    const auto trash = platform::getHomeTrashFolder();
    EXPECT_EQ(trash, f.root / "home/.local/share/Trash");
    // The trash has to be absent at the start, or the checks below would not show that the move
    // created it.
    ASSERT_FALSE(trash.exists());

    const auto file = f.makeFile("home/My Patches/Warm Pad #1.xml");
    ASSERT_TRUE(platform::moveToFreedesktopTrash(file, trash));
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(trash.getChildFile("files/Warm Pad #1.xml").loadFileAsString(), "patch");

    struct stat info
    {
    };
    ASSERT_EQ(::stat(trash.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: full access for
    // the owner, none for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    juce::StringArray lines;
    trash.getChildFile("info/Warm Pad #1.xml.trashinfo").readLines(lines);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // The recorded path is percent-encoded, a space as %20 and # as %23, while the slashes stay as
    // they are.
    EXPECT_EQ(lines[1],
              "Path=" + (f.root / "home").getFullPathName() + "/My%20Patches/Warm%20Pad%20%231.xml");
    EXPECT_TRUE(lines[2].startsWith("DeletionDate="));
    // The time of deletion differs on each run, so only the length of the line is compared with a
    // sample of the same form.
    EXPECT_EQ(lines[2].length(), juce::String("DeletionDate=2026-12-14T04:50:00").length());
}

TEST(FreedesktopTrash, AFileOfATrashedNameGetsTheNextFreeName)
{
    TrashFixture f;
    const auto trash = platform::getHomeTrashFolder();
    // The two files share a name but come from different folders. The second gets its number
    // before the extension, and its info record follows the new name.
    ASSERT_TRUE(platform::moveToFreedesktopTrash(f.makeFile("a/Lead.xml", "first"), trash));
    ASSERT_TRUE(platform::moveToFreedesktopTrash(f.makeFile("b/Lead.xml", "second"), trash));
    EXPECT_EQ(trash.getChildFile("files/Lead.xml").loadFileAsString(), "first");
    EXPECT_EQ(trash.getChildFile("files/Lead.2.xml").loadFileAsString(), "second");
    EXPECT_TRUE(trash.getChildFile("info/Lead.2.xml.trashinfo").existsAsFile());
}

TEST(FreedesktopTrash, ReportsWhatItCannotMoveAndLeavesTheFile)
{
    TrashFixture f;
    EXPECT_FALSE(platform::moveToFreedesktopTrash(f.root / "missing.xml", platform::getHomeTrashFolder()));
    // A trash that cannot be made (a plain file stands in its way).
    const auto blocked = f.makeFile("blocked", "not a folder");
    const auto file = f.makeFile("keep.xml");
    EXPECT_FALSE(platform::moveToFreedesktopTrash(file, blocked.getChildFile("Trash")));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(platform::moveToFreedesktopTrash(file, juce::File()));
    EXPECT_TRUE(file.existsAsFile());
}

TEST(FreedesktopTrash, TheLibraryDatabaseTrashesThroughTheInstalledServices)
{
    TrashFixture f;
    // Declared after the fixture, so it is destroyed first and puts the previous services back
    // before the folder environment is reset.
    test::FakeFileServices fake;
    // A patch file and the library's entry of it: only a file that still holds its entry's patch is trashed.
    auto patch = PatchTrees::createEmptyPatchTree();
    // The name is set before the tree is written to disk and before the entry is made from it, so
    // file and entry agree.
    patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::name, "Gone", nullptr);
    const auto file = f.makeFile("lib/Gone.xml", patch.createXml()->toString());
    TKJuce_UPB_MDL_Manager database(f.root / "cache.xml", nullptr);
    database.setLibraryFolders({f.root / "lib"});
    database.libraryTree.appendChild(TKJuce_UPB_MDL_Manager::createLibraryEntry(patch, file), nullptr);
    EXPECT_TRUE(database.deletePatch("Gone"));
    // The fake records the file and then really deletes it, so both the request and its effect can
    // be checked.
    EXPECT_EQ(fake.trashed, std::vector<juce::File>{file});
    EXPECT_FALSE(file.exists());
}
