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
} // namespace

juce::Typeface::Ptr oswald()
{
    static const auto face =
        load(ZorvanBinaryData::OswaldRegular_ttf, ZorvanBinaryData::OswaldRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr sintony(bool bold)
{
    static const auto regular =
        load(ZorvanBinaryData::SintonyRegular_ttf, ZorvanBinaryData::SintonyRegular_ttfSize);
    static const auto heavy = load(ZorvanBinaryData::SintonyBold_ttf, ZorvanBinaryData::SintonyBold_ttfSize);
    return bold ? heavy : regular;
}

juce::Typeface::Ptr sevenSegmentItalic()
{
    static const auto face =
        load(ZorvanBinaryData::DSEG7ClassicItalic_ttf, ZorvanBinaryData::DSEG7ClassicItalic_ttfSize);
    return face;
}

juce::Typeface::Ptr sans(bool bold)
{
    static const auto regular =
        load(ZorvanBinaryData::LiberationSansRegular_ttf, ZorvanBinaryData::LiberationSansRegular_ttfSize);
    static const auto heavy =
        load(ZorvanBinaryData::LiberationSansBold_ttf, ZorvanBinaryData::LiberationSansBold_ttfSize);
    return bold ? heavy : regular;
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
