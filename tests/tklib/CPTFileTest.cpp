/*
 * Checks that archives are indexed, looked up and read back as their on-disk layout says. Archives
 * come from two sides: ArchiveBytes places the fields by hand, so the reader is tested without
 * trusting the packer, while CPTPacker's output is compared with such bytes and also read back.
 * Each fixture test writes its file to the path given by archive(), opens it with CPTFile or
 * directly with CPTFileInput, and examines the streams. The failure tests damage a good layout
 * first and then look at the exception that opening or reading throws.
 */
#include "ArchiveFixture.h"
#include "tklib/tklCPTFile.h"
#include "tklib/tklCPTFileInput.h"
#include "tklib/tklException.h"
#include "tklib/tklXtea.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Gives back a copy of the exception, so its fields can be examined after the catch block has
// ended. Only tkl::Exception is caught: any other type, such as std::bad_alloc, escapes and fails
// the test.
template <typename Function> std::optional<tkl::Exception> thrownBy(Function&& function)
{
    try
    {
        function();
    }
    catch (const tkl::Exception& e)
    {
        return e;
    }
    return std::nullopt;
}

// Collects from the current position until a read gives 0 or less. The chunk must be above 0,
// since a read of 0 bytes returns 0 and would look like the end. Short reads are fine, as only the
// count returned is appended.
juce::MemoryBlock readAll(tkl::Input& input, int chunk)
{
    juce::MemoryOutputStream out;
    juce::HeapBlock<char> buffer(static_cast<size_t>(chunk));
    for (;;)
    {
        const auto count = input.read(buffer.get(), chunk);
        if (count <= 0)
            break;
        out.write(buffer.get(), static_cast<size_t>(count));
    }
    return out.getMemoryBlock();
}

juce::String asText(const juce::MemoryBlock& block)
{
    return block.toString();
}

// A plain archive with a directory, a file inside it and a file at the top, data on pages 2 and 3.
test::FixtureLayout smallLayout()
{
    test::FixtureLayout layout;
    layout.info = "hello";
    // Fields are type, name, offset, size, id and parentId. The directory has id 1, which a.png
    // names as its parent, while parent 0 puts cogglyph.svg at the top. With five bytes of info
    // the records start at 4133 and end at 4235, well before the first data page at 8192.
    layout.records = {{1, "Waveforms", 8192, 0, 1, 0},
                      {0, "Waveforms/a.png", 8192, 5, 2, 1},
                      {0, "cogglyph.svg", 12288, 3, 3, 0}};
    return layout;
}

class CPTFileTest : public ::testing::Test
{
protected:
    // The path is the same throughout a test, so a later write replaces the earlier archive.
    juce::File archive() const { return folder / "data.cpt4"; }

    // Writes the index with zeros in place of file data. The default of three pages ends at 12288,
    // exactly where cogglyph.svg's data would start, so a small layout that is meant to open needs
    // four pages.
    juce::File writeLayout(const test::FixtureLayout& layout, size_t totalSize = 3 * 4096)
    {
        test::ArchiveBytes bytes;
        bytes.layOut(layout);
        bytes.grow(totalSize);
        // grow() only enlarges; this also cuts the file when totalSize is smaller than the layout,
        // as in the 100-byte case.
        bytes.bytes.resize(totalSize);
        bytes.writeTo(archive());
        return archive();
    }

    // Both entries get real contents, and the file is filled with zeros to 16384 bytes, so a whole
    // page follows offset 12288.
    juce::File writeSmallArchive()
    {
        test::ArchiveBytes bytes;
        bytes.layOut(smallLayout());
        bytes.putText(8192, "ABCDE");
        bytes.putText(12288, "xyz");
        bytes.grow(4 * 4096);
        bytes.writeTo(archive());
        return archive();
    }

    test::TempFolder folder;
};
} // namespace

TEST(Xtea, PublishedVectorWithBigEndianHalves)
{
    const tkl::cpt::Key key{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f};
    // With big-endian halves the first word of this block is 0x41424344. Both calls work in place,
    // so the second one must turn the cipher text back into the letters.
    uint8_t block[8] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
    const uint8_t cipher[8] = {0x49, 0x7d, 0xf3, 0xd0, 0x72, 0x61, 0x2c, 0xb5};

    tkl::xtea::encipher(block, 8, key);
    EXPECT_EQ(0, std::memcmp(block, cipher, 8));
    tkl::xtea::decipher(block, 8, key);
    EXPECT_EQ(0, std::memcmp(block, "ABCDEFGH", 8));
}

TEST_F(CPTFileTest, FixtureWrittenFromTheLayoutTablesReads)
{
    const tkl::CPTFile file(writeSmallArchive().getFullPathName());

    EXPECT_EQ(file.getVersion(), 4.0f);
    EXPECT_FALSE(file.isScrambled());
    EXPECT_EQ(file.getReservedWord(), 0x12345678u);
    EXPECT_EQ(file.getInfoLength(), 5u);
    ASSERT_EQ(file.getEntries().size(), 3u);
    const auto& a = file.getEntries()[1];
    EXPECT_EQ(a.name, "Waveforms/a.png");
    EXPECT_EQ(a.offset, 8192u);
    EXPECT_EQ(a.size, 5u);
    EXPECT_FALSE(a.isDirectory);
    EXPECT_EQ(a.id, 2u);
    EXPECT_EQ(a.parentId, 1u);

    EXPECT_TRUE(file.isDirectory("Waveforms"));
    EXPECT_FALSE(file.isDirectory("Waveforms/a.png"));
    EXPECT_TRUE(file.exists("Waveforms"));
    EXPECT_TRUE(file.exists("cogglyph.svg"));
    // Lookup is case-sensitive, here and in openInput below.
    EXPECT_FALSE(file.exists("Cogglyph.svg"));

    // The list starts with an entry to show that listChildren appends instead of replacing.
    // Children come with their full path, and a file or an unknown name adds nothing, so the size
    // stays 2.
    juce::StringArray names{"kept"};
    file.listChildren("Waveforms", names);
    EXPECT_EQ(names, juce::StringArray({"kept", "Waveforms/a.png"}));
    file.listChildren("cogglyph.svg", names);
    file.listChildren("absent", names);
    EXPECT_EQ(names.size(), 2);

    auto png = file.openInput("Waveforms/a.png");
    ASSERT_NE(png, nullptr);
    // Chunks of 3 over 5 bytes give 3, then 2, then the end.
    EXPECT_EQ(asText(readAll(*png, 3)), "ABCDE");
    EXPECT_EQ(asText(readAll(*file.openInput("cogglyph.svg"), 100)), "xyz");
    // An unknown name gives a null pointer, not an exception.
    EXPECT_EQ(file.openInput("waveforms/a.png"), nullptr);
    // A directory's name opens a stream over its recorded offset and size.
    auto directory = file.openInput("Waveforms");
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->getSize(), 0u);
}

TEST_F(CPTFileTest, PackerWritesExactlyTheLayoutOfTheTables)
{
    test::FixtureLayout layout;
    layout.info = "made by us";
    layout.reservedWord = 2; // the packer notes its entry count there
    // Two records: 2 + 4 + 1 + 16 and 2 + 4 + 7 + 16 bytes.
    layout.skippedWord = 23 + 29;
    // Only "d/x.bin" is added to the packer below; the record for "d" has to come from the slash
    // in that name, ahead of the file and with the first id.
    layout.records = {{1, "d", 8192, 0, 1, 0}, {0, "d/x.bin", 8192, 3, 2, 1}};
    test::ArchiveBytes expected;
    expected.layOut(layout);
    expected.putText(8192, "ABC");
    expected.grow(3 * 4096);

    tkl::CPTPacker packer;
    ASSERT_TRUE(packer.addFile("d/x.bin", test::blockOf("ABC")).wasOk());
    juce::MemoryOutputStream out;
    tkl::CPTPacker::Options options;
    options.info = "made by us";
    ASSERT_TRUE(packer.write(out, options).wasOk());

    // The sizes must match before the memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(out.getDataSize(), expected.bytes.size());
    EXPECT_EQ(0, std::memcmp(out.getData(), expected.bytes.data(), expected.bytes.size()));
}

TEST_F(CPTFileTest, PackedArchivesRoundTripPlainAndScrambled)
{
    // The lengths sit around the page size: nothing, one byte, exactly 4096, one more than that,
    // and 10007, which ends partway into a third page. Directories are not added by themselves.
    const std::vector<std::pair<juce::String, juce::MemoryBlock>> entries{
        {"empty.png", {}},
        {"one", test::patternBytes(1, 1)},
        {"Waveforms/On (Dark)/Waveform-3-on.png", test::patternBytes(4096, 2)},
        {"Waveforms/On (Dark)/more.bin", test::patternBytes(4097, 3)},
        {"Waveforms/odd.bin", test::patternBytes(10007, 4)},
        {"Knobs/empty-too", {}},
        {"top.txt", test::blockOf("first\nsecond\n")},
    };

    for (const auto scrambled : {false, true})
    {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        tkl::CPTPacker::Options options;
        options.scrambled = scrambled;
        // The seed is set in both passes, so the plain pass also shows that a seed alone does not
        // scramble anything.
        options.seed = 0xDEADBEEF;
        const auto path = test::packArchive(archive(), entries, options);
        ASSERT_TRUE(path.existsAsFile());
        EXPECT_EQ(path.getSize() % 4096, 0);

        const tkl::CPTFile file(path.getFullPathName());
        EXPECT_EQ(file.isScrambled(), scrambled);
        for (const auto& [name, data] : entries)
        {
            SCOPED_TRACE(name);
            EXPECT_TRUE(file.exists(name));
            EXPECT_FALSE(file.isDirectory(name));
            // Odd chunk sizes cross the entries' page boundaries.
            EXPECT_TRUE(test::sameBytes(readAll(*file.openInput(name), 7), data));
            // Here one read can be larger than a page: 10007 bytes arrive as 5000, 5000 and 7.
            EXPECT_TRUE(test::sameBytes(readAll(*file.openInput(name), 5000), data));
        }
        for (const auto& entry : file.getEntries())
            EXPECT_TRUE(entry.isDirectory || (entry.offset % 4096 == 0 && entry.offset >= 8192))
                << entry.name;

        for (const auto* directory : {"Waveforms", "Waveforms/On (Dark)", "Knobs"})
            EXPECT_TRUE(file.isDirectory(directory)) << directory;
        juce::StringArray children;
        file.listChildren("Waveforms", children);
        // Sorting makes the check independent of the order in the index. It respects case, so "On
        // (Dark)" comes before "odd.bin". Only direct children count: more.bin is absent, and its
        // directory appears once although two files lie in it.
        children.sort(false);
        EXPECT_EQ(children, juce::StringArray({"Waveforms/On (Dark)", "Waveforms/odd.bin"}));

        // What is stored is the cipher text, not the plain bytes.
        juce::MemoryBlock raw;
        path.loadFileAsData(raw);
        // The flag byte has to stay readable in a scrambled archive too, as it tells the reader
        // which kind it is.
        EXPECT_EQ(static_cast<uint8_t>(raw[0]), scrambled ? 1 : 0);
        // These are the bytes of 0xF00B03FF in little-endian order.
        const auto magicIsPlain =
            std::memcmp(static_cast<const char*>(raw.getData()) + 4096, "\xff\x03\x0b\xf0", 4) == 0;
        EXPECT_NE(magicIsPlain, scrambled);
    }
}

TEST_F(CPTFileTest, VersionIsTheSinglePrecisionSumOfMajorAndHundredthsOfMinor)
{
    const struct
    {
        uint16_t major, minor;
        // The sum must come to 4: 3 + 100/100 and 2 + 200/100 do, while 4 + 1/100 and 5 + 0/100 do
        // not.
        bool opens;
    } cases[] = {{4, 0, true}, {3, 100, true}, {2, 200, true}, {4, 1, false}, {5, 0, false}};
    for (const auto& c : cases)
    {
        auto layout = smallLayout();
        layout.major = c.major;
        layout.minor = c.minor;
        // Four pages keep the data of cogglyph.svg inside the file, so only the version can stop
        // the archive from opening.
        writeLayout(layout, 4 * 4096);
        const auto thrown = thrownBy([&] { tkl::CPTFile file(archive().getFullPathName()); });
        EXPECT_EQ(!thrown.has_value(), c.opens) << c.major << "." << c.minor;
        EXPECT_TRUE(!thrown || thrown->message == "Wrong Version of CPT File");
    }
}

TEST_F(CPTFileTest, OnlyAFlagOfOneMeansScrambled)
{
    test::ArchiveBytes bytes;
    auto layout = smallLayout();
    // The reader must not take any non-zero flag for scrambled: the text below has to come back as
    // it was stored, despite the seed.
    layout.flag = 2;
    layout.seed = 0xFFFFFFFF;
    bytes.layOut(layout);
    bytes.putText(8192, "ABCDE");
    bytes.grow(4 * 4096);
    bytes.writeTo(archive());

    const tkl::CPTFile file(archive().getFullPathName());
    EXPECT_FALSE(file.isScrambled());
    EXPECT_EQ(asText(readAll(*file.openInput("Waveforms/a.png"), 10)), "ABCDE");
}

TEST_F(CPTFileTest, FirstOfRepeatedNamesWinsAndAnEmptyIndexOpens)
{
    auto layout = smallLayout();
    // The repeats point at other data or carry other ids, so the winner shows: the first
    // cogglyph.svg gives "xyz" and this one would give "ABCDE". Likewise a.png belongs to parent
    // 1, not to the second Waveforms with id 9.
    layout.records.push_back({0, "cogglyph.svg", 8192, 5, 4, 0});
    layout.records.push_back({1, "Waveforms", 8192, 0, 9, 0});
    layout.records.push_back({1, "cogglyph.svg", 8192, 0, 10, 0}); // a directory after the file
    layout.records.push_back({0, "Waveforms", 8192, 5, 11, 0});    // a file after the directory
    test::ArchiveBytes bytes;
    bytes.layOut(layout);
    bytes.putText(8192, "ABCDE");
    bytes.putText(12288, "xyz");
    bytes.grow(4 * 4096);
    bytes.writeTo(archive());
    {
        const tkl::CPTFile file(archive().getFullPathName());
        EXPECT_EQ(asText(readAll(*file.openInput("cogglyph.svg"), 10)), "xyz");
        juce::StringArray children;
        file.listChildren("Waveforms", children);
        EXPECT_EQ(children, juce::StringArray({"Waveforms/a.png"}));
        // the first entry of a name says whether it is a directory
        EXPECT_FALSE(file.isDirectory("cogglyph.svg"));
        EXPECT_TRUE(file.isDirectory("Waveforms"));
    }

    layout.records.clear();
    // Three pages are enough here, as no record points at data.
    writeLayout(layout);
    const tkl::CPTFile empty(archive().getFullPathName());
    EXPECT_TRUE(empty.getEntries().empty());
    EXPECT_FALSE(empty.exists("cogglyph.svg"));
    EXPECT_EQ(empty.openInput("cogglyph.svg"), nullptr);
}

TEST_F(CPTFileTest, NamesAreOneCharacterPerByteAndEndAtAZeroByte)
{
    auto layout = smallLayout();
    // The 12 bytes are the eight of the name, the zero and "jun". Byte 0xE9 must become the single
    // character U+00E9.
    layout.records[2].name = std::string("caf\xe9.svg\0junk", 12);
    test::ArchiveBytes bytes;
    bytes.layOut(layout);
    bytes.grow(4 * 4096);
    bytes.writeTo(archive());

    const tkl::CPTFile file(archive().getFullPathName());
    EXPECT_TRUE(file.exists(juce::String(juce::CharPointer_UTF8("caf\xc3\xa9.svg"))));
    // The offset is right only if the reader steps over all 12 stored bytes, although the name
    // itself ends at the zero.
    EXPECT_EQ(file.getEntries()[2].offset, 12288u);
}

TEST_F(CPTFileTest, EveryErrorCarriesItsTextCodeAndSourceFile)
{
    const struct
    {
        const char* what;
        std::function<void(test::FixtureLayout&)> damage;
        size_t size;
        const char* message;
        int code;
    } cases[] = {
        {"wrong magic", [](auto& l) { l.magic = 0xF00B03FE; }, 3 * 4096, "Not a valid CPT2 file", -64444},
        {"file ends before the header", [](auto&) {}, 100, "Not a valid CPT2 file", -64444},
        {"no INFO", [](auto& l) { l.infoTag = "INF0"; }, 3 * 4096, "Invalid CPT File", -64444},
        {"no IDX!", [](auto& l) { l.indexTag = "IDX?"; }, 3 * 4096, "Invalid CPT File", -64444},
        {"version 4.01", [](auto& l) { l.minor = 1; }, 3 * 4096, "Wrong Version of CPT File", -64444},
    };
    for (const auto& c : cases)
    {
        auto layout = smallLayout();
        c.damage(layout);
        writeLayout(layout, c.size);
        const auto thrown = thrownBy([&] { tkl::CPTFile file(archive().getFullPathName()); });
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(thrown.has_value()) << c.what;
        EXPECT_EQ(thrown->message, c.message) << c.what;
        EXPECT_EQ(thrown->code, c.code) << c.what;
        EXPECT_EQ(thrown->file, "tklCPTFile.cpp") << c.what;
        EXPECT_GT(thrown->line, 0) << c.what;
    }

    // A folder exists but cannot be opened as a file, so it fails in the same way as a missing
    // path.
    for (const auto& unopenable : {folder / "absent.cpt4", folder.get()})
    {
        const auto thrown = thrownBy([&] { tkl::CPTFile file(unopenable.getFullPathName()); });
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(thrown->message, "Couldn't open file");
        EXPECT_EQ(thrown->code, -69999);
    }

    const tkl::CPTFile file(writeSmallArchive().getFullPathName());
    auto input = file.openInput("cogglyph.svg");
    const auto write = thrownBy([&] { input->write("x", 1); });
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(write->message, "Unimplemented");
    EXPECT_EQ(write->code, -64444);
    EXPECT_EQ(write->file, "tklCPTFileInput.cpp");

    // A position the system cannot seek to: the positioning call's own result is the code.
    tkl::CPTFileInput beyond(archive().getFullPathName(), 0x8000000000000000ull, 10, {}, false);
    // The constructor stands outside thrownBy, so the failure has to come from the first read and
    // not from making the stream.
    const auto seek = thrownBy([&] { beyond.readByte(); });
    ASSERT_TRUE(seek.has_value());
    EXPECT_EQ(seek->message, "Couldn't seek to offset in CPT2 archive");
    EXPECT_EQ(seek->code, -1);
    EXPECT_EQ(seek->file, "tklCPTFileInput.cpp");

    // A stream opens its own handle: an archive gone since it was indexed cannot give one.
    archive().deleteFile();
    const auto gone = thrownBy([&] { file.openInput("cogglyph.svg"); });
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->message, "Couldn't open file");
    EXPECT_EQ(gone->code, -69999);
    EXPECT_EQ(gone->file, "tklCPTFileInput.cpp");
}

TEST_F(CPTFileTest, CountsOfADamagedFileAreBoundedByItsSize)
{
    // The first record of the small layout starts at 4116 + 5 + 12; its name length follows its type.
    constexpr size_t firstNameLength = 4133 + 2;
    const auto none = [](test::FixtureLayout&) {};
    const auto untouched = [](test::ArchiveBytes&) {};
    const struct
    {
        const char* what;
        // damage changes the layout's fields before they are laid out; patch changes finished
        // bytes, for lengths that layOut works out itself from the strings.
        std::function<void(test::FixtureLayout&)> damage;
        std::function<void(test::ArchiveBytes&)> patch;
        // The sizes decide some cases. A record takes at least 22 bytes, so 1000 of them cannot
        // fit in 16384, and 12288 + 5000 also passes that end. A file of 4096 + 40 bytes stops one
        // byte into the first name length.
        size_t size;
    } cases[] = {
        {"four billion entries", [](auto& l) { l.count = 0xFFFFFFFF; }, untouched, 4 * 4096},
        {"more entries than the file can hold", [](auto& l) { l.count = 1000; }, untouched, 4 * 4096},
        {"a four-gigabyte name", none, [](auto& b) { b.putU32(firstNameLength, 0xFFFFFFFF); }, 4 * 4096},
        {"a four-gigabyte info", none, [](auto& b) { b.putU32(4112, 0xFFFFFFF0); }, 4 * 4096},
        {"data past the file's end", [](auto& l) { l.records[2].size = 5000; }, untouched, 4 * 4096},
        {"data offset past the end", [](auto& l) { l.records[2].offset = 0xFFFFF000; }, untouched, 4 * 4096},
        {"index cut short", none, untouched, 4096 + 40},
    };
    for (const auto& c : cases)
    {
        auto layout = smallLayout();
        c.damage(layout);
        test::ArchiveBytes bytes;
        bytes.layOut(layout);
        c.patch(bytes);
        bytes.grow(c.size);
        bytes.bytes.resize(c.size);
        bytes.writeTo(archive());

        // A huge count must be refused before memory is requested for it: a failed allocation
        // would throw another type, which thrownBy lets through.
        const auto thrown = thrownBy([&] { tkl::CPTFile file(archive().getFullPathName()); });
        ASSERT_TRUE(thrown.has_value()) << c.what;
        EXPECT_EQ(thrown->message, "Invalid CPT File") << c.what;
        EXPECT_EQ(thrown->code, -64444) << c.what;
    }
}

TEST_F(CPTFileTest, StreamPositionsSeeksAndFixedSizeReads)
{
    auto layout = smallLayout();
    layout.records[2].size = 100;
    test::ArchiveBytes bytes;
    bytes.layOut(layout);
    // Each byte holds its own position, so a value read also tells where it was read.
    for (size_t i = 0; i < 100; ++i)
        bytes.putU8(12288 + i, static_cast<uint8_t>(i));
    bytes.grow(4 * 4096);
    bytes.writeTo(archive());
    const tkl::CPTFile file(archive().getFullPathName());
    auto input = file.openInput("cogglyph.svg");

    EXPECT_EQ(input->getSize(), 100u);
    char buffer[32] = {};
    EXPECT_EQ(input->read(buffer, 0), 0);
    // The distance is given as a positive number and counted back: 100 - 10 = 90. The read of 20
    // is then cut to the 10 bytes left.
    input->seek(10, tkl::Input::backFromEnd);
    EXPECT_EQ(input->getPosition(), 90u);
    EXPECT_EQ(input->read(buffer, 20), 10);
    EXPECT_TRUE(input->isExhausted());
    EXPECT_EQ(input->read(buffer, 20), 0);

    input->seek(5, tkl::Input::fromStart);
    input->seek(3, tkl::Input::fromCurrent);
    // 7 is none of the known origins, so the call must leave the position at 5 + 3 = 8.
    input->seek(50, 7);
    EXPECT_EQ(input->getPosition(), 8u);
    EXPECT_EQ(input->readByte(), 8);
    EXPECT_EQ(input->readShortBE(), 0x090a);
    EXPECT_EQ(input->readIntBE(), 0x0b0c0d0eu);
    // Cut short by the end: the missing bytes read as zero.
    input->seek(2, tkl::Input::backFromEnd);
    // Bytes 98 and 99 are 0x62 and 0x63, and they fill the high half.
    EXPECT_EQ(input->readIntBE(), 0x62630000u);

    // After close() the stream acts as empty at position 0, and closing it a second time must do
    // no harm.
    input->close();
    EXPECT_EQ(input->getPosition(), 0u);
    EXPECT_EQ(input->read(buffer, 4), 0);
    input->close();
}

TEST_F(CPTFileTest, ReadLineKeepsTheNewlineAndAlwaysTerminates)
{
    auto layout = smallLayout();
    layout.records[2].size = 5;
    test::ArchiveBytes bytes;
    bytes.layOut(layout);
    bytes.putText(12288, "ab\ncd");
    bytes.grow(4 * 4096);
    bytes.writeTo(archive());
    const tkl::CPTFile file(archive().getFullPathName());

    const struct
    {
        int maxLength;
        const char* stored;
        // The maximum includes the terminator, and a byte is consumed even when it finds no room:
        // with 2, "a" is stored but the position moves to 2, so the "b" is lost to the next read.
        // With 1 nothing but the terminator is stored and one byte is still consumed.
        uint32_t position;
    } cases[] = {{10, "ab\n", 3}, {2, "a", 2}, {1, "", 1}};
    for (const auto& c : cases)
    {
        auto input = file.openInput("cogglyph.svg");
        char buffer[16];
        // The filling ensures that a terminator found in the buffer was written by readLine.
        std::memset(buffer, 'x', sizeof buffer);
        input->readLine(buffer, c.maxLength);
        EXPECT_STREQ(buffer, c.stored) << c.maxLength;
        EXPECT_EQ(input->getPosition(), c.position) << c.maxLength;
    }

    // A maximum of 0 stores nothing at all, not even before the buffer.
    auto input = file.openInput("cogglyph.svg");
    // Only the middle character is offered, so a write on either side of it would show.
    char guarded[3] = {'g', 'g', 'g'};
    input->readLine(guarded + 1, 0);
    EXPECT_EQ(std::string(guarded, 3), "ggg");
    EXPECT_EQ(input->getPosition(), 0u);

    // Position 3 lies just after the newline. The last line ends with the stream instead of a
    // newline and must still be terminated.
    input->seek(3, tkl::Input::fromStart);
    char tail[8];
    input->readLine(tail, 8);
    EXPECT_STREQ(tail, "cd");
}

TEST_F(CPTFileTest, StreamReadsOnlyWhatTheFileHolds)
{
    // An entry recorded as longer than the file: a stream made for it stops at the file's end instead of
    // handing out the bytes of an earlier page.
    writeSmallArchive();
    // The stream is made directly, because CPTFile refuses an index with such an entry. The range
    // would end at 22288, but the file ends at 16384.
    tkl::CPTFileInput input(archive().getFullPathName(), 12288, 10000, {}, false);
    const auto data = readAll(input, 3000);
    // 16384 - 12288 = 4096, read as 3000 and then 1096; after "xyz" come the zeros that fill the
    // page.
    EXPECT_EQ(data.getSize(), 4096u);
    EXPECT_EQ(asText(data).substring(0, 3), "xyz");
}
