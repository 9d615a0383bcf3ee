#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/FallbackTypeface.h"
#include "gui/foundation/ShapedText.h"
#include "gui/foundation/UserText.h"

#include <gtest/gtest.h>

#include <set>

// The layout every text a user wrote is drawn by: right-to-left runs in their order, joined scripts shaped,
// emoji sequences one picture, lines broken at spaces, and a caret that goes where the characters are seen.
// The orders below are the Unicode bidirectional algorithm's, worked out by hand.
namespace
{
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

juce::Font sintony(float height = 30.0f)
{
    return EmbeddedFonts::font(EmbeddedFonts::sintony(), height);
}

// The first character of each cluster of a line, left to right.
std::vector<int> visualOrder(const ShapedText& text, int line = 0)
{
    std::vector<int> order;
    for (const auto& cluster : text.getLine(line).clusters)
        order.push_back(cluster.characters.getStart());
    return order;
}

FallbackTypeface& facesOf(const juce::Font& font)
{
    auto* faces = dynamic_cast<FallbackTypeface*>(font.getTypefacePtr().get());
    if (faces == nullptr)
        throw std::runtime_error("not one of our typefaces");
    return *faces;
}

// The glyph number a character has alone in the face that draws it: its form where nothing joins it.
int aloneGlyphOf(const juce::Font& font, juce::juce_wchar c)
{
    auto& faces = facesOf(font);
    const auto face = faces.faceFor(c);
    return FallbackTypeface::shapedGlyph(face, faces.getFace(face).font->glyphOf(c));
}

// The letter a glyph draws: the first of its cluster that is not a joiner or a non-joiner.
juce::juce_wchar letterOf(const ShapedText& text, const ShapedText::Glyph& glyph)
{
    const auto& line = text.getLine(0);
    auto i = line.clusters[static_cast<size_t>(glyph.cluster)].characters.getStart();
    while (text.getText()[i] == 0x200c || text.getText()[i] == 0x200d)
        ++i;
    return text.getText()[i];
}

// Where a glyph's ink is, as drawn on the line at the font's size.
juce::Rectangle<float> inkOf(const ShapedText& text, const ShapedText::Glyph& glyph)
{
    juce::Path outline;
    facesOf(text.getFont()).getOutlineForGlyph(glyph.number, outline);
    const auto h = text.getFont().getHeight();
    return outline.getBoundsTransformed(juce::AffineTransform::scale(h, h).translated(glyph.x, glyph.y));
}
} // namespace

TEST(ShapedText, RightToLeftRunsReadFromTheRightInEveryMix)
{
    const ScopedEmbeddedFonts fonts;
    struct Case
    {
        const char* what;
        const char* text; // UTF-8
        std::vector<int> order;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", {3, 2, 1, 0}, true}, // שלום
        {"Latin then Hebrew", "abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", {0, 1, 2, 3, 7, 6, 5, 4}, false},
        // A paragraph that starts in Hebrew runs from the right; the Latin in it reads left to right.
        {"Hebrew then Latin", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc", {5, 6, 7, 4, 3, 2, 1, 0}, true},
        // Digits after Hebrew stay with it, and read left to right.
        {"Hebrew and digits", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 123", {5, 6, 7, 4, 3, 2, 1, 0}, true},
        {"Latin, Hebrew, digits and Latin",
         "Pad \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 123 Bass",
         {0, 1, 2, 3, 9, 10, 11, 8, 7, 6, 5, 4, 12, 13, 14, 15, 16},
         false},
        // Lam and alef are one ligature.
        {"Arabic", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", {3, 1, 0}, true}, // سلام
        {"Arabic and digits", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 2024", {5, 6, 7, 8, 4, 3, 1, 0}, true},
        {"Thai", "\xe0\xb8\xa0\xe0\xb8\xb2\xe0\xb8\xa9\xe0\xb8\xb2", {0, 1, 2, 3}, false}, // ภาษา
    };
    for (const auto& c : cases)
    {
        const ShapedText text(utf8(c.text), sintony());
        ASSERT_EQ(text.getNumLines(), 1) << c.what;
        EXPECT_EQ(visualOrder(text), c.order) << c.what;
        EXPECT_EQ(text.getLine(0).rightToLeft, c.rightToLeft) << c.what;
        // Left to right, without gaps or overlaps.
        float x = 0.0f;
        for (const auto& cluster : text.getLine(0).clusters)
        {
            EXPECT_NEAR(cluster.x, x, 0.001f) << c.what;
            x = cluster.x + cluster.width;
        }
    }

    // Brackets in a right-to-left run are mirrored: the closing one is drawn as an opening one on the left.
    const auto font = sintony();
    const ShapedText bracketed(utf8("(\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d)"), font);
    EXPECT_EQ(visualOrder(bracketed), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(bracketed.getLine(0).glyphs.front().number, aloneGlyphOf(font, '('));
    EXPECT_EQ(bracketed.getLine(0).glyphs.back().number, aloneGlyphOf(font, ')'));
}

TEST(ShapedText, JoinedScriptsTakeTheFormsTheirNeighboursGiveThem)
{
    const ScopedEmbeddedFonts fonts;
    const auto font = sintony();

    // Arabic seen joined: seen between two letters, each letter takes another form than alone.
    const ShapedText joined(utf8("\xd8\xb3\xd9\x8a\xd9\x86"), font); // سين
    ASSERT_EQ(joined.getLine(0).glyphs.size(), 3u);
    for (const auto& glyph : joined.getLine(0).glyphs)
    {
        const auto c = letterOf(joined, glyph);
        EXPECT_NE(glyph.number, aloneGlyphOf(font, c))
            << "U+" << juce::String::toHexString(static_cast<int>(c));
    }
    // A non-joiner parts them: the letters before and after it stand alone.
    const ShapedText parted(utf8("\xd8\xb3\xe2\x80\x8c\xd9\x8a\xe2\x80\x8c\xd9\x86"), font);
    for (const auto& glyph : parted.getLine(0).glyphs)
    {
        const auto c = letterOf(parted, glyph);
        EXPECT_EQ(glyph.number, aloneGlyphOf(font, c))
            << "U+" << juce::String::toHexString(static_cast<int>(c));
    }

    // Devanagari's vowel sign i is written after its consonant and drawn before it.
    const ShapedText hindi(utf8("\xe0\xa4\x95\xe0\xa4\xbf"), font); // कि
    ASSERT_EQ(hindi.getLine(0).glyphs.size(), 2u);
    const auto& glyphs = hindi.getLine(0).glyphs;
    const auto consonant = aloneGlyphOf(font, 0x915);
    const auto& ka = glyphs[0].number == consonant ? glyphs[0] : glyphs[1];
    const auto& sign = glyphs[0].number == consonant ? glyphs[1] : glyphs[0];
    EXPECT_LT(inkOf(hindi, sign).getCentreX(), inkOf(hindi, ka).getCentreX());
    // One cluster: the caret does not stand between them.
    EXPECT_EQ(hindi.getLine(0).clusters.size(), 1u);
}

TEST(ShapedText, EmojiSequencesAreOnePictureOfTheColourFace)
{
    const ScopedEmbeddedFonts fonts;
    const auto font = sintony();
    auto& faces = facesOf(font);
    ASSERT_GE(faces.pictureFaceFor(0x1f600), 0)
        << "Noto Color Emoji (fonts-noto-color-emoji) is not installed";
    const char* sequences[] = {
        "\xf0\x9f\x98\x80",                                                         // 😀
        "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",                                         // 👍🏽 a skin tone
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", // 👨‍👩‍👧
                                                                                    // joined
        "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",                                         // 🇫🇷 a flag
        "1\xef\xb8\x8f\xe2\x83\xa3",                                                // 1️⃣ a keycap
        "\xe2\x9d\xa4\xef\xb8\x8f",                                                 // ❤️ a heart as emoji
    };
    for (const auto* sequence : sequences)
    {
        const ShapedText text(utf8(sequence), font);
        const auto& line = text.getLine(0);
        ASSERT_EQ(line.glyphs.size(), 1u) << sequence;
        EXPECT_TRUE(faces.isPicture(line.glyphs[0].number)) << sequence;
        EXPECT_EQ(line.clusters[0].characters, juce::Range<int>(0, text.getText().length())) << sequence;
        EXPECT_TRUE(faces.getPicture(line.glyphs[0].number, 30.0f).image.isValid()) << sequence;
    }
    // Without its selector the heart, and a digit, are text.
    for (const auto* text : {"\xe2\x9d\xa4", "1"})
    {
        const ShapedText shaped(utf8(text), font);
        for (const auto& glyph : shaped.getLine(0).glyphs)
            EXPECT_FALSE(faces.isPicture(glyph.number)) << text;
    }
    // Between words, each sequence is one picture as wide as one emoji.
    const ShapedText inText(utf8("a \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd b"), font);
    const ShapedText single(utf8("\xf0\x9f\x91\x8d"), font);
    EXPECT_EQ(inText.getLine(0).clusters.size(), 5u);
    EXPECT_NEAR(inText.getLine(0).clusters[2].width, single.getWidth(), 0.001f);
}

TEST(ShapedText, LinesBreakAtSpacesAndEachReadsInItsParagraphsDirection)
{
    const ScopedEmbeddedFonts fonts;
    const auto font = sintony();
    // שלום עולם גדול: three Hebrew words, two to a line.
    const auto text = utf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d "
                           "\xd7\x92\xd7\x93\xd7\x95\xd7\x9c");
    const auto twoWords = ShapedText(text.substring(0, 9), font).getWidth();
    const ShapedText wrapped(text, font, twoWords + 1.0f);
    ASSERT_EQ(wrapped.getNumLines(), 2);
    EXPECT_EQ(wrapped.getLine(0).characters, juce::Range<int>(0, 10));
    EXPECT_EQ(wrapped.getLine(1).characters, juce::Range<int>(10, 14));
    // The first word at the right of the first line, the space it ends in taking no room.
    EXPECT_EQ(visualOrder(wrapped, 0).back(), 0);
    EXPECT_LE(wrapped.getLine(0).fullWidth, twoWords + 0.001f);
    EXPECT_EQ(visualOrder(wrapped, 1), (std::vector<int>{13, 12, 11, 10}));

    // A word longer than a line breaks after the last cluster that fits; line breaks end paragraphs.
    const ShapedText long_(utf8("Abcdefghij\nxy"), font, font.getHeight() * 2.0f);
    ASSERT_GE(long_.getNumLines(), 3);
    for (int i = 0; i < long_.getNumLines(); ++i)
        EXPECT_LE(long_.getLine(i).width, font.getHeight() * 2.0f + 0.001f);
    EXPECT_EQ(long_.getLine(long_.getNumLines() - 1).characters, juce::Range<int>(11, 13));
}

TEST(ShapedText, TheCaretStandsWhereTheCharactersAreSeenAndVisitsEveryPlaceOnce)
{
    const ScopedEmbeddedFonts fonts;
    const char* texts[] = {
        "abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",                           // abc שלום
        "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc 12",                        // שלום abc 12
        "Pad \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 7",                         // Pad سلام 7
        "a\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xd7\x90\xd7\x91", // a👨‍👩 אב
    };
    for (const auto* t : texts)
    {
        const ShapedText text(utf8(t), sintony());
        const auto length = text.getText().length();
        // From the left end, rightwards, through every place a caret can stand, each once, left to right.
        auto index = text.getIndexAt({-100.0f, 1.0f});
        std::set<int> visited{index};
        auto x = text.getCaretBounds(index).getX();
        for (int step = 0; step < 2 * length; ++step)
        {
            const auto next = text.getIndexBeside(index, true);
            if (next == index)
                break;
            const auto nextX = text.getCaretBounds(next).getX();
            EXPECT_GE(nextX, x - 0.001f) << t << " at " << next;
            EXPECT_TRUE(visited.insert(next).second) << t << ": " << next << " again";
            index = next;
            x = nextX;
        }
        EXPECT_NEAR(x, text.getLine(0).fullWidth, 0.001f) << t;
        // Every index but those inside a sequence drawn as one (a joined emoji).
        for (int i = 0; i <= length; ++i)
        {
            if (text.isClusterStart(i))
            {
                EXPECT_EQ(visited.count(i), 1u) << t << ": " << i << " never reached";
            }
        }
        // And back, each place in the opposite order; a click on a place puts the caret there.
        for (auto i : visited)
        {
            const auto place = text.getCaretBounds(i);
            EXPECT_EQ(text.getCaretBounds(text.getIndexAt(place.getCentre())).getX(), place.getX())
                << t << " " << i;
            if (const auto left = text.getIndexBeside(i, false); left != i)
            {
                EXPECT_EQ(text.getIndexBeside(left, true), i) << t << " " << i;
            }
        }
    }

    // In "abc שלום" the caret before the shin stands at the right end, where the word begins.
    const ShapedText mixed(utf8(texts[0]), sintony());
    EXPECT_NEAR(mixed.getCaretBounds(4).getX(), mixed.getLine(0).fullWidth, 0.001f);
    // Selecting shin and lamed covers the two rightmost letters.
    const auto area = mixed.getSelectionArea({4, 6});
    const auto& clusters = mixed.getLine(0).clusters;
    EXPECT_EQ(area.getNumRectangles(), 1);
    EXPECT_NEAR(area.getBounds().getRight(), mixed.getLine(0).fullWidth, 0.001f);
    EXPECT_NEAR(area.getBounds().getX(), clusters[clusters.size() - 2].x, 0.001f);
}

TEST(ShapedText, ATextCutToAWidthKeepsItsBeginningAndEndsInAnEllipsisInItsOwnDirection)
{
    const ScopedEmbeddedFonts fonts;
    const auto font = sintony();
    // שלום עולם גדול מאוד, cut: the beginning stays, at the right, and the ellipsis comes at the left.
    const auto text = utf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d "
                           "\xd7\x92\xd7\x93\xd7\x95\xd7\x9c \xd7\x9e\xd7\x90\xd7\x95\xd7\x93");
    const auto width = ShapedText(text, font).getWidth() * 0.5f;
    const auto cut = UserText::layOutCut(text, font, width);
    EXPECT_LE(cut->getWidth(), width);
    EXPECT_TRUE(cut->getText().endsWith("..."));
    EXPECT_TRUE(text.startsWith(cut->getText().dropLastCharacters(3)));
    const auto order = visualOrder(*cut);
    EXPECT_EQ(order.back(), 0);
    EXPECT_EQ(order.front(), cut->getText().length() - 1);
    // A text of any length is cut in time: only what could show is laid out.
    juce::String longText;
    for (int i = 0; i < 20000; ++i)
        longText << juce::juce_wchar(0x5d0 + i % 27);
    EXPECT_LE(UserText::layOutCut(longText, font, 300.0f)->getText().length(), 200);
}
