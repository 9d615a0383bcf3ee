#include "gui/foundation/EmbeddedFonts.h"

#include "ZorvanBinaryData.h"

namespace EmbeddedFonts
{
namespace
{
juce::Typeface::Ptr load(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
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
    const juce::Typeface::Ptr sans =
        load(ZorvanBinaryData::LiberationSansRegular_ttf, ZorvanBinaryData::LiberationSansRegular_ttfSize);
    const juce::Typeface::Ptr sansBold =
        load(ZorvanBinaryData::LiberationSansBold_ttf, ZorvanBinaryData::LiberationSansBold_ttfSize);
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
    if (name == "Digital-7 Italic" || name == "Digital-7" || name == "DSEG7 Classic")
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
