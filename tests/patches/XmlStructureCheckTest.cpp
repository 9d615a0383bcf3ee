/*
 * Checks XmlStructureCheck::isSafeToParse from two sides: fixed lists of texts it must accept or
 * refuse, and random texts whose accepted ones are handed to JUCE's own XML parser to compare the
 * result. Both sides depend on how nesting is counted: the limit passed in is the number of levels
 * below the root, while depthOf counts the root as well. The last test builds large documents to
 * find the exact edge of the attribute and name limits.
 */
#include "patches/XmlStructureCheck.h"

#include <gtest/gtest.h>

namespace
{
// Counts the element levels of a parsed tree by recursion, the element itself included: a lone
// root gives 1 and <a><b/></a> gives 2. Text nodes add no level, since they are children in JUCE's
// tree but not nesting in the document.
int depthOf(const juce::XmlElement& element)
{
    int deepest = 0;
    for (auto* child : element.getChildIterator())
        if (!child->isTextElement())
            deepest = juce::jmax(deepest, depthOf(*child));
    return deepest + 1;
}
} // namespace

TEST(XmlStructureCheck, AcceptsPlainDocumentsWithinTheNestingLimit)
{
    const char* accepted[] = {
        "<a/>",
        "<a></a >",
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <m n=\"1\"/>\r\n</patch>\r\n",
        ("<!-- c --><?pi x?><a b='1' c = \"2\"><b>t &amp; &#x263A; &#9786;</b><![CDATA[ < & ]]>t<!-- c "
         "-->t</a>"),
        "<a x=\"a > b\"><b/><c></c></a> anything after the root",
        "<a><b><c><d/></c></b></a>",
    };
    // The deepest text here, a-b-c-d, goes three levels below its root, so a limit of 4 never
    // decides the outcome.
    for (auto* text : accepted)
        EXPECT_TRUE(XmlStructureCheck::isSafeToParse(text, 4)) << text;

    // Here e lies four levels below the root a, so the same text is refused at 3 and accepted at
    // 4.
    EXPECT_FALSE(XmlStructureCheck::isSafeToParse("<a><b><c><d><e/></d></c></b></a>", 3));
    EXPECT_TRUE(XmlStructureCheck::isSafeToParse("<a><b><c><d><e/></d></c></b></a>", 4));
}

TEST(XmlStructureCheck, RefusesWhatTheParserWouldReadDifferentlyOrDangerously)
{
    const char* refused[] = {
        "",
        "text only",
        "<!DOCTYPE a><a/>",
        "<a>&unknown;</a>",
        "<a x=\"&#x;\"/>",
        "<a>&#99999999999999;</a>",
        "<a x=\"&#xD800;\"/>",
        "<a>& </a>",
        "<a x=1/>",
        "<a x/>",
        "<a <!-- c --> />",
        "<a><!-- unterminated </a>",
        "<a><?pi unterminated </a>",
        "<a><![CDATA[ unterminated </a>",
        "<a><b></a>",
        "<a></>",
        "< a/>",
        "<a><!b/></a>",
        "<a x='1\"/>",
        "<1a/>",
        "<a x='1' y='2' x='3'/>",
        "<a -x='1'/>",
        // The framework's parser would never return from these.
        "<a>text<?pi?>text</a>",
        "<a><?pi?>text</a>",
        "<a> <?pi?> </a>",
    };
    // None of these nests more than one level below its root, so with a limit of 8 a refusal can
    // only come from the syntax.
    for (auto* text : refused)
        EXPECT_FALSE(XmlStructureCheck::isSafeToParse(text, 8)) << text;
}

// Whatever the check lets through, the framework's parser reads with no deeper nesting than allowed.
TEST(XmlStructureCheck, AcceptedTextNeverNestsDeeperInTheFrameworksParser)
{
    // Whole tags are mixed with loose delimiters, and some pieces hide markup where it must count
    // as plain characters: <a> inside CDATA, </a> inside an attribute value.
    const char* pieces[] = {"<a>",       "</a>",
                            "<b/>",      "<!--x-->",
                            "<?p?>",     "<![CDATA[<a>]]>",
                            " ",         "t",
                            "&amp;",     "&",
                            "<",         ">",
                            "\"",        "'",
                            "<c x='1'>", "<d y=\"</a>\">",
                            "/>",        "<!DOCTYPE",
                            "&#60;",     "</c>",
                            "<!--",      "-->",
                            "=",         "<e z=",
                            "&#x3c;",    "<a/ >"};
    constexpr int limit = 3;
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    juce::Random random(1234);
    int acceptedCount = 0;

    for (int round = 0; round < 30000; ++round)
    {
        juce::String text;
        const int length = 1 + random.nextInt(24);
        for (int i = 0; i < length; ++i)
            text << pieces[random.nextInt(static_cast<int>(std::size(pieces)))];

        // Refused texts are skipped, because the test claims nothing about what the parser makes
        // of them.
        if (!XmlStructureCheck::isSafeToParse(text, limit))
            continue;

        ++acceptedCount;
        const auto xml = juce::XmlDocument(text).getDocumentElement();
        // Must be an ASSERT: the next line dereferences the result, which is null when parsing
        // fails.
        ASSERT_NE(xml, nullptr) << text;
        // One more than the limit because depthOf counts the root: with limit 3, the deepest
        // allowed tree has depth 4.
        EXPECT_LE(depthOf(*xml), limit + 1) << text;
    }

    // Without this the loop would also pass if the check refused everything.
    EXPECT_GT(acceptedCount, 100) << "the generator should produce some acceptable documents";
}

TEST(XmlStructureCheck, BoundsAttributesPerElementAndNamesPerDocument)
{
    // One element with n attributes, or n elements with one attribute each, all names different. Written
    // into one growing buffer: a String appended to piece by piece is copied whole each time, which for
    // twenty thousand attributes took most of a minute.
    const auto attributes = [](int n)
    {
        juce::MemoryOutputStream text;
        text << "<patch";
        for (int i = 0; i < n; ++i)
            text << " a" << i << "=\"1\"";
        text << "/>";
        return text.toString();
    };
    const auto elements = [](int n)
    {
        juce::MemoryOutputStream text;
        text << "<patch>";
        for (int i = 0; i < n; ++i)
            text << "<e a" << i << "=\"1\"/>";
        text << "</patch>";
        return text.toString();
    };

    // Tens of thousands of each took a minute, growing with the square of the count.
    const auto maxAttributes = static_cast<int>(XmlStructureCheck::maxAttributesPerElement);
    EXPECT_TRUE(XmlStructureCheck::isSafeToParse(attributes(maxAttributes), 4));
    EXPECT_FALSE(XmlStructureCheck::isSafeToParse(attributes(maxAttributes + 1), 4));
    EXPECT_FALSE(XmlStructureCheck::isSafeToParse(attributes(20000), 4));

    const auto maxNames = static_cast<int>(XmlStructureCheck::maxDistinctNames);
    // elements(n) uses n + 2 different names, so maxNames - 2 lands exactly on the limit and
    // maxNames goes two over it.
    EXPECT_TRUE(XmlStructureCheck::isSafeToParse(elements(maxNames - 2), 4)) << "patch, e and the a's";
    EXPECT_FALSE(XmlStructureCheck::isSafeToParse(elements(maxNames), 4));
}
