/*
 * Exercises how patches are written to XML files, read back and given file names. Writing is
 * checked against a stored reference file and by reading the result back into a tree. Reading is
 * checked at two levels: parseXmlText on text alone, and readXmlFile, which also judges the file
 * itself and its encoding. Refused input shows as a null element, a false result or an empty file
 * object, so the tests look for those values and not for exceptions. Files are made in temporary
 * folders, one for each test that needs them.
 */
#include "patches/PatchTestHelpers.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#if JUCE_LINUX || JUCE_MAC
#include <sys/stat.h>
#endif

namespace
{
// The patch stored as tests/patches/fixtures/reference_patch.xml.
juce::ValueTree makeReferencePatch()
{
    // The reference file holds this very patch, so any change here needs the same change there,
    // property order included.
    auto patch = PatchTrees::createEmptyPatchTree();
    auto metadata = patch.getChildWithName(PatchIds::metadata);
    metadata.setProperty(PatchIds::name, "Glass Pad", nullptr);
    metadata.setProperty(PatchIds::author, "Tester", nullptr);
    metadata.setProperty(PatchIds::collection, "Pads", nullptr);
    // The bytes c3 a9 are one character in UTF-8, and CharPointer_UTF8 makes the string decode
    // them as such. The ampersand makes the writer escape something.
    metadata.setProperty(PatchIds::notes, juce::String(juce::CharPointer_UTF8("Soft & wide \xc3\xa9")),
                         nullptr);
    metadata.setProperty(PatchIds::category, "Pad", nullptr);
    metadata.setProperty(PatchIds::types, "Poly,Slow,", nullptr);
    metadata.setProperty(PatchIds::timbres, "Warm,", nullptr);

    auto parameters = patch.getChildWithName(PatchIds::parameter_data);
    // The values are doubles here but text after reading, which is why comparisons go through
    // asText.
    parameters.appendChild(juce::ValueTree{"PARAM", {{"id", "VCFFreq"}, {"value", 0.25}}}, nullptr);
    parameters.appendChild(juce::ValueTree{"PARAM", {{"id", "VCO1FreqCoarse"}, {"value", 0.5}}}, nullptr);

    auto macro1 = patch.getChildWithName(PatchIds::macro_data).getChildWithName("macro1");
    macro1.setProperty(PatchIds::name, "Bright", nullptr);
    macro1.appendChild(juce::ValueTree{"Mapping", {{"id", "VCFFreq"}, {"amount", 0.5}}}, nullptr);
    return patch;
}

// What a patch looks like once read back: the same tree with every property as text.
juce::ValueTree asText(const juce::ValueTree& tree)
{
    // Properties are copied in their order, since the strict comparison in sameTree looks at the
    // XML text. A value of 0.25 becomes "0.25", and children are converted by recursion.
    juce::ValueTree copy{tree.getType()};
    for (int i = 0; i < tree.getNumProperties(); ++i)
        copy.setProperty(tree.getPropertyName(i), tree[tree.getPropertyName(i)].toString(), nullptr);
    for (const auto& child : tree)
        copy.appendChild(asText(child), nullptr);
    return copy;
}

bool sameTree(const juce::ValueTree& a, const juce::ValueTree& b)
{
    // isEquivalentTo compares values loosely; compare the text form as well, strictly.
    return a.isEquivalentTo(b) && a.toXmlString() == b.toXmlString();
}

// The depth counts the outermost element: nestedXml(2) gives "<a><a></a></a>".
juce::String nestedXml(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return juce::String(text);
}
} // namespace

TEST(PatchFileIO, WrittenFileMatchesTheStoredReferenceByteForByte)
{
    test::TempFolder temp;
    const auto file = temp / "Glass Pad.xml";
    ASSERT_TRUE(PatchFileIO::writePatchFile(makeReferencePatch(), file));

    const auto reference = test::testDataDir().getChildFile("patches/fixtures/reference_patch.xml");
    // A missing reference file is reported as such here, before the bytes are compared.
    ASSERT_TRUE(reference.existsAsFile());
    EXPECT_EQ(patchtest::fileBytes(file), patchtest::fileBytes(reference))
        << patchtest::fileBytes(file).toString();
}

TEST(PatchFileIO, WrittenPatchReadsBackAsTheSameTreeInText)
{
    test::TempFolder temp;
    // Nothing in the test creates these folders, so writePatchFile has to make them.
    const auto file = temp / "nested/folder/Glass Pad.xml";
    const auto patch = makeReferencePatch();
    ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));

    const auto loaded = PatchFileIO::readPatchTree(file);
    ASSERT_TRUE(loaded.isValid());
    EXPECT_TRUE(sameTree(loaded, asText(patch))) << loaded.toXmlString();

    // The reference file reads back the same way.
    const auto reference = test::testDataDir().getChildFile("patches/fixtures/reference_patch.xml");
    EXPECT_TRUE(sameTree(PatchFileIO::readPatchTree(reference), asText(patch)));
}

TEST(PatchFileIO, WritingAnInvalidTreeOrToAFolderFails)
{
    test::TempFolder temp;
    // A default-constructed tree is invalid, and refusing it must not leave an empty file behind.
    EXPECT_FALSE(PatchFileIO::writePatchFile({}, temp / "nothing.xml"));
    EXPECT_FALSE((temp / "nothing.xml").exists());

    const auto folder = temp / "Pad.xml";
    // A folder takes the target's name, and the failed write must not replace or remove it.
    folder.createDirectory();
    EXPECT_FALSE(PatchFileIO::writePatchFile(makeReferencePatch(), folder));
    EXPECT_TRUE(folder.isDirectory());
}

#if JUCE_LINUX || JUCE_MAC
TEST(PatchFileIO, FailedWriteKeepsTheOldFile)
{
    test::TempFolder temp;
    const auto file = temp / "Glass Pad.xml";
    // The small patch is the old content that has to survive the failed write.
    auto small = PatchTrees::createEmptyPatchTree();
    ASSERT_TRUE(PatchFileIO::writePatchFile(small, file));
    const auto before = patchtest::fileBytes(file);

    auto large = makeReferencePatch();
    auto parameters = large.getChildWithName(PatchIds::parameter_data);
    // Each PARAM takes at least 28 bytes as text, so 500 of them add 14,000 or more, far beyond
    // the 100 spare bytes the limit below leaves.
    for (int i = 0; i < 500; ++i)
        parameters.appendChild(juce::ValueTree{"PARAM", {{"id", "P" + juce::String(i)}, {"value", 0.5}}},
                               nullptr);

    // Starts as true so that only the write itself can turn it into the expected failure.
    bool written = true;
    {
        // The limit holds for this block alone, so the checks below run without it.
        patchtest::ScopedFileSizeLimit limit(static_cast<rlim_t>(before.getSize() + 100));
        written = PatchFileIO::writePatchFile(large, file);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(patchtest::fileBytes(file), before);
    // Besides keeping the old bytes, the failed write may leave no partial or temporary file in
    // the folder.
    EXPECT_EQ(patchtest::namesIn(temp.get()), juce::StringArray{"Glass Pad.xml"});
}
#endif

TEST(PatchFileIO, ReadsOrdinaryXmlVariations)
{
    test::TempFolder temp;
    struct Case
    {
        const char* what;
        juce::String text;
    };
    // The entity case is used again below by its index 2, so new cases belong after it.
    const Case cases[] = {
        {"no header", "<patch><metadata name=\"A\"/></patch>"},
        {"comments and instructions",
         "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<?tool x?>\n<patch>\n  <!-- <b> -->x\n"
         "  <metadata name='A'/>\n</patch>\n"},
        {"entities", "<patch><metadata name=\"&lt;A&gt; &amp; &quot;&apos; &#65;&#x42;\"/></patch>"},
        {"CDATA and text", "<patch>text<![CDATA[<not><a><tag>]]><metadata name=\"A\"/></patch>"},
        {"trailing material ignored", "<patch><metadata name=\"A\"/></patch><!-- --> junk <<"},
    };

    for (const auto& c : cases)
    {
        const auto xml = PatchFileIO::parseXmlText(c.text);
        ASSERT_NE(xml, nullptr) << c.what;
        EXPECT_EQ(xml->getTagName(), "patch") << c.what;
        EXPECT_NE(xml->getChildByName("metadata"), nullptr) << c.what;
        // Text nodes count as child elements in JUCE, so a count of 1 shows that the text and
        // CDATA parts are gone and metadata alone is left.
        EXPECT_EQ(xml->getNumChildElements(), 1) << c.what << ": text content is dropped";
    }

    // The named entities are decoded, and &#65; and &#x42; give A and B from decimal and
    // hexadecimal.
    EXPECT_EQ(
        PatchFileIO::parseXmlText(cases[2].text)->getChildByName("metadata")->getStringAttribute("name"),
        "<A> & \"' AB");

    // A byte-order mark, and Windows-1252 text that is not UTF-8, read as the framework reads files.
    const auto withBom = temp / "bom.xml";
    static const char bomText[] = "\xef\xbb\xbf<patch><metadata name=\"A\"/></patch>";
    // One less than the array size leaves out the literal's closing zero byte, which would
    // otherwise end up in the file.
    withBom.replaceWithData(bomText, sizeof(bomText) - 1);
    EXPECT_NE(PatchFileIO::readXmlFile(withBom), nullptr);

    // An over-long encoding of 'm' in a tag name: read as the plain letter, so it is written back whole.
    const auto overlong = temp / "overlong.xml";
    // The two bytes decode to 'm': 1 from c1 shifted left by six is 0x40, plus 0x2d from ad gives
    // 0x6d. The literal is split because a hex escape takes every hex digit that follows, and the
    // A of "AM" is one.
    static const char overlongText[] = "<patch><P\xc1\xad"
                                       "AM id=\"x\"/></patch>";
    overlong.replaceWithData(overlongText, sizeof(overlongText) - 1);
    const auto overlongXml = PatchFileIO::readXmlFile(overlong);
    ASSERT_NE(overlongXml, nullptr);
    EXPECT_EQ(overlongXml->getChildElement(0)->getTagName(), "PmAM");
    // Writing the element out again must give the decoded name with its attribute intact.
    EXPECT_TRUE(PatchFileIO::toFileContent(juce::ValueTree::fromXml(*overlongXml))
                    .toString()
                    .contains("<PmAM id=\"x\"/>"));

    const auto latin1 = temp / "latin1.xml";
    // In UTF-8 the byte e9 opens a sequence of three, but a quote follows, so the text is not
    // valid UTF-8. In Windows-1252 the same byte is the accented e expected below.
    static const char latin1Text[] = "<patch><metadata name=\"Caf\xe9\"/></patch>";
    latin1.replaceWithData(latin1Text, sizeof(latin1Text) - 1);
    const auto xml = PatchFileIO::readXmlFile(latin1);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getChildByName("metadata")->getStringAttribute("name"),
              juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9")));
}

// A document reads as the framework's parser reads it, whether its characters are written as references
// (as the framework writes every character beyond ASCII) or as themselves, in every place a reference can
// stand or looks as if it could: both quotes, markup entities beside it, the edges of the ranges, comments,
// CDATA and processing instructions, text content. And the notes of every script, written and read back.
TEST(PatchFileIO, CharacterReferencesReadAsTheFrameworksParserReadsThem)
{
    // Pairs of spellings stand for one character: 1513 and x5e9, or 1488 and x5d0 behind leading
    // zeros. In comments, CDATA and processing instructions the same text is no reference, and the
    // loose quotes there must not be taken for the start of an attribute.
    const char* const cases[] = {
        "<patch><metadata name=\"&#1513;&#1500;&#1493;&#1501; &#x5e9;&#X5E9; "
        "&#127;&#128;&#x10FFFF;\"/></patch>",
        "<patch><metadata name='&#20013;\"&#x6587;&gt;&amp;&#35;&#x41;' "
        "notes=\"a&#13;&#10;&#128512;&#x200d;\"/>"
        "</patch>",
        "<?xml version=\"1.0\"?><!-- &#1488; \"<'--><?pi &#1488; ?><patch a=\"&#1488;\">&#1489;"
        "<![CDATA[ &#1490; \" ]]>x<metadata name=\"&#000000001488;&#x0005d0;\" b='&#1488;'/><!--'--></patch>",
        "<patch><metadata name=\"&#x1F469;&#x1F3FD;&#x200D;&#x1F4BB; &#x1F1EE;&#x1F1F1;\"/></patch>",
    };
    // Every element's attributes, depth first (text content is not read).
    const std::function<void(const juce::XmlElement&, juce::StringArray&)> collect =
        [&collect](const juce::XmlElement& element, juce::StringArray& all)
    {
        // The framework keeps text as elements that carry it in an attribute, while parseXmlText
        // drops it. Without this return, the two lists would differ for any document with text.
        if (element.isTextElement())
            return;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            all.add(element.getTagName() + "." + element.getAttributeName(i) + "=" +
                    element.getAttributeValue(i));
        // Children follow their parent's attributes in document order, so the lists compare
        // structure as well as values. The lambda calls itself through the std::function, which it
        // captures by reference.
        for (const auto* child : element.getChildIterator())
            collect(*child, all);
    };
    const auto attributesOf = [&collect](const juce::XmlElement& element)
    {
        juce::StringArray all;
        collect(element, all);
        return all;
    };
    for (const auto* text : cases)
    {
        const auto framework = juce::XmlDocument(juce::String::fromUTF8(text)).getDocumentElement();
        const auto ours = PatchFileIO::parseXmlText(juce::String::fromUTF8(text));
        // Checked first, so that a case the framework itself cannot read is not blamed on
        // parseXmlText.
        ASSERT_NE(framework, nullptr) << text;
        ASSERT_NE(ours, nullptr) << text;
        EXPECT_EQ(attributesOf(*ours), attributesOf(*framework)) << text;
    }

    // Notes of every plane and script, with the markup characters among them, through a file.
    test::TempFolder temp;
    // A fixed seed gives the same notes on every run, so a reported round can be repeated.
    juce::Random random(106);
    for (int round = 0; round < 20; ++round)
    {
        juce::String notes;
        for (int i = 0; i < 200; ++i)
        {
            // Half of the characters come from this pool, which keeps markup, control characters
            // and code points above 0xffff frequent. A draw from the wide range alone would seldom
            // hit the markup and never the last two.
            const juce::juce_wchar pool[] = {'<',   '&',    '"',    '\'',   '>',     ';',
                                             '#',   '\r',   '\n',   0x7f,   0x80,    0x5d0,
                                             0x627, 0x4e00, 0xac00, 0xfeff, 0x1f600, 0x10fffd};
            // The other half lies between 0x20 and 0xd7fe, just below the surrogates, which are
            // not characters and have no valid UTF-8 form.
            notes << (random.nextBool()
                          ? pool[random.nextInt(static_cast<int>(std::size(pool)))]
                          : static_cast<juce::juce_wchar>(0x20 + random.nextInt(0xd7ff - 0x20)));
        }
        auto patch = PatchTrees::createEmptyPatchTree();
        patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::notes, notes, nullptr);
        const auto file = temp / "notes.xml";
        ASSERT_TRUE(PatchFileIO::writePatchFile(patch, file));
        const auto read = PatchFileIO::readXmlFile(file);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getChildByName("metadata")->getStringAttribute("notes"), notes) << round;
    }
}

TEST(PatchFileIO, RefusesTextThatCouldMakeTheParserRunAway)
{
    test::TempFolder temp;
    // The named file really exists, so the refusal below cannot come from a failed look-up.
    const auto secret = temp / "secret.txt";
    secret.replaceWithText("top secret");

    struct Case
    {
        const char* what;
        juce::String text;
    };
    // XML predefines five entities, and nbsp is not among them. The value x110000 is one past the
    // last code point, x10ffff. The very deep case must be refused without recursion using up the
    // stack, and the one after it pins the limit to a single level.
    const Case cases[] = {
        {"self-referencing entity",
         "<!DOCTYPE patch [<!ENTITY a \"&a;\">]><patch><metadata name=\"&a;\"/></patch>"},
        {"external entity naming a file", "<!DOCTYPE patch SYSTEM \"" + secret.getFullPathName() +
                                              "\"><patch><metadata name=\"&x;\"/></patch>"},
        {"undeclared entity", "<patch><metadata name=\"&nbsp;\"/></patch>"},
        {"entity that is markup", "<patch>&<a><a><a>;</patch>"},
        {"numeric reference to nothing", "<patch><metadata name=\"&#0;\"/></patch>"},
        {"reference out of range", "<patch><metadata name=\"&#x110000;\"/></patch>"},
        {"reference without digits", "<patch><metadata name=\"&#x;\"/></patch>"},
        {"nesting far too deep", "<patch>" + nestedXml(100000) + "</patch>"},
        {"nesting just past the limit", nestedXml(PatchFileIO::maxElementNesting + 1)},
        {"unclosed root", "<patch><metadata name=\"A\"/>"},
        {"unterminated comment", "<patch><!-- </patch>"},
        {"unterminated attribute", "<patch name=\"A></patch>"},
        {"attribute without value", "<patch name><metadata/></patch>"},
        {"space before the tag name", "< patch></patch>"},
        {"comment inside a tag", "<patch <!-- x --> ></patch>"},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"empty", ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ(PatchFileIO::parseXmlText(c.text), nullptr) << c.what;

    // Exactly the limit is still accepted; with the case one level deeper above, this fixes the
    // boundary from both sides.
    EXPECT_NE(PatchFileIO::parseXmlText(nestedXml(PatchFileIO::maxElementNesting)), nullptr);
}

TEST(PatchFileIO, RefusesFilesThatAreNotPlainPatchSizedFiles)
{
    test::TempFolder temp;

    // The name ends in .xml, so the refusal has to come from what the path is and not from its
    // extension.
    const auto folder = temp / "folder.xml";
    folder.createDirectory();
    EXPECT_EQ(PatchFileIO::readXmlFile(folder), nullptr);
    EXPECT_EQ(PatchFileIO::readXmlFile(temp / "missing.xml"), nullptr);
    EXPECT_EQ(PatchFileIO::readXmlFile({}), nullptr);

    const auto empty = temp / "empty.xml";
    empty.create();
    EXPECT_EQ(PatchFileIO::readXmlFile(empty), nullptr);

    // A sparse file just over the limit: refused before anything is read.
    const auto huge = temp / "huge.xml";
    // resize_file needs an existing file, so a short one is written first. It then grows to one
    // byte past the limit, the added part reading as zeros.
    huge.replaceWithText("<patch>");
    std::filesystem::resize_file(huge.getFullPathName().toStdString(), PatchFileIO::maxPatchFileBytes + 1);
    EXPECT_EQ(PatchFileIO::readXmlFile(huge), nullptr);

#if JUCE_LINUX || JUCE_MAC
    // Opening a pipe for reading would wait for a writer for ever.
    const auto pipe = temp / "pipe.xml";
    // If readXmlFile opened the pipe, this test would hang instead of failing. The type of the
    // file therefore has to be checked before it is opened.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ(PatchFileIO::readXmlFile(pipe), nullptr);
#endif
}

TEST(PatchFileIO, PatchNamesGiveSafeFileNamesInsideTheFolder)
{
    test::TempFolder temp;
    const auto folder = temp.get();

    struct Case
    {
        const char* name;
        const char* fileName; // nullptr: no usable file
    };
    // Separators and other characters that file names cannot hold become underscores, and dots at
    // either end go. For "../../outside" the slashes give ".._.._outside", and dropping the
    // leading dots leaves "_.._outside". Windows reserves CON and NUL even with an extension,
    // hence the added underscore. Names with nothing left give no file.
    const Case cases[] = {
        {"Glass Pad", "Glass Pad.xml"},
        {"Bass #1, (old)", "Bass #1, (old).xml"},
        {"../../outside", "_.._outside.xml"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.xml"},
        {"..", nullptr},
        {" . ", nullptr},
        {"", nullptr},
        {".hidden", "hidden.xml"},
        {"trailing dots...", "trailing dots.xml"},
        {"CON", "CON_.xml"},
        {"nul.backup", "nul.backup_.xml"},
        {"Tab\there", "Tab_here.xml"},
    };

    for (const auto& c : cases)
    {
        const auto file = PatchFileIO::patchFileFor(folder, juce::String(juce::CharPointer_UTF8(c.name)));
        if (c.fileName == nullptr)
        {
            // An empty file object means refusal, and the checks on parent and name below do not
            // apply to it.
            EXPECT_EQ(file, juce::File()) << c.name;
            continue;
        }
        // A separator that got through would change the parent, so this is the check that the file
        // stays directly in the folder.
        EXPECT_EQ(file.getParentDirectory(), folder) << c.name;
        EXPECT_EQ(file.getFileName(), c.fileName) << c.name;
    }

    // Without a folder even a usable name gives no file, instead of one relative to the working
    // directory.
    EXPECT_EQ(PatchFileIO::patchFileFor({}, "Glass Pad"), juce::File());
}
