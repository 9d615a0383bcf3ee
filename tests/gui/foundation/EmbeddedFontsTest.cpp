#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/FallbackTypeface.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Dark pixels drawn by the text in a white image.
int inkOf(const juce::Font& font, const juce::String& text)
{
    juce::Image image(juce::Image::RGB, 400, 120, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(font);
    g.drawText(text, image.getBounds(), juce::Justification::centred);
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
    return ink;
}
} // namespace

TEST(EmbeddedFonts, EveryNameTheEditorUsesResolvesToAnEmbeddedTypeface)
{
    const ScopedEmbeddedFonts fonts;
    struct Case
    {
        const char* name;
        const char* family; // the embedded face's own family name
    };
    const Case cases[] = {{"Oswald", "Oswald"},
                          {"Sintony", "Sintony"},
                          {"Digital-7 Italic", "Digital-7 Italic"},
                          {"Arial", "Liberation Sans"}};
    for (const auto& c : cases)
    {
        // A font made by name alone goes through the default look-and-feel, as the panels' fonts do.
        const juce::Font font(c.name, 40.0f, juce::Font::plain);
        auto* face = font.getTypefacePtr().get();
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->getName(), c.family) << c.name;
        EXPECT_GT(inkOf(font, "88"), 200) << c.name;
    }
    EXPECT_EQ(EmbeddedFonts::find(juce::Font("Courier", 10.0f, 0)), nullptr);
}

TEST(EmbeddedFonts, SevenSegmentDigitsDifferFromTheSans)
{
    // "8" lights every segment: a seven-segment face draws it unlike any ordinary sans.
    const auto seven = EmbeddedFonts::font(EmbeddedFonts::sevenSegmentItalic(), 60.0f);
    const auto sans = EmbeddedFonts::font(EmbeddedFonts::sans(), 60.0f);
    EXPECT_NE(inkOf(seven, "88"), inkOf(sans, "88"));
    EXPECT_GT(inkOf(seven, "88"), 300);
}

TEST(EmbeddedFonts, TheThreeTypefaceFunctionsNameTheEmbeddedFacesAtTheDefaultHeight)
{
    const ScopedEmbeddedFonts fonts;
    const struct
    {
        juce::Font font;
        const char* name;
        const char* family;
    } cases[] = {{loadSintonyTypeface(), "Sintony", "Sintony"},
                 {loadOswaldTypeface(), "Oswald", "Oswald"},
                 {loadDigital7ItalicTypeface(), "Digital-7 Italic", "Digital-7 Italic"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.font.getTypefaceName(), c.name);
        EXPECT_FLOAT_EQ(c.font.getHeight(), juce::Font().getHeight()) << c.name;
        EXPECT_EQ(c.font.getTypefacePtr()->getName(), c.family) << c.name;
    }
}

// The read-outs' face: digits and the signs a seven-segment display has in seven segments, letters and the
// other signs in fourteen, everything else in the sans, as high as the digits.
TEST(EmbeddedFonts, TheReadoutFaceTakesEachCharacterFromAFaceThatHasIt)
{
    auto face = EmbeddedFonts::readout();
    auto* readout = dynamic_cast<FallbackTypeface*>(face.get());
    ASSERT_NE(readout, nullptr);
    const auto outline = [](juce::Typeface& typeface, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
        juce::Path path;
        typeface.getOutlineForGlyph(glyphs.getFirst(), path);
        return path;
    };
    struct Case
    {
        const char* characters;
        int face;
        juce::Typeface::Ptr typeface;
    };
    const Case cases[] = {{"0123456789-.: ", 0, EmbeddedFonts::sevenSegmentItalic()},
                          {"AMVWXKZmvwxkz%+/()<=>?@^|", 1, EmbeddedFonts::fourteenSegmentItalic()},
                          {"#;[]{}!~", 2, EmbeddedFonts::sans()}};
    for (const auto& c : cases)
        for (auto p = juce::CharPointer_UTF8(c.characters); !p.isEmpty();)
        {
            const auto character = p.getAndAdvance();
            EXPECT_EQ(readout->faceFor(character), c.face) << juce::String::charToString(character);
            if (c.face < 2)
            {
                EXPECT_TRUE(outline(*readout, character) == outline(*c.typeface, character))
                    << juce::String::charToString(character);
            }
        }
    for (const juce::juce_wchar accented : {0xe9, 0xc9, 0xfc, 0xf1, 0xd8, 0xdf})
        EXPECT_EQ(readout->faceFor(accented), 2) << static_cast<int>(accented);

    // The sans stands as high as the segment digits and leans like them.
    const auto digit = outline(*readout, '8').getBounds();
    const auto capital = outline(*readout, '#').getBounds();
    EXPECT_NEAR(outline(*readout, 0xc9).getBounds().getBottom(), digit.getBottom(),
                0.05f * digit.getHeight());
    EXPECT_GT(capital.getHeight(), digit.getHeight() * 0.8f);
    EXPECT_LT(capital.getHeight(), digit.getHeight() * 1.2f);
}

// A letter and the combining marks after it are drawn from one face: the letter's own when it has the marks,
// else the first face that has the letter and all its marks; each typeface the editor uses, letters of many
// scripts with one or two marks. The marks take no room.
TEST(EmbeddedFonts, ALetterAndItsCombiningMarksAreDrawnFromOneFace)
{
    const ScopedEmbeddedFonts fonts;
    const juce::juce_wchar clusters[][4] = {
        {'e', 0x301, 0},   {'o', 0x302, 0x323, 0}, {'A', 0x30a, 0},   {0x3b1, 0x301, 0},   {0x5e9, 0x5b8, 0},
        {0x628, 0x64e, 0}, {0xe01, 0xe34, 0},      {0x915, 0x947, 0}, {0x304b, 0x3099, 0}, {'7', 0x20e3, 0},
    };
    for (auto typeface : {EmbeddedFonts::sintony(false), EmbeddedFonts::oswald(), EmbeddedFonts::readout(),
                          EmbeddedFonts::sans(false)})
    {
        auto* faces = dynamic_cast<FallbackTypeface*>(typeface.get());
        ASSERT_NE(faces, nullptr);
        for (const auto& cluster : clusters)
        {
            juce::String text;
            for (auto* c = cluster; *c != 0; ++c)
                text << juce::String::charToString(*c);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            faces->getGlyphPositions(text, glyphs, offsets);
            ASSERT_EQ(glyphs.size(), text.length());
            for (int i = 1; i < glyphs.size(); ++i)
                EXPECT_EQ(FallbackTypeface::faceOfGlyph(glyphs[i]), FallbackTypeface::faceOfGlyph(glyphs[0]))
                    << typeface->getName() << ": " << text;
            // The marks take no room: as many again move nothing after them.
            juce::String twice = text;
            for (auto* c = cluster + 1; *c != 0; ++c)
                twice << juce::String::charToString(*c);
            EXPECT_NEAR(faces->getStringWidth(twice + "x"), faces->getStringWidth(text + "x"), 1e-4f)
                << typeface->getName() << ": " << text;
        }
    }
}

// Each character's face is looked for once, however often and however long the texts it comes in: a note of
// thousands of Chinese, Korean or emoji characters is laid out by looking each up in a table.
TEST(EmbeddedFonts, EachCharactersFaceIsFoundOnceWhateverTheText)
{
    const ScopedEmbeddedFonts fonts;
    std::map<juce::juce_wchar, int> asked;
    const auto counting = [&asked](juce::juce_wchar c)
    {
        ++asked[c];
        return c < 0x3000;
    };
    FallbackTypeface faces("Counted", "Regular",
                           {{EmbeddedFonts::sans(false), counting}, {EmbeddedFonts::sans(false), {}}});
    juce::String note;
    juce::Random random(92);
    for (int i = 0; i < 4000; ++i)
        note << juce::String::charToString(static_cast<juce::juce_wchar>(
            random.nextBool() ? 0xac00 + random.nextInt(400) : 0x4e00 + random.nextInt(400)));
    note << "Pad";
    for (int pass = 0; pass < 3; ++pass)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        faces.getGlyphPositions(note, glyphs, offsets);
        ASSERT_EQ(glyphs.size(), note.length());
    }
    for (const auto& [character, times] : asked)
        EXPECT_EQ(times, 1) << static_cast<int>(character);
    EXPECT_LE(asked.size(), 803u);
}
