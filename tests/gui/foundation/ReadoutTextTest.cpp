#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/ReadoutText.h"

#include <gtest/gtest.h>

#include <random>

// A read-out finds where its text's ink lies from each glyph's outline measured once: the bounds must be
// those of the glyphs' outlines joined in one path, bit for bit (they place the text, and a read-out
// drawn a fraction of a pixel elsewhere is a different picture). Every embedded face, in every script
// and sign they and their fallback draw, at whole, fractional and tiny sizes, squeezed and not, the line
// placed at whole and fractional places and each glyph moved on its own as justification spreads them.
TEST(ReadoutTextInk, MeasuredGlyphsGiveTheJoinedOutlinesBoundsExactly)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const std::vector<juce::Typeface::Ptr> faces{EmbeddedFonts::readout(),
                                                 EmbeddedFonts::oswald(),
                                                 EmbeddedFonts::sintony(),
                                                 EmbeddedFonts::sintony(true),
                                                 EmbeddedFonts::sans(),
                                                 EmbeddedFonts::sans(true),
                                                 EmbeddedFonts::sevenSegmentItalic(),
                                                 EmbeddedFonts::fourteenSegmentItalic()};
    const juce::StringArray texts{
        "VCF Cutoff: 1234.5 Hz",
        "-12.0 dB",
        "P" + juce::String(juce::CharPointer_UTF8("\xc4\x81")) + "ds \xe2\x82\xac 5 \xe2\x99\xad",
        juce::String(juce::CharPointer_UTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e "
                                            "\xd0\x9f\xd1\x80\xd0\xb8 \xce\xb1\xce\xb2")),
        "   ",
        " .,:;'\"!?()[]{}<>/\\|#%&*+=_~^`@",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789",
        juce::String::charToString(static_cast<juce::juce_wchar>(0x2026)),
        ""};
    const std::vector<float> heights{7.6f, 11.0f, 13.37f, 21.5f, 2.0f / 3.0f, 96.0f};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-300.0f, 300.0f), nudge(-0.75f, 0.75f);
    int compared = 0;
    for (const auto& face : faces)
        for (const auto& text : texts)
            for (const auto height : heights)
                for (const auto squeeze : {1.0f, 0.83f})
                {
                    auto font = EmbeddedFonts::font(face, height).withHorizontalScale(squeeze);
                    juce::GlyphArrangement glyphs;
                    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
                    juce::Array<int> numbers;
                    juce::Array<float> offsets;
                    font.getGlyphPositions(text, numbers, offsets);
                    for (int round = 0; round < 4; ++round)
                    {
                        const auto expected = ReadoutText::inkBounds(glyphs);
                        const auto measured = ReadoutText::inkBounds(glyphs, font, numbers);
                        EXPECT_EQ(measured.getX(), expected.getX()) << text << " " << height << " " << round;
                        EXPECT_EQ(measured.getY(), expected.getY()) << text << " " << height << " " << round;
                        EXPECT_EQ(measured.getWidth(), expected.getWidth()) << text << " " << height;
                        EXPECT_EQ(measured.getHeight(), expected.getHeight()) << text << " " << height;
                        ++compared;
                        if (round % 2 == 0)
                            glyphs.moveRangeOfGlyphs(0, -1, round == 0 ? 17.0f : place(random),
                                                     place(random));
                        else
                            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                                glyphs.moveRangeOfGlyphs(i, 1, nudge(random), 0.0f);
                    }
                }
    EXPECT_GT(compared, 1000);
}
