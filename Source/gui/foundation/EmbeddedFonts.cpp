#include "gui/foundation/EmbeddedFonts.h"

#include "ZorvanBinaryData.h"
#include "gui/foundation/FallbackTypeface.h"

#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace EmbeddedFonts
{
namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// The characters a font file maps to glyphs of its own, sorted. The framework's faces answer every
// character, the missing ones with the font's box, so the file's character map is asked directly.
std::vector<juce::juce_wchar> charactersOf(const char* data, int size)
{
    std::vector<juce::juce_wchar> characters;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return characters;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0,
                           &face) == 0)
    {
        FT_UInt glyph = 0;
        for (auto c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
            characters.push_back(static_cast<juce::juce_wchar>(c));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    std::sort(characters.begin(), characters.end());
    return characters;
}

std::function<bool(juce::juce_wchar)> hasCharacter(const char* data, int size)
{
    return [characters = charactersOf(data, size)](juce::juce_wchar c)
    { return std::binary_search(characters.begin(), characters.end(), c); };
}

// How far the segment faces lean: their upright strokes move right by about a tenth of their height.
constexpr float segmentSlant = 0.1f;

float heightOfGlyph(juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Path outline;
    typeface.getOutlineForGlyph(static_cast<int>(character), outline);
    return outline.getBounds().getHeight();
}

juce::Typeface::Ptr makeReadout(juce::Typeface::Ptr seven, juce::Typeface::Ptr fourteen,
                                juce::Typeface::Ptr sans)
{
    using namespace ZorvanBinaryData;
    // The segment faces draw "!" as an unlit digit and "~" as every segment lit, aids for drawing a display's
    // unlit segments: those two are the sans's.
    const auto segmentsShow = [](std::function<bool(juce::juce_wchar)> has)
    { return [has](juce::juce_wchar c) { return c != '!' && c != '~' && has(c); }; };
    const auto sevenShows = segmentsShow(hasCharacter(DSEG7ClassicItalic_ttf, DSEG7ClassicItalic_ttfSize));
    // Seven segments show digits well but letters badly ("M" as "n", "V" as "U"): letters take fourteen.
    FallbackTypeface::Face sevenFace{seven, [sevenShows](juce::juce_wchar c)
                                     { return sevenShows(c) && !juce::CharacterFunctions::isLetter(c); }};
    FallbackTypeface::Face fourteenFace{
        fourteen, segmentsShow(hasCharacter(DSEG14ClassicItalic_ttf, DSEG14ClassicItalic_ttfSize))};
    FallbackTypeface::Face sansFace{sans, {}};
    // A capital of the sans as high as the segment digits, leaning as they do.
    const auto digitHeight = heightOfGlyph(*seven, '8');
    const auto capitalHeight = heightOfGlyph(*sans, 'H');
    sansFace.scale = capitalHeight > 0.0f ? digitHeight / capitalHeight : 1.0f;
    sansFace.slant = segmentSlant;
    return new FallbackTypeface("Digital-7 Italic", "Italic", {sevenFace, fourteenFace, sansFace});
}

// Made on first use and released when JUCE shuts down, before the framework's own statics go, so that no
// glyph of ours outlives the framework's object counting.
class Typefaces : private juce::DeletedAtShutdown
{
public:
    Typefaces() = default;
    ~Typefaces() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON(Typefaces, false)

    const juce::Typeface::Ptr oswald =
        load(ZorvanBinaryData::OswaldRegular_ttf, ZorvanBinaryData::OswaldRegular_ttfSize);
    const juce::Typeface::Ptr sintony =
        load(ZorvanBinaryData::SintonyRegular_ttf, ZorvanBinaryData::SintonyRegular_ttfSize);
    const juce::Typeface::Ptr sintonyBold =
        load(ZorvanBinaryData::SintonyBold_ttf, ZorvanBinaryData::SintonyBold_ttfSize);
    const juce::Typeface::Ptr sevenSegment =
        load(ZorvanBinaryData::DSEG7ClassicItalic_ttf, ZorvanBinaryData::DSEG7ClassicItalic_ttfSize);
    const juce::Typeface::Ptr fourteenSegment =
        load(ZorvanBinaryData::DSEG14ClassicItalic_ttf, ZorvanBinaryData::DSEG14ClassicItalic_ttfSize);
    const juce::Typeface::Ptr sans =
        load(ZorvanBinaryData::LiberationSansRegular_ttf, ZorvanBinaryData::LiberationSansRegular_ttfSize);
    const juce::Typeface::Ptr sansBold =
        load(ZorvanBinaryData::LiberationSansBold_ttf, ZorvanBinaryData::LiberationSansBold_ttfSize);
    const juce::Typeface::Ptr readout = makeReadout(sevenSegment, fourteenSegment, sans);
};

JUCE_IMPLEMENT_SINGLETON(Typefaces)
} // namespace

juce::Typeface::Ptr oswald()
{
    return Typefaces::getInstance()->oswald;
}

juce::Typeface::Ptr sintony(bool bold)
{
    auto* faces = Typefaces::getInstance();
    return bold ? faces->sintonyBold : faces->sintony;
}

juce::Typeface::Ptr sevenSegmentItalic()
{
    return Typefaces::getInstance()->sevenSegment;
}

juce::Typeface::Ptr fourteenSegmentItalic()
{
    return Typefaces::getInstance()->fourteenSegment;
}

juce::Typeface::Ptr readout()
{
    return Typefaces::getInstance()->readout;
}

juce::Typeface::Ptr sans(bool bold)
{
    auto* faces = Typefaces::getInstance();
    return bold ? faces->sansBold : faces->sans;
}

juce::Typeface::Ptr find(const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    if (name == "Oswald")
        return oswald();
    if (name == "Sintony")
        return sintony(font.isBold());
    if (name == "Digital-7 Italic" || name == "Digital-7")
        return readout();
    if (name == "DSEG7 Classic")
        return sevenSegmentItalic();
    if (name == "Arial" || name == "Liberation Sans" || name == juce::Font::getDefaultSansSerifFontName())
        return sans(font.isBold());
    return nullptr;
}

juce::Font font(juce::Typeface::Ptr typeface, float height)
{
    return juce::Font(typeface).withHeight(height);
}
} // namespace EmbeddedFonts

namespace
{
juce::Font fontNamed(const char* typefaceName)
{
    juce::Font font;
    font.setTypefaceName(typefaceName);
    return font;
}
} // namespace

juce::Font loadSintonyTypeface()
{
    return fontNamed("Sintony");
}

juce::Font loadOswaldTypeface()
{
    return fontNamed("Oswald");
}

juce::Font loadDigital7ItalicTypeface()
{
    return fontNamed("Digital-7 Italic");
}

juce::Typeface::Ptr EmbeddedFontsLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (auto face = EmbeddedFonts::find(font))
        return face;
    return juce::LookAndFeel_V4::getTypefaceForFont(font);
}

struct ScopedEmbeddedFonts::Installer
{
    Installer()
        : previous(&juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
        // Fonts already resolved by name under the previous default are looked up again.
        juce::Typeface::clearTypefaceCache();
    }

    ~Installer()
    {
        // Only when nobody replaced it since: otherwise the other owner's choice stays.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel(previous == &lookAndFeel ? nullptr : previous);
        juce::Typeface::clearTypefaceCache();
    }

    EmbeddedFontsLookAndFeel lookAndFeel;
    juce::LookAndFeel* previous;
};

ScopedEmbeddedFonts::ScopedEmbeddedFonts() = default;
ScopedEmbeddedFonts::~ScopedEmbeddedFonts() = default;
