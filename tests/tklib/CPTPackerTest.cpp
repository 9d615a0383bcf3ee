/*
 * Checks which entry names the packer accepts, and that packing the same folder twice gives
 * identical bytes that read back correctly. The first test works on packers in memory. The second
 * builds a small tree on disk, packs it twice, saves the first result and opens it with the
 * archive reader.
 */
#include "ArchiveFixture.h"
#include "tklib/tklCPTFile.h"

#include <gtest/gtest.h>

TEST(CPTPacker, RefusesNamesThatAreNotPlainPaths)
{
    const juce::String refused[] = {
        "",       "../up.png",   "a/../b",
        "a//b",   "/rooted",     "trailing/",
        "./here", "back\\slash", juce::String(juce::CharPointer_UTF8("\xe2\x82\xac.png"))};
    for (const auto& name : refused)
    {
        // A fresh packer for each name, so the count of 0 shows that this refusal left no entry
        // behind.
        tkl::CPTPacker packer;
        EXPECT_TRUE(packer.addFile(name, test::blockOf("x")).failed()) << name;
        EXPECT_EQ(packer.getNumEntries(), 0) << name;
    }

    tkl::CPTPacker packer;
    ASSERT_TRUE(packer.addFile("a/b.png", test::blockOf("x")).wasOk());
    EXPECT_TRUE(packer.addFile("a/b.png", test::blockOf("y")).failed());
    // "a/b.png" is already a file and cannot also be a folder; in the next line "a" is already the
    // folder above it and cannot also be a file.
    EXPECT_TRUE(packer.addFile("a/b.png/c", test::blockOf("y")).failed());
    EXPECT_TRUE(packer.addFile("a", test::blockOf("y")).failed());
}

TEST(CPTPacker, PacksAFolderTreeByRelativeNamesAndTheSameInputGivesTheSameBytes)
{
    test::TempFolder folder;
    (folder / "in/Knobs/Orange/knob.png").create();
    (folder / "in/Knobs/Orange/knob.png").replaceWithData("PNG!", 4);
    (folder / "in/cogglyph.svg").replaceWithText("<svg/>");
    (folder / "in/Empty/nothing.bin").create();

    juce::MemoryBlock first, second;
    for (auto* out : {&first, &second})
    {
        tkl::CPTPacker packer;
        ASSERT_TRUE(packer.addFolder(folder / "in").wasOk());
        tkl::CPTPacker::Options options;
        options.scrambled = true;
        options.seed = 7;
        juce::MemoryOutputStream stream(*out, false);
        ASSERT_TRUE(packer.write(stream, options).wasOk());
    }
    EXPECT_EQ(first, second);

    (folder / "out.cpt4").replaceWithData(first.getData(), first.getSize());
    const tkl::CPTFile file((folder / "out.cpt4").getFullPathName());
    juce::StringArray names;
    for (const auto& entry : file.getEntries())
        names.add(entry.name);
    // Folders are entries of their own and the empty file is kept. Capitals come before small
    // letters, so "Knobs" stands ahead of "cogglyph.svg".
    EXPECT_EQ(names, juce::StringArray({"Empty", "Empty/nothing.bin", "Knobs", "Knobs/Orange",
                                        "Knobs/Orange/knob.png", "cogglyph.svg"}));
    juce::MemoryBlock knob;
    ASSERT_TRUE(file.readEntry("Knobs/Orange/knob.png", knob));
    EXPECT_EQ(knob.toString(), "PNG!");
}
