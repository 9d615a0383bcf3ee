#include "gui/foundation/EmbeddedFonts.h"

#include <gtest/gtest.h>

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
                          {"Digital-7 Italic", "DSEG7 Classic"},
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
                 {loadDigital7ItalicTypeface(), "Digital-7 Italic", "DSEG7 Classic"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.font.getTypefaceName(), c.name);
        EXPECT_FLOAT_EQ(c.font.getHeight(), juce::Font().getHeight()) << c.name;
        EXPECT_EQ(c.font.getTypefacePtr()->getName(), c.family) << c.name;
    }
}
