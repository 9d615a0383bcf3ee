/*
 * Packs small archives into a temporary folder, opens them with DataArchive and checks lookup,
 * decoding and extraction. Pictures and drawings are decoded straight from the archive, whereas
 * extractToTempFile writes an entry below the cache folder and returns its file. Failures show as
 * null images, null drawables or an empty juce::File, not as exceptions. The fixture points the
 * process-wide folder settings into the temporary folder, so the tests depend on that being set up
 * before each one and reset after it.
 */
#include "gui/foundation/DataArchive.h"
#include "platform/PlatformFolders.h"
#include "tklib/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// PNG keeps colours exactly, so a decoded pixel can be compared for equality.
juce::MemoryBlock pngOf(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

// Serves both as packed content and as the expected text of the extracted file.
const char* const svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

// Every folder of the instrument inside a temporary folder, the cache among them.
class DataArchiveTest : public ::testing::Test
{
protected:
    // The root member is built before this body runs and destroyed after the destructor's body, so
    // the folder exists for as long as the settings point into it.
    DataArchiveTest() { platform::setFolderEnvironment(platform::getFolderEnvironmentInside(root.get())); }
    ~DataArchiveTest() override { platform::resetFolderEnvironment(); }

    // Holds one entry for each outcome: a picture, a drawing, an empty entry and one that is no
    // picture. Each call writes to the same data.cpt4.
    juce::File packed(const tkl::CPTPacker::Options& options = {})
    {
        return test::packArchive(root / "data.cpt4",
                                 {{"Knobs/Orange/knob.png", pngOf(3, 2, juce::Colours::red)},
                                  {"cogglyph.svg", test::blockOf(svg)},
                                  {"empty.png", {}},
                                  {"notes.txt", test::blockOf("not a picture")}},
                                 options);
    }

    juce::File extractionFolder() const { return root / "home/.cache/Tarvik/Zorvan3/Extracted"; }

    test::TempFolder root;
};
} // namespace

TEST_F(DataArchiveTest, LooksBesideTheFactoryPatches)
{
    EXPECT_EQ(DataArchive::getDataArchiveFile(), root / "home/.local/share/Tarvik/Zorvan3/data.cpt4");
    (root / "usr/share/Tarvik/Zorvan3").createDirectory();
    // Creating the folder is enough to switch the answer; no data.cpt4 has been put in it.
    EXPECT_EQ(DataArchive::getDataArchiveFile(), root / "usr/share/Tarvik/Zorvan3/data.cpt4");
}

TEST_F(DataArchiveTest, PicturesAndDrawingsDecodeFromMemory)
{
    tkl::CPTPacker::Options scrambled;
    scrambled.scrambled = true;
    scrambled.seed = 42;
    const DataArchive archive(packed(scrambled));
    ASSERT_FALSE(archive.isMissing());
    ASSERT_NE(archive.getProvider(), nullptr);

    const auto knob = archive.getImage("Knobs/Orange/knob.png");
    ASSERT_TRUE(knob.isValid());
    EXPECT_EQ(knob.getWidth(), 3);
    EXPECT_EQ(knob.getPixelAt(1, 1), juce::Colours::red);
    EXPECT_NE(archive.getDrawable("cogglyph.svg"), nullptr);
    // Successful lookups leave the counter alone, so the four failures below account for its whole
    // value.
    EXPECT_EQ(archive.getNumMisses(), 0);

    // Absent, differently cased, empty and undecodable entries are null and counted as misses.
    for (const auto* name : {"Knobs/Orange/Knob.png", "absent.png", "empty.png", "notes.txt"})
        EXPECT_FALSE(archive.getImage(name).isValid()) << name;
    EXPECT_EQ(archive.getNumMisses(), 4);
    // Nothing was written anywhere.
    EXPECT_FALSE(extractionFolder().exists());
}

TEST_F(DataArchiveTest, AbsentOrDamagedArchivesCountAsMissingAndNeverThrow)
{
    const auto good = packed();
    juce::MemoryBlock bytes;
    good.loadFileAsData(bytes);
    const auto writeDamaged = [&](size_t at, const char* patch, size_t length, size_t keep)
    {
        auto damaged = bytes;
        damaged.copyFrom(patch, static_cast<int>(at), length);
        damaged.setSize(std::min(keep, damaged.getSize()));
        (root / "damaged.cpt4").replaceWithData(damaged.getData(), damaged.getSize());
        return root / "damaged.cpt4";
    };

    (root / "adirectory.cpt4").createDirectory();
    const juce::File cases[] = {
        root / "absent.cpt4",
        root / "adirectory.cpt4",
        juce::File(),
        writeDamaged(4096, "\x00", 1, bytes.getSize()),                 // magic
        writeDamaged(4100, "\x04\x00\x01\x00", 4, bytes.getSize()),     // version 4.01
        writeDamaged(4116 + 8, "\xff\xff\xff\xff", 4, bytes.getSize()), // entry count
        writeDamaged(0, "\x00", 1, 4096 + 60),                          // index cut short
        writeDamaged(0, "\x00", 1, 8192),                               // data cut off
    };
    for (const auto& file : cases)
    {
        const DataArchive archive(file);
        // The constructor reports failure through isMissing and getProblem, and the object can
        // still be asked for entries afterwards.
        EXPECT_TRUE(archive.isMissing()) << file.getFullPathName();
        EXPECT_EQ(archive.getProvider(), nullptr);
        EXPECT_TRUE(archive.getProblem().isNotEmpty());
        EXPECT_FALSE(archive.getImage("Knobs/Orange/knob.png").isValid());
        EXPECT_EQ(archive.getDrawable("cogglyph.svg"), nullptr);
        EXPECT_EQ(archive.extractToTempFile("cogglyph.svg"), juce::File());
    }
    EXPECT_FALSE(extractionFolder().exists());
}

TEST_F(DataArchiveTest, ReopeningSwitchesToAnotherArchiveOrNone)
{
    DataArchive archive(root / "absent.cpt4");
    ASSERT_TRUE(archive.isMissing());
    // A successful reopen also clears the problem text left by the failed first attempt.
    archive.reopen(packed());
    EXPECT_TRUE(archive.getImage("Knobs/Orange/knob.png").isValid());
    EXPECT_TRUE(archive.getProblem().isEmpty());
    archive.reopen(root / "absent.cpt4");
    EXPECT_TRUE(archive.isMissing());
    // A failed reopen drops the earlier archive; its pictures are not kept as a fallback.
    EXPECT_FALSE(archive.getImage("Knobs/Orange/knob.png").isValid());
}

TEST_F(DataArchiveTest, AnArchiveGoneAfterOpeningAnswersLikeAnAbsentEntry)
{
    const DataArchive archive(packed());
    ASSERT_FALSE(archive.isMissing());
    (root / "data.cpt4").deleteFile();
    // Opening succeeded, so this failure shows that entry data is read from the file on request
    // rather than held since opening.
    EXPECT_FALSE(archive.getImage("Knobs/Orange/knob.png").isValid());
    EXPECT_EQ(archive.extractToTempFile("cogglyph.svg"), juce::File());
}

TEST_F(DataArchiveTest, ExtractionWritesOnlyInsideThePrivateFolderAndReplacesStaleFiles)
{
    const DataArchive archive(packed());
    const auto cog = archive.extractToTempFile("cogglyph.svg");
    // The entry's extension is replaced by .tarvik, while its folders are kept:
    // Knobs/Orange/knob.png becomes Knobs/Orange/knob.tarvik. Entries that differ only in
    // extension would therefore share one file.
    EXPECT_EQ(cog, extractionFolder().getChildFile("cogglyph.tarvik"));
    EXPECT_EQ(cog.loadFileAsString(), svg);
    EXPECT_EQ(extractionFolder().getChildFile("Knobs/Orange/knob.tarvik"),
              archive.extractToTempFile("Knobs/Orange/knob.png"));
    // Private to its user.
    struct stat info
    {
    };
    ASSERT_EQ(stat(extractionFolder().getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that stat returns along with the permissions. 0700 gives
    // the owner full access and group and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A partly written or stale file from an earlier run is written again.
    cog.replaceWithText("<sv");
    // The existing file is not taken as a finished extraction just because it is there; its
    // content has to match the entry again.
    EXPECT_EQ(archive.extractToTempFile("cogglyph.svg").loadFileAsString(), svg);
    // An empty entry gives an empty file.
    EXPECT_EQ(archive.extractToTempFile("empty.png").getSize(), 0);

    // A directory where the file should be: nothing is written, and nothing found.
    extractionFolder().getChildFile("notes.tarvik").createDirectory();
    // The extension swap turns notes.txt into notes.tarvik, the very path the directory occupies.
    // The call gives up and leaves the directory in place.
    EXPECT_EQ(archive.extractToTempFile("notes.txt"), juce::File());
    EXPECT_TRUE(extractionFolder().getChildFile("notes.tarvik").isDirectory());
}

TEST_F(DataArchiveTest, EntryNamesThatWouldLeaveTheFolderAreNotExtracted)
{
    // The packer refuses such names; an archive from elsewhere may hold them.
    test::FixtureLayout layout;
    // Two names climb out through "..", the second only after entering a folder; one is absolute,
    // one merely starts with two dots, and one has an empty part between its slashes.
    const std::string names[] = {"../escape.svg", "a/../../escape.svg", "/rooted.svg", "..svg", "a//b.svg"};
    // Each record gets its own id, though all of them point at the same 6 bytes at offset 8192,
    // the length of "<svg/>".
    uint32_t id = 1;
    for (const auto& name : names)
        layout.records.push_back({0, name, 8192, 6, id++, 0});
    test::ArchiveBytes bytes;
    bytes.layOut(layout);
    bytes.putText(8192, "<svg/>");
    bytes.grow(3 * 4096);
    bytes.writeTo(root / "hostile.cpt4");

    const DataArchive archive(root / "hostile.cpt4");
    ASSERT_FALSE(archive.isMissing());
    for (const auto& name : names)
    {
        // Only writing to disk is refused. The same name still finds its data in memory, so the
        // refusal comes from the extraction path and not from a failed lookup.
        EXPECT_EQ(archive.extractToTempFile(name), juce::File()) << name;
        juce::MemoryBlock data;
        EXPECT_TRUE(archive.getData(name, data)) << name;
    }
    // Climbing one level out of the extraction folder still lands inside the temporary root, so
    // this recursive search would find an escaped file. The second search looks for the extension
    // given to extracted files, whatever their name.
    EXPECT_EQ(root.get().findChildFiles(juce::File::findFiles, true, "escape*").size(), 0);
    EXPECT_EQ(root.get().findChildFiles(juce::File::findFiles, true, "*.tarvik").size(), 0);
}

TEST_F(DataArchiveTest, WithoutAHomeNothingIsExtracted)
{
    const DataArchive archive(packed());
    // Starts from the fixture's settings and clears only the home, leaving the other folders as
    // they were. The fixture's destructor undoes the change.
    auto homeless = platform::getFolderEnvironmentInside(root.get());
    homeless.home = juce::File();
    platform::setFolderEnvironment(homeless);
    // The archive was opened while a home was still set, so the extraction folder has to be worked
    // out at the time of the call.
    EXPECT_EQ(archive.extractToTempFile("cogglyph.svg"), juce::File());
    // Decoding from memory needs no cache folder, so pictures keep working.
    EXPECT_TRUE(archive.getImage("Knobs/Orange/knob.png").isValid());
}
