#include "gui/foundation/EmbeddedFonts.h"

#include "ZorvanBinaryData.h"
#include "gui/foundation/FallbackTypeface.h"
#include "gui/foundation/SystemFallbackFonts.h"

#include <functional>
#include <vector>

namespace EmbeddedFonts
{
namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

std::function<bool(juce::juce_wchar)> hasCharacter(const char* data, int size)
{
    return [description = SystemFallbackFonts::describe(data, static_cast<size_t>(size))](juce::juce_wchar c)
    { return description.has(c); };
}

std::shared_ptr<FontFace> fontOf(const char* data, int size)
{
    return FontFace::fromMemory(data, static_cast<size_t>(size));
}

// An emoji picture's line height to the text's: its face gives a picture the height of its whole line.
constexpr float emojiScale = 0.9f;

float capitalHeightOf(const char* data, int size)
{
    return SystemFallbackFonts::describe(data, static_cast<size_t>(size)).capitalHeight;
}

// The faces that draw what the given ones lack, in order: the embedded sans (unless null), then the system's.
// Each is scaled so that its capitals stand as high as the given height and leans as far.
std::vector<FallbackTypeface::Face> fallbacksFor(float capitalHeight, float slant, juce::Typeface::Ptr sans,
                                                 const std::vector<SystemFallbackFonts::Face>& system)
{
    using namespace ZorvanBinaryData;
    const auto scaleFor = [capitalHeight](float height, float previous)
    { return height > 0.0f ? capitalHeight / height : previous; };

    std::vector<FallbackTypeface::Face> faces;
    auto previousScale = 1.0f;
    if (sans != nullptr)
    {
        FallbackTypeface::Face sansFace{
            sans, hasCharacter(LiberationSansRegular_ttf, LiberationSansRegular_ttfSize)};
        sansFace.font = fontOf(LiberationSansRegular_ttf, LiberationSansRegular_ttfSize);
        sansFace.scale =
            scaleFor(capitalHeightOf(LiberationSansRegular_ttf, LiberationSansRegular_ttfSize), 1.0f);
        sansFace.slant = slant;
        faces.push_back(sansFace);
        previousScale = sansFace.scale;
    }
    for (const auto& face : system)
    {
        FallbackTypeface::Face next{face.typeface, [face](juce::juce_wchar c) { return face.has(c); }};
        next.font = face.font;
        next.pictures = face.pictures;
        if (face.pictures)
        {
            // Emoji pictures fill most of the line, upright whatever the text's slant.
            next.scale = emojiScale;
            faces.push_back(next);
            continue;
        }
        // A face without capitals (the upper planes) stands as high as the one before it.
        next.scale = previousScale = scaleFor(face.capitalHeight, previousScale);
        next.slant = slant;
        faces.push_back(next);
    }
    return faces;
}

// One of our faces, and the fallbacks after it, under our face's name.
juce::Typeface::Ptr withFallbacks(juce::Typeface::Ptr ours, const char* data, int size,
                                  juce::Typeface::Ptr sans,
                                  const std::vector<SystemFallbackFonts::Face>& system)
{
    std::vector<FallbackTypeface::Face> faces{{ours, hasCharacter(data, size)}};
    faces.front().font = fontOf(data, size);
    for (auto& face : fallbacksFor(capitalHeightOf(data, size), 0.0f, sans, system))
        faces.push_back(std::move(face));
    return new FallbackTypeface(ours->getName(), ours->getStyle(), std::move(faces));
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
                                juce::Typeface::Ptr sans,
                                const std::vector<SystemFallbackFonts::Face>& system)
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
    sevenFace.font = fontOf(DSEG7ClassicItalic_ttf, DSEG7ClassicItalic_ttfSize);
    FallbackTypeface::Face fourteenFace{
        fourteen, segmentsShow(hasCharacter(DSEG14ClassicItalic_ttf, DSEG14ClassicItalic_ttfSize))};
    fourteenFace.font = fontOf(DSEG14ClassicItalic_ttf, DSEG14ClassicItalic_ttfSize);
    // Every other character from faces whose capitals stand as high as the segment digits, leaning as they
    // do.
    std::vector<FallbackTypeface::Face> faces{sevenFace, fourteenFace};
    for (auto& face : fallbacksFor(heightOfGlyph(*seven, '8'), segmentSlant, sans, system))
        faces.push_back(std::move(face));
    return new FallbackTypeface("Digital-7 Italic", "Italic", std::move(faces));
}

// Made on first use and released when JUCE shuts down, before the framework's own statics go, so that no
// glyph of ours outlives the framework's object counting.
class Typefaces : private juce::DeletedAtShutdown
{
public:
    Typefaces() = default;
    ~Typefaces() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON(Typefaces, false)

    // The system's faces for the characters ours lack, found once.
    const std::vector<SystemFallbackFonts::Face> system = SystemFallbackFonts::find();

    const juce::Typeface::Ptr sevenSegment =
        load(ZorvanBinaryData::DSEG7ClassicItalic_ttf, ZorvanBinaryData::DSEG7ClassicItalic_ttfSize);
    const juce::Typeface::Ptr fourteenSegment =
        load(ZorvanBinaryData::DSEG14ClassicItalic_ttf, ZorvanBinaryData::DSEG14ClassicItalic_ttfSize);
    const juce::Typeface::Ptr plainSans =
        load(ZorvanBinaryData::LiberationSansRegular_ttf, ZorvanBinaryData::LiberationSansRegular_ttfSize);

    const juce::Typeface::Ptr oswald =
        withOurFallbacks(ZorvanBinaryData::OswaldRegular_ttf, ZorvanBinaryData::OswaldRegular_ttfSize);
    const juce::Typeface::Ptr sintony =
        withOurFallbacks(ZorvanBinaryData::SintonyRegular_ttf, ZorvanBinaryData::SintonyRegular_ttfSize);
    const juce::Typeface::Ptr sintonyBold =
        withOurFallbacks(ZorvanBinaryData::SintonyBold_ttf, ZorvanBinaryData::SintonyBold_ttfSize);
    const juce::Typeface::Ptr sans = withOurFallbacks(ZorvanBinaryData::LiberationSansRegular_ttf,
                                                      ZorvanBinaryData::LiberationSansRegular_ttfSize);
    const juce::Typeface::Ptr sansBold = withOurFallbacks(ZorvanBinaryData::LiberationSansBold_ttf,
                                                          ZorvanBinaryData::LiberationSansBold_ttfSize);
    const juce::Typeface::Ptr readout = makeReadout(sevenSegment, fourteenSegment, plainSans, system);

private:
    juce::Typeface::Ptr withOurFallbacks(const char* data, int size) const
    {
        // The sans is a fallback of the others, not of itself.
        const auto isSans = data == ZorvanBinaryData::LiberationSansRegular_ttf ||
                            data == ZorvanBinaryData::LiberationSansBold_ttf;
        return withFallbacks(load(data, size), data, size, isSans ? nullptr : plainSans, system);
    }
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
