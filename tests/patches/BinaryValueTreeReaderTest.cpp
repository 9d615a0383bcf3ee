/*
 * Feeds serialized value trees to BinaryValueTreeReader::read and checks which come back as a tree
 * and which as an invalid one. Well-formed input comes mostly from the framework's own writer
 * through patchtest::binaryFormOf; damaged or oversized input is put together byte by byte with
 * TreeBytes. The bytes follow one layout: a type name, a property count, name and value pairs, a
 * child count, then the children in the same form. The tests share no state, so they can run in
 * any order.
 */
#include "patches/PatchTestHelpers.h"

#include "patches/BinaryValueTreeReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Hand-made binary data, written the way the framework's streams write it.
struct TreeBytes
{
    juce::MemoryOutputStream out;

    // The length plus one writes the closing zero too, which is how the format ends a name.
    TreeBytes& text(const char* t)
    {
        out.write(t, std::strlen(t) + 1);
        return *this;
    }
    // Serves for property counts, child counts and value sizes alike. The framework writes a
    // length byte and then that many bytes of the number, low byte first: 6000 becomes 2, 0x70,
    // 0x17, while 0 is a single zero byte. As a value size, 0 stands for an empty value.
    TreeBytes& count(int n)
    {
        out.writeCompressedInt(n);
        return *this;
    }
    // For what the other two cannot produce, such as value kinds, broken UTF-8 or odd count
    // lengths. Taking ints lets a case write 0xff without a cast.
    TreeBytes& raw(std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
            out.writeByte(static_cast<char>(b));
        return *this;
    }
    // Reads with the default limits. Nothing here checks that the appended parts form a tree.
    juce::ValueTree read() const { return BinaryValueTreeReader::read(out.getData(), out.getDataSize()); }
};

// Builds a chain of depth nodes, root included, so nested(1) is a lone root. Trees are handles to
// shared nodes, so moving current down the chain still extends the one that root holds.
juce::ValueTree nested(int depth)
{
    juce::ValueTree root{"level"};
    auto current = root;
    for (int i = 1; i < depth; ++i)
    {
        juce::ValueTree child{"level"};
        current.appendChild(child, nullptr);
        current = child;
    }
    return root;
}
} // namespace

TEST(BinaryValueTreeReader, ReadsWhatTheFrameworkWrites)
{
    juce::ValueTree tree{"STATE", {{"a", 1}, {"b", "text"}, {"c", 2.5}}};
    tree.appendChild(juce::ValueTree{"parameter_data", {}, {juce::ValueTree{"PARAM", {{"id", "VCFFreq"}}}}},
                     nullptr);
    const auto data = patchtest::binaryFormOf(tree);
    EXPECT_TRUE(BinaryValueTreeReader::read(data.getData(), data.getSize()).isEquivalentTo(tree));
}

TEST(BinaryValueTreeReader, HugeStoredCountsAreRejectedWithoutAllocating)
{
    // Each claims about two billion items in a few bytes; the framework's reader would reserve room
    // for them or loop over them.
    TreeBytes manyProperties;
    // The data ends right after the count, so not even the first property is there.
    manyProperties.text("MD_LIB").count(0x7fffffff);
    EXPECT_FALSE(manyProperties.read().isValid());

    TreeBytes manyChildren;
    manyChildren.text("MD_LIB").count(0).count(0x7fffffff);
    EXPECT_FALSE(manyChildren.read().isValid());

    TreeBytes hugeString;
    hugeString.text("t").count(1).text("p").count(0x7fffffff).raw({5, 'a', 0});
    EXPECT_FALSE(hugeString.read().isValid());

    TreeBytes hugeArray;
    // The value size is right for what it covers: 1 byte for the array kind and 5 for the count
    // make 6. The element count alone is false, so comparing the value size with the data does not
    // catch it.
    hugeArray.text("t").count(1).text("p").count(6).raw({7}).count(0x7fffffff).raw({0, 0}).count(0);
    EXPECT_FALSE(hugeArray.read().isValid());
}

TEST(BinaryValueTreeReader, DamagedStructureIsRejected)
{
    // Each builder gets an empty TreeBytes. Many end in count(0), the child count a complete node
    // needs, so that a reader overlooking the fault would find a whole tree.
    std::vector<std::pair<const char*, std::function<void(TreeBytes&)>>> cases{
        {"negative property count", [](TreeBytes& b) { b.text("t").count(-1); }},
        {"negative child count", [](TreeBytes& b) { b.text("t").count(0).count(-3); }},
        {"count of more than four bytes",
         [](TreeBytes& b) {
             // The length byte announces five bytes, and five follow. They spell a harmless 1, so
             // the length itself has to be refused.
             b.text("t").raw({5, 1, 0, 0, 0, 0});
         }},
        {"empty property name", [](TreeBytes& b) { b.text("t").count(1).text("").count(0).count(0); }},
        {"empty child type", [](TreeBytes& b) { b.text("t").count(0).count(1).text("").count(0).count(0); }},
        {"type without terminator",
         [](TreeBytes& b) {
             b.raw({'a', 'b'});
         }},
        {"int of the wrong size",
         [](TreeBytes& b) {
             // Size 3 is the kind byte plus two bytes, where an int needs four.
             b.text("t").count(1).text("p").count(3).raw({1, 0, 0}).count(0);
         }},
        {"value longer than the data",
         [](TreeBytes& b) {
             b.text("t").count(1).text("p").count(9).raw({4, 0, 0});
         }},
        {"invalid UTF-8 in a value",
         [](TreeBytes& b) {
             b.text("t").count(1).text("p").count(3).raw({5, 0xff, 0}).count(0);
         }},
        {"property given twice", [](TreeBytes& b)
         { b.text("t").count(2).text("p").count(1).raw({2}).text("p").count(1).raw({3}).count(0); }},
        // Set twice, two empty binary blocks would be compared through null pointers.
        {"empty binary block given twice", [](TreeBytes& b)
         { b.text("t").count(2).text("p").count(1).raw({8}).text("p").count(1).raw({8}).count(0); }},
        {"invalid UTF-8 in a name",
         [](TreeBytes& b) {
             // 0xc3 opens a two-byte character, but 0x28 is not a continuation byte.
             b.raw({0xc3, 0x28, 0}).count(0).count(0);
         }},
        // The framework would write this type back without its terminator.
        {"over-long UTF-8 in a type",
         [](TreeBytes& b) {
             // 0xc0 0x97 spells 0x17 in two bytes, though it fits in one.
             b.raw({'P', 0xc0, 0x97, 0}).count(0).count(0);
         }},
        {"array elements overrun its size",
         [](TreeBytes& b) { b.text("t").count(1).text("p").count(3).raw({7}).count(2).raw({0}).count(0); }},
        {"array with bytes to spare",
         [](TreeBytes& b) {
             // Kind, count and one empty element take 1 + 2 + 1 = 4 of the 5 bytes, which leaves
             // one over.
             b.text("t").count(1).text("p").count(5).raw({7}).count(1).raw({0, 0}).count(0);
         }},
        {"missing child count", [](TreeBytes& b) { b.text("t").count(0); }},
        {"fewer children than counted",
         [](TreeBytes& b) { b.text("t").count(0).count(2).text("c").count(0).count(0); }},
        {"bytes after the tree", [](TreeBytes& b) { b.text("t").count(0).count(0).raw({0}); }},
        {"nothing at all", [](TreeBytes&) {}},
    };

    for (auto& [what, build] : cases)
    {
        TreeBytes bytes;
        build(bytes);
        EXPECT_FALSE(bytes.read().isValid()) << what;
    }
}

TEST(BinaryValueTreeReader, UnknownValueKindsReadAsEmptyLikeTheFramework)
{
    TreeBytes b;
    // The reader has to step over the two bytes after the unknown kind 42 by the stored size;
    // otherwise the second property would start in the wrong place.
    b.text("t").count(2).text("future").count(3).raw({42, 1, 2}).text("undefined").count(1).raw({9}).count(0);
    const auto tree = b.read();
    ASSERT_TRUE(tree.isValid());
    // Indexing gives a void value for a missing property as well, so this is what shows that the
    // property was kept.
    EXPECT_TRUE(tree.hasProperty("future"));
    EXPECT_TRUE(tree["future"].isVoid());
    EXPECT_TRUE(tree["undefined"].isVoid());
}

TEST(BinaryValueTreeReader, NestingIsBounded)
{
    // The limit counts nodes with the root included, and a tree of exactly that depth still reads.
    const auto deepest = patchtest::binaryFormOf(nested(BinaryValueTreeReader::maxTreeDepth));
    EXPECT_TRUE(BinaryValueTreeReader::read(deepest.getData(), deepest.getSize()).isValid());

    const auto tooDeep = patchtest::binaryFormOf(nested(BinaryValueTreeReader::maxTreeDepth + 1));
    EXPECT_FALSE(BinaryValueTreeReader::read(tooDeep.getData(), tooDeep.getSize()).isValid());

    // Arrays inside arrays, far deeper than the limit: the reader must not recurse without bound.
    TreeBytes deepArray;
    deepArray.text("t").count(1).text("p");
    const int levels = 2000;
    juce::MemoryOutputStream value;
    value.writeCompressedInt(0); // innermost: an empty value
    // Wraps the value from the inside out, one array per round. The first round turns the single
    // byte 0 into 1, 4, 7, 1, 1, 0: size 4, array kind, one element, and the empty value.
    for (int i = 0; i < levels; ++i)
    {
        juce::MemoryOutputStream wrapped;
        wrapped.writeCompressedInt(1);
        wrapped << value.getMemoryBlock();
        juce::MemoryOutputStream element;
        // The stored size includes the kind byte, hence the plus one.
        element.writeCompressedInt(static_cast<int>(wrapped.getDataSize()) + 1);
        element.writeByte(7);
        element << wrapped.getMemoryBlock();
        value.reset();
        value << element.getMemoryBlock();
    }
    deepArray.out << value.getMemoryBlock();
    deepArray.count(0);
    EXPECT_FALSE(deepArray.read().isValid());
}

TEST(BinaryValueTreeReader, CountsAreBoundedBeforeTheTreeIsBuilt)
{
    // Names 0..n-1 as properties of one node, or spread over children of perNode properties each.
    const auto treeWithNames = [](int numNames, int perNode)
    {
        // A perNode above numNames puts all names on a single node.
        juce::ValueTree root{"root"};
        juce::ValueTree node;
        for (int i = 0; i < numNames; ++i)
        {
            if (i % perNode == 0)
            {
                node = juce::ValueTree{"node"};
                root.appendChild(node, nullptr);
            }
            node.setProperty(juce::Identifier("p" + juce::String(i)), 1, nullptr);
        }
        return patchtest::binaryFormOf(root);
    };
    const auto accepted = [](const juce::MemoryBlock& data)
    { return BinaryValueTreeReader::read(data.getData(), data.getSize()).isValid(); };

    EXPECT_TRUE(accepted(treeWithNames(BinaryValueTreeReader::maxPropertiesPerNode, 100000)));
    EXPECT_FALSE(accepted(treeWithNames(BinaryValueTreeReader::maxPropertiesPerNode + 1, 100000)))
        << "properties of one node";
    // The types "root" and "node" are names too: two fewer properties reach the limit exactly, and
    // the full number below goes two over it. With 500 to a node, the limit per node stays out of
    // play.
    EXPECT_TRUE(accepted(treeWithNames(BinaryValueTreeReader::maxDistinctNames - 2, 500)));
    EXPECT_FALSE(accepted(treeWithNames(BinaryValueTreeReader::maxDistinctNames, 500)))
        << "different names in one tree";
}

TEST(BinaryValueTreeReader, NodesAndValuesAreBoundedByTheSourceSize)
{
    // Nodes and values count against limits that follow the size of the data they came from.
    TreeBytes children;
    // Each child takes 4 bytes, so the data is about 24,000 bytes long. The limits passed below
    // come from a smaller source size, as when the data was inflated from fewer bytes.
    children.text("r").count(0).count(6000);
    for (int i = 0; i < 6000; ++i)
        children.text("c").count(0).count(0);
    const auto& data = children.out;
    EXPECT_TRUE(BinaryValueTreeReader::read(data.getData(), data.getDataSize()).isValid());
    EXPECT_TRUE(BinaryValueTreeReader::read(data.getData(), data.getDataSize(),
                                            BinaryValueTreeReader::Limits::forSourceSize(8000))
                    .isValid());
    EXPECT_FALSE(BinaryValueTreeReader::read(data.getData(), data.getDataSize(),
                                             BinaryValueTreeReader::Limits::forSourceSize(7000))
                     .isValid())
        << "nodes";

    TreeBytes elements;
    // The value size is 1 for the kind, 3 for the count and 20000 one-byte empty elements. There
    // is a single node, so here it is the number of values that meets the limit.
    elements.text("r").count(1).text("p").count(20004).raw({7}).count(20000);
    for (int i = 0; i < 20000; ++i)
        elements.count(0);
    elements.count(0);
    const auto& array = elements.out;
    EXPECT_TRUE(BinaryValueTreeReader::read(array.getData(), array.getDataSize(),
                                            BinaryValueTreeReader::Limits::forSourceSize(4000))
                    .isValid());
    EXPECT_FALSE(BinaryValueTreeReader::read(array.getData(), array.getDataSize(),
                                             BinaryValueTreeReader::Limits::forSourceSize(3000))
                     .isValid())
        << "array elements";
}

// Names come back many times in a library (every entry has the same few): each occurrence reads as the name
// it is, also one that begins like another or serves as a type and as a property, and a name given twice in
// one node is refused also when it was met before.
TEST(BinaryValueTreeReader, NamesMetAgainReadAsTheFirstTime)
{
    // "Pat" begins like "Patch" and "name" like "names", and "Patch" is both a type and a
    // property.
    juce::ValueTree tree{"Library"};
    for (int i = 0; i < 50; ++i)
        tree.appendChild(
            juce::ValueTree{i % 2 == 0 ? "Patch" : "Pat",
                            {{"name", "P" + juce::String(i)}, {"names", i}, {"Patch", i % 3 == 0}}},
            nullptr);
    const auto data = patchtest::binaryFormOf(tree);
    EXPECT_TRUE(BinaryValueTreeReader::read(data.getData(), data.getSize()).isEquivalentTo(tree));

    TreeBytes twice;
    twice.text("root").count(0).count(2);
    twice.text("node").count(1).text("a").count(0).count(0);
    twice.text("node").count(2).text("a").count(0).text("a").count(0).count(0);
    EXPECT_FALSE(twice.read().isValid());
    // The same bytes except for the last name: repeating "a" in another node is allowed, so the
    // refusal above is due to the repeat within one node.
    TreeBytes once;
    once.text("root").count(0).count(2);
    once.text("node").count(1).text("a").count(0).count(0);
    once.text("node").count(2).text("a").count(0).text("b").count(0).count(0);
    EXPECT_TRUE(once.read().isValid());
}
