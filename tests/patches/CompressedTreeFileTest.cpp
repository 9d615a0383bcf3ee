/*
 * Saves value trees as compressed files, loads them back, and checks both the bytes on disk and
 * the refusal of damaged input. The framework's own zlib streams and tree reader serve as the
 * second opinion, so a mistake made alike in saving and loading would still show. Most tests start
 * from makeVariedTree and work in a temporary folder of their own. Damaged input is either a good
 * stream with bytes changed, or odd data packed by deflate so that it gets past the zlib layer and
 * reaches the tree reader.
 */
#include "patches/PatchTestHelpers.h"

#include "patches/CompressedTreeFile.h"

#include <gtest/gtest.h>

namespace
{
// A tree using every kind of value the binary form can hold, nested a few levels deep.
juce::ValueTree makeVariedTree()
{
    juce::ValueTree root{"user"};
    root.setProperty("width", 1185, nullptr);
    // Bit 40 is beyond a 32-bit int, so this has to be stored as a 64-bit value.
    root.setProperty("big", juce::int64(1) << 40, nullptr);
    root.setProperty("ratio", 0.1, nullptr);
    root.setProperty("isExtended", true, nullptr);
    root.setProperty("hidden", false, nullptr);
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the "e" would become part of \x9f.
    root.setProperty("label",
                     juce::String(juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f"
                                                         "e \xe2\x99\xab")),
                     nullptr);
    // An empty string and a void value are different kinds, so both are here.
    root.setProperty("empty", juce::String(), nullptr);
    root.setProperty("nothing", juce::var(), nullptr);
    // Zeros at the start and in the middle would cut the block short if it were handled as text.
    const char raw[] = {0, 1, 2, 3, 0, 127};
    root.setProperty("blob", juce::MemoryBlock(raw, sizeof(raw)), nullptr);
    juce::Array<juce::var> inner{1, "two"};
    root.setProperty("list", juce::Array<juce::var>{3.5, juce::var(inner), false}, nullptr);

    juce::ValueTree child{"UPB_Props"};
    juce::ValueTree grandChild{"GlobalDirectoryList"};
    grandChild.setProperty("Dir0", "/some/folder", nullptr);
    child.appendChild(grandChild, nullptr);
    child.appendChild(juce::ValueTree{"ProgChangeSlots"}, nullptr);
    root.appendChild(child, nullptr);
    return root;
}

// The input stream refers to the caller's block without copying it, and -1 reads until the stream
// ends.
juce::MemoryBlock inflateWithFramework(const juce::MemoryBlock& compressed)
{
    juce::MemoryInputStream in(compressed, false);
    juce::GZIPDecompressorInputStream unzipper(in);
    juce::MemoryOutputStream out;
    out.writeFromInputStream(unzipper, -1);
    return out.getMemoryBlock();
}

juce::MemoryBlock deflate(const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    {
        // The zipper writes its last block and the checksum when it is destroyed, so it must be
        // gone before the result is taken from out.
        juce::GZIPCompressorOutputStream zipper(out);
        zipper.write(data.getData(), data.getSize());
    }
    return out.getMemoryBlock();
}
} // namespace

TEST(CompressedTreeFile, RoundTripsEveryKindOfValue)
{
    test::TempFolder temp;
    const auto file = temp / "props.tarvik";
    const auto tree = makeVariedTree();

    ASSERT_TRUE(saveValueTreeToCompressedFile(tree, file));
    const auto loaded = loadValueTreeFromCompressedFile(file);

    ASSERT_TRUE(loaded.isValid());
    EXPECT_TRUE(loaded.isEquivalentTo(tree)) << loaded.toXmlString();
    // Values of different numeric kinds can compare equal, so equivalence alone would not reveal a
    // number that came back as another kind.
    EXPECT_TRUE(loaded["blob"].isBinaryData());
    EXPECT_TRUE(loaded["ratio"].isDouble());
    EXPECT_TRUE(loaded["big"].isInt64());
}

TEST(CompressedTreeFile, FileIsOneZlibStreamOfTheFrameworksBinaryTree)
{
    test::TempFolder temp;
    const auto file = temp / "cache.xml";
    const auto tree = makeVariedTree();
    ASSERT_TRUE(saveValueTreeToCompressedFile(tree, file));

    const auto bytes = patchtest::fileBytes(file);
    // The header takes 2 bytes and the checksum 4, so a stream with any content is longer than 6.
    ASSERT_GT(bytes.getSize(), 6u);
    const auto cmf = static_cast<juce::uint8>(bytes[0]);
    const auto flg = static_cast<juce::uint8>(bytes[1]);
    // The low half, 8, means deflate; the high half, 7, gives a window of 2 to the power 7 + 8, or
    // 32768 bytes.
    EXPECT_EQ(cmf, 0x78) << "deflate with a 32 KB window";
    // The two header bytes, read as one big-endian number, must divide by 31: 0x789c, for one, is
    // 30876 = 31 * 996.
    EXPECT_EQ(((cmf << 8) | flg) % 31, 0) << "valid zlib header check bits";
    EXPECT_EQ(flg & 0x20, 0) << "no preset dictionary";

    // The framework's own zlib reader yields exactly the framework's binary form of the tree.
    EXPECT_EQ(inflateWithFramework(bytes), patchtest::binaryFormOf(tree));
    // And the framework's own tree reader accepts it.
    EXPECT_TRUE(juce::ValueTree::readFromGZIPData(bytes.getData(), bytes.getSize()).isEquivalentTo(tree));
}

TEST(CompressedTreeFile, ReadsFilesWrittenByTheFrameworkItself)
{
    test::TempFolder temp;
    const auto file = temp / "legacy.tarvik";
    const auto tree = makeVariedTree();
    {
        // Declared before the zipper, the file stream outlives it and still takes the final bytes
        // the zipper writes on its way out. Both are closed before the file is loaded.
        juce::FileOutputStream out(file);
        juce::GZIPCompressorOutputStream zipper(out);
        tree.writeToStream(zipper);
    }
    EXPECT_TRUE(loadValueTreeFromCompressedFile(file).isEquivalentTo(tree));
}

TEST(CompressedTreeFile, InvalidTreeRoundTripsAsInvalid)
{
    test::TempFolder temp;
    const auto file = temp / "invalid.tarvik";
    // Saving an invalid tree counts as a success, yet loading it gives the same answer as a
    // damaged file. A caller cannot tell the two apart by the loaded tree.
    ASSERT_TRUE(saveValueTreeToCompressedFile({}, file));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(loadValueTreeFromCompressedFile(file).isValid());
}

TEST(CompressedTreeFile, AnythingButOneCompleteStreamReadsAsInvalid)
{
    test::TempFolder temp;
    const auto good = CompressedTree::compress(makeVariedTree());
    const auto size = good.getSize();

    auto flipped = good;
    flipped[size / 2] = static_cast<char>(flipped[size / 2] ^ 0x5a);
    auto withTrailer = good;
    withTrailer.append("junk", 4);
    auto badChecksum = good;
    // The last four bytes are the checksum, so the compressed data before them still inflates and
    // the comparison alone can reveal the change.
    badChecksum[size - 1] = static_cast<char>(badChecksum[size - 1] ^ 1);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The last two cases are sound zlib streams around bad contents, so the tree reader has to
    // refuse them. The earlier ones fail as streams.
    const Case cases[] = {
        {"empty file", {}},
        {"plain XML text", patchtest::bytesOf("<?xml version=\"1.0\"?>\n<user width=\"3\"/>\n")},
        {"cut after the header", juce::MemoryBlock(good.getData(), 2)},
        {"cut in the middle", juce::MemoryBlock(good.getData(), size / 2)},
        {"checksum missing", juce::MemoryBlock(good.getData(), size - 4)},
        {"last byte missing", juce::MemoryBlock(good.getData(), size - 1)},
        {"damaged byte", flipped},
        {"wrong checksum", badChecksum},
        {"bytes after the stream", withTrailer},
        {"gzip instead of zlib", juce::MemoryBlock("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
        {"compressed non-tree", deflate(patchtest::bytesOf("hello, this is not a tree"))},
        {"compressed truncated tree",
         deflate(juce::MemoryBlock(patchtest::binaryFormOf(makeVariedTree()).getData(),
                                   patchtest::binaryFormOf(makeVariedTree()).getSize() - 3))},
    };

    for (const auto& c : cases)
    {
        const auto file = temp / "case.bin";
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()) || c.bytes.getSize() == 0);
        // Given no bytes, replaceWithData deletes the file instead of leaving an empty one, so the
        // empty case creates it here.
        if (c.bytes.getSize() == 0)
            file.create();
        // Each case goes through the file and straight from memory, as the two entry points must
        // agree.
        EXPECT_FALSE(loadValueTreeFromCompressedFile(file).isValid()) << c.what;
        EXPECT_FALSE(CompressedTree::readFromCompressedData(c.bytes.getData(), c.bytes.getSize()).isValid())
            << c.what;
    }
}

TEST(CompressedTreeFile, PathsThatAreNotFilesReadAsInvalid)
{
    test::TempFolder temp;
    const auto folder = temp / "a folder";
    folder.createDirectory();

    // A default File has an empty path.
    EXPECT_FALSE(loadValueTreeFromCompressedFile({}).isValid());
    EXPECT_FALSE(loadValueTreeFromCompressedFile(temp / "missing.tarvik").isValid());
    EXPECT_FALSE(loadValueTreeFromCompressedFile(folder).isValid());
}

TEST(CompressedTreeFile, InflationStopsAtTheCap)
{
    // A megabyte of zeros compresses to about a kilobyte: the classic way to force a huge allocation.
    juce::MemoryBlock zeros(1 << 20, true);
    const auto compressed = deflate(zeros);
    // Makes sure the input is tiny, so that the refusal below concerns the inflated size.
    ASSERT_LT(compressed.getSize(), 4096u);

    juce::MemoryBlock out;
    EXPECT_FALSE(CompressedTree::inflate(compressed.getData(), compressed.getSize(), out, 64 * 1024));
    // A failed call leaves nothing of what it had already inflated.
    EXPECT_EQ(out.getSize(), 0u);
    // The cap is inclusive: exactly 1 << 20 bytes are allowed.
    EXPECT_TRUE(CompressedTree::inflate(compressed.getData(), compressed.getSize(), out, 1 << 20));
    EXPECT_EQ(out, zeros);
}

TEST(CompressedTreeFile, WritingToAFolderFailsAndLeavesItAlone)
{
    test::TempFolder temp;
    const auto folder = temp / "target";
    folder.createDirectory();
    folder.getChildFile("inside.txt").create();

    EXPECT_FALSE(saveValueTreeToCompressedFile(makeVariedTree(), folder));
    EXPECT_TRUE(folder.isDirectory());
    // Neither the folder nor its parent may gain a file, so a temporary one left behind in either
    // place would show.
    EXPECT_EQ(patchtest::namesIn(folder), juce::StringArray{"inside.txt"});
    EXPECT_EQ(patchtest::namesIn(temp.get()), juce::StringArray{"target"});
    EXPECT_FALSE(saveValueTreeToCompressedFile(makeVariedTree(), {}));
}

TEST(CompressedTreeFile, WritingCreatesMissingFolders)
{
    test::TempFolder temp;
    // Three levels of folders are missing here.
    const auto file = temp / "Tarvik/Zorvan3/Data/props.tarvik";
    ASSERT_TRUE(saveValueTreeToCompressedFile(makeVariedTree(), file));
    EXPECT_TRUE(loadValueTreeFromCompressedFile(file).isEquivalentTo(makeVariedTree()));
    EXPECT_EQ(patchtest::namesIn(file.getParentDirectory()), juce::StringArray{"props.tarvik"});
}

TEST(CompressedTreeFile, SmallTreeReplacesLargeOneCompletely)
{
    test::TempFolder temp;
    const auto file = temp / "cache.xml";
    juce::ValueTree large{"MD_LIB"};
    for (int i = 0; i < 2000; ++i)
        large.appendChild(juce::ValueTree{"Patch", {{"name", "Patch " + juce::String(i)}}}, nullptr);
    ASSERT_TRUE(saveValueTreeToCompressedFile(large, file));

    const juce::ValueTree small{"MD_LIB"};
    ASSERT_TRUE(saveValueTreeToCompressedFile(small, file));

    // Comparing the bytes shows that nothing of the longer old file remains behind the new end.
    EXPECT_EQ(patchtest::fileBytes(file), CompressedTree::compress(small));
    EXPECT_TRUE(loadValueTreeFromCompressedFile(file).isEquivalentTo(small));
}

#if JUCE_LINUX || JUCE_MAC
TEST(CompressedTreeFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    test::TempFolder temp;
    const auto file = temp / "props.tarvik";
    const juce::ValueTree old{"user", {{"width", 800}}};
    ASSERT_TRUE(saveValueTreeToCompressedFile(old, file));

    // Random text barely compresses, so this tree's file is far larger than the limit below.
    // Written as one text at once: appended piece by piece, it took half a minute.
    juce::ValueTree large{"user"};
    // 80000 random bytes become 160000 hex digits of 4 random bits each, so compression cannot get
    // far below 80000 bytes, well above the 4096 allowed. The fixed seed gives the same text on
    // each run.
    juce::MemoryBlock bytes(80000);
    juce::Random(42).fillBitsRandomly(bytes.getData(), bytes.getSize());
    large.setProperty(
        "noise", juce::String::toHexString(bytes.getData(), static_cast<int>(bytes.getSize()), 0), nullptr);

    // Starts as true, so the check below passes only if the save itself reported the failure.
    bool written = true;
    {
        // The limit is confined to this block, so that the checks below run without it.
        patchtest::ScopedFileSizeLimit limit(4096);
        written = saveValueTreeToCompressedFile(large, file);
    }

    EXPECT_FALSE(written);
    EXPECT_TRUE(loadValueTreeFromCompressedFile(file).isEquivalentTo(old));
    EXPECT_EQ(patchtest::namesIn(temp.get()), juce::StringArray{"props.tarvik"}) << "no temporary file left";
}
#endif

TEST(CompressedTreeFile, TreeBombsAreRejectedCheaply)
{
    // A root claiming four million empty children: 16 MB of tree in about 16 KB of file. Sixteen times
    // that, as in the wild, cost minutes and gigabytes to read.
    constexpr int numChildren = 4'000'000;
    juce::MemoryOutputStream binary;
    // Seven bytes are the six letters and the closing zero.
    binary.write("MD_LIB", 7);
    binary.writeCompressedInt(0);
    binary.writeCompressedInt(numChildren);
    // Each child is 4 bytes: "a", its closing zero, a property count of 0, and the literal's own
    // terminator as the child count of 0. The data is complete, so it is the sheer number of nodes
    // that has to be refused.
    for (int i = 0; i < numChildren; ++i)
        binary.write("a\0\0", 4);
    const auto bomb = deflate(binary.getMemoryBlock());
    ASSERT_LT(bomb.getSize(), 64u * 1024u);

    EXPECT_FALSE(CompressedTree::readFromCompressedData(bomb.getData(), bomb.getSize()).isValid());
}

TEST(CompressedTreeFile, TreesThatCompressExtremelyWellStillReadBack)
{
    // Sixty thousand identical nodes compress into far fewer bytes than a reader accepts nodes for;
    // the writer stores them uncompressed instead.
    juce::ValueTree tree{"MD_LIB"};
    for (int i = 0; i < 60000; ++i)
        tree.appendChild(juce::ValueTree{"Patch", {{"name", "Init"}}}, nullptr);

    const test::TempFolder temp;
    const auto file = temp / "cache.bin";
    ASSERT_TRUE(saveValueTreeToCompressedFile(tree, file));
    EXPECT_TRUE(loadValueTreeFromCompressedFile(file).isEquivalentTo(tree));
    // Zlib can carry uncompressed blocks within the same header and checksum, so the file loads
    // the same way as a compressed one.
    EXPECT_EQ(static_cast<juce::uint8>(patchtest::fileBytes(file)[0]), 0x78) << "still a zlib stream";
}
