/*
 * Checks what a patch manager takes from the settings file at start and what it gives back to be
 * stored. The fixture writes a compressed settings file, and the test then starts a manager
 * through the rig and compares its trees with stored or default values. For the way back,
 * createPropsTree supplies the tree that is written and read again. Order matters: the file has to
 * be on disk before rig.start or readLibraryDirectoryList runs. The rig puts the home folder under
 * its own temporary root, so tests find only settings they wrote themselves.
 */
#include "patches/PatchManagerRig.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibrarySettingsIds.h"

#include <gtest/gtest.h>

#include <thread>

namespace ids = LibrarySettingsIds;

namespace
{
class LibrarySettings : public ::testing::Test
{
protected:
    // A settings file whose "UPB_Props" holds the given trees.
    void writeSettings(std::initializer_list<juce::ValueTree> children) const
    {
        // A tree can have just one parent, so copies go in and the caller's trees stay unattached.
        juce::ValueTree props{PatchIds::UPB_Props};
        for (const auto& child : children)
            props.appendChild(child.createCopy(), nullptr);
        writeSettingsRoot(props);
    }

    // Returns void because ASSERT_TRUE leaves the function it stands in. The given tree goes one
    // level down, below a "props" root, which is the layout the reading side expects.
    static void writeSettingsRoot(const juce::ValueTree& upbProps)
    {
        juce::ValueTree root{"props"};
        root.appendChild(upbProps.createCopy(), nullptr);
        ASSERT_TRUE(saveValueTreeToCompressedFile(root, getPropsFile()));
    }

    // Numbers the paths from zero in their order: {"a", "b"} becomes Dir0="a" and Dir1="b".
    static juce::ValueTree directoryList(const juce::StringArray& paths)
    {
        juce::ValueTree list{ids::GlobalDirectoryList};
        for (int i = 0; i < paths.size(); ++i)
            list.setProperty(juce::Identifier("Dir" + juce::String(i)), paths[i], nullptr);
        return list;
    }

    // Slot names count from 1 but children from 0, so slots(10) holds Slot1 to Slot10 and
    // getChild(4) is Slot5.
    static juce::ValueTree slots(int count)
    {
        juce::ValueTree tree{ids::ProgChangeSlots};
        for (int k = 1; k <= count; ++k)
            tree.appendChild(juce::ValueTree{juce::Identifier("Slot" + juce::String(k)),
                                             {{PatchIds::assigned_patch, "Empty"}, {PatchIds::path, ""}}},
                             nullptr);
        return tree;
    }

    pmtest::PatchManagerRig rig;
};

TEST_F(LibrarySettings, WithoutASettingsFileEverythingHasItsDefault)
{
    // The defaults mean something only while no file exists, so a leftover one stops the test
    // here.
    ASSERT_FALSE(getPropsFile().exists());
    const auto& manager = rig.start(readLibraryDirectoryList(getPropsFile()));

    EXPECT_EQ(manager.libraryDirectories, (juce::Array<juce::File>{rig.factory(), rig.user()}));
    ASSERT_EQ(manager.progChangeSlots.getNumChildren(), 128);
    for (int p = 0; p < 128; ++p)
    {
        // Child 0 has to be Slot1 and child 127 Slot128.
        const auto slot = manager.progChangeSlots.getChild(p);
        EXPECT_EQ(slot.getType().toString(), "Slot" + juce::String(p + 1));
        EXPECT_EQ(slot[PatchIds::assigned_patch].toString(), "Empty");
        EXPECT_EQ(slot[PatchIds::path].toString(), "");
    }
    EXPECT_EQ(manager.andOrStates[ids::typeAndFilterState].toString(), "or");
    EXPECT_EQ(manager.andOrStates[ids::timbreAndFilterState].toString(), "or");
    EXPECT_TRUE(static_cast<bool>(manager.qsConfimationState[ids::state]));
    EXPECT_TRUE(static_cast<bool>(manager.progChangeOverwriteState[ids::state]));
    EXPECT_EQ(static_cast<int>(manager.patchSortState[ids::id]), 4);
}

TEST_F(LibrarySettings, StoredStatesAreTakenAsFoundAndMissingOnesDefault)
{
    // Ten slots instead of 128 show that a stored slot tree is not filled up to the default count.
    // The sort id 2 differs from the default 4, and the other states are left out of the file.
    writeSettings({slots(10), juce::ValueTree{ids::PatchSortState, {{ids::id, 2}}}});
    const auto& manager = rig.start();

    EXPECT_EQ(manager.progChangeSlots.getNumChildren(), 10);
    EXPECT_EQ(static_cast<int>(manager.patchSortState[ids::id]), 2);
    EXPECT_EQ(manager.andOrStates[ids::typeAndFilterState].toString(), "or");
    EXPECT_TRUE(static_cast<bool>(manager.qsConfimationState[ids::state]));
}

TEST_F(LibrarySettings, FolderListAndStatesSurviveTheSettingsFile)
{
    const juce::Array<juce::File> folders{rig.factory(), rig.user(), rig.root / "extra"};
    auto& manager = rig.start(folders);
    // getChild returns a handle to the same node, so this edit changes the manager's own tree.
    manager.progChangeSlots.getChild(4).setProperty(PatchIds::assigned_patch, "Bright Lead", nullptr);
    manager.patchSortState.setProperty(ids::id, 3, nullptr);

    // The third folder must come out as Dir2, which fixes both the numbering and the order of the
    // list.
    const auto props = manager.createPropsTree();
    const auto list = props.getChildWithName(ids::GlobalDirectoryList);
    EXPECT_EQ(list.getNumProperties(), 3);
    EXPECT_EQ(list["Dir2"].toString(), (rig.root / "extra").getFullPathName());
    // The live tree stays the browser's.
    EXPECT_FALSE(manager.patchSortState.getParent().isValid());

    writeSettingsRoot(props);
    EXPECT_EQ(readLibraryDirectoryList(getPropsFile()), folders);

    // Both values differ from their defaults, "Empty" and 4, so a manager that ignored the file
    // would fail here.
    const auto& restarted = rig.start(readLibraryDirectoryList(getPropsFile()));
    EXPECT_EQ(restarted.progChangeSlots.getChild(4)[PatchIds::assigned_patch].toString(), "Bright Lead");
    EXPECT_EQ(static_cast<int>(restarted.patchSortState[ids::id]), 3);

    // No folders at all read back as no folders, not as the defaults.
    rig.start(juce::Array<juce::File>{});
    writeSettingsRoot(rig.manager->createPropsTree());
    EXPECT_TRUE(readLibraryDirectoryList(getPropsFile()).isEmpty());
}

TEST_F(LibrarySettings, StoredFolderPathsThatAreNotSafeToScanAreLeftOut)
{
    const auto good = (rig.root / "good").getFullPathName();
    const auto aFile = patchtest::writeText(rig.root / "file.txt", "x").getFullPathName();
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // Nine entries become Dir0 to Dir8, and just the last is a plain spelling of the wanted
    // folder. Two others reach that same folder by "/../" or a doubled slash, yet the result must
    // hold it once. Nothing in this test creates the folder, so a path need not exist to be kept.
    writeSettings(
        {directoryList({"", "relative/patches", "/", good + "/../good", good + "//", aFile,
                        home.getFullPathName(), home.getParentDirectory().getFullPathName(), good})});

    EXPECT_EQ(readLibraryDirectoryList(getPropsFile()), juce::Array<juce::File>{juce::File(good)});

    // The manager applies the same test to the list it is given.
    const auto& manager = rig.start({juce::File("/"), juce::File(good)});
    EXPECT_EQ(manager.libraryDirectories, juce::Array<juce::File>{juce::File(good)});
}

TEST_F(LibrarySettings, SlotPathsThatNameNoLibraryPatchAreDropped)
{
    const auto inLibrary = pmtest::writePatch(rig.user(), {"Bright Lead"});
    const auto outside = pmtest::writePatch(rig.root.get(), {"Elsewhere"});
    auto stored = slots(5);
    // Path i goes to slot i, and the first alone lies in a library folder. The fourth begins with
    // the user folder's own path and then climbs out, so comparing the start of the text would not
    // be enough to refuse it.
    const juce::String paths[] = {inLibrary.getFullPathName(), outside.getFullPathName(), "/etc/passwd",
                                  rig.user().getFullPathName() + "/../Elsewhere.xml", "relative.xml"};
    for (int i = 0; i < 5; ++i)
        stored.getChild(i).setProperty(PatchIds::path, paths[i], nullptr);
    writeSettings({stored});

    const auto& manager = rig.start();
    EXPECT_EQ(manager.progChangeSlots.getChild(0)[PatchIds::path].toString(), inLibrary.getFullPathName());
    // The slots themselves stay in place; their paths alone become empty.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(manager.progChangeSlots.getChild(i)[PatchIds::path].toString(), "") << paths[i];
}

TEST_F(LibrarySettings, AnotherThreadGetsTheStateAsTheMessageThreadLastLeftIt)
{
    auto& manager = rig.start();
    manager.progChangeSlots.getChild(9).setProperty(PatchIds::assigned_patch, "Warm Keys", nullptr);

    juce::ValueTree fromHost;
    // join makes the other thread's assignment to fromHost visible before it is read below. No
    // message loop runs between the edit and this call, so the edit has to be available to another
    // thread at once.
    std::thread host([&] { fromHost = manager.createPropsTree(); });
    host.join();

    EXPECT_EQ(
        fromHost.getChildWithName(ids::ProgChangeSlots).getChild(9)[PatchIds::assigned_patch].toString(),
        "Warm Keys");
    EXPECT_TRUE(fromHost.getChildWithName(ids::GlobalDirectoryList).isValid());
    EXPECT_TRUE(fromHost.getChildWithName(ids::PatchSortState).isValid());
}

// Needs no manager: constructing the rig is enough to move the platform folders below its root.
// The expected paths follow the Linux layout, and the factory folder comes before the user folder
// in the defaults.
TEST(LibraryFolderPaths, FoldersFollowThePlatformFolders)
{
    pmtest::PatchManagerRig rig;
    const auto home = rig.root / "home";
    EXPECT_EQ(getPropsFile(), home.getChildFile(".config/Tarvik/Zorvan3/Data/props.tarvik"));
    EXPECT_EQ(getFactoryPatchesDirectory(), home.getChildFile(".local/share/Tarvik/Zorvan3/Patches"));
    EXPECT_EQ(getUserPatchesDirectory(), home.getChildFile("Documents/Tarvik/Zorvan3/User Patches"));
    EXPECT_EQ(getDefaultPatchDirectories(),
              (juce::Array<juce::File>{getFactoryPatchesDirectory(), getUserPatchesDirectory()}));
}
} // namespace
