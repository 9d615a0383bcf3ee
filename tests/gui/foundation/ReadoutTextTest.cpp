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

// A read-out label keeps its text's layout between paints: after any change of its text, face, size,
// squeeze, bounds or justification, in any order (a seeded walk), it must draw what a new label given the
// same text, font, bounds and justification draws, pixel for pixel, and repainting it unchanged must draw
// the same again.
TEST(ReadoutTextLabel, ALabelKeptThroughAnyChangesDrawsAsANewLabelOfTheSameTextFontAndPlace)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const std::vector<juce::Typeface::Ptr> faces{EmbeddedFonts::readout(), EmbeddedFonts::oswald(),
                                                 EmbeddedFonts::sintony(),
                                                 EmbeddedFonts::sevenSegmentItalic()};
    const juce::StringArray texts{"VCF Cutoff: ",
                                  "1234.5 Hz",
                                  "-12.0 dB",
                                  "Welcome to Zorvan 3",
                                  "A name far too long for the line it is shown in, cut at last",
                                  "",
                                  "8"};
    const std::vector<juce::Justification> justifications{
        juce::Justification::centredLeft, juce::Justification::centredRight, juce::Justification::centred};
    std::mt19937 random(92);
    const auto pick = [&random](int size) { return std::uniform_int_distribution<int>(0, size - 1)(random); };

    ReadoutLabel kept;
    kept.setColour(juce::Label::textColourId, juce::Colours::white);
    const auto configure = [](ReadoutLabel& label, const juce::String& text, const juce::Font& font,
                              juce::Rectangle<int> bounds, juce::Justification justification)
    {
        label.setColour(juce::Label::textColourId, juce::Colours::white);
        label.setFont(font);
        label.setJustificationType(justification);
        label.setBounds(bounds);
        label.setText(text, juce::dontSendNotification);
    };
    const auto draw = [](ReadoutLabel& label)
    {
        juce::Image image(juce::Image::ARGB, label.getWidth(), label.getHeight(), true);
        juce::Graphics g(image);
        label.paintEntireComponent(g, false);
        return image;
    };
    const auto samePixels = [](const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };

    auto text = texts[0];
    auto font = EmbeddedFonts::font(faces[0], 20.0f);
    juce::Rectangle<int> bounds(0, 0, 160, 30);
    auto justification = justifications[0];
    int inked = 0;
    for (int step = 0; step < 120; ++step)
    {
        switch (pick(6))
        {
        case 0:
            text = texts[pick(texts.size())];
            break;
        case 1:
            font = EmbeddedFonts::font(faces[(size_t)pick((int)faces.size())], font.getHeight());
            break;
        case 2:
            font = font.withHeight(std::uniform_real_distribution<float>(7.6f, 30.0f)(random));
            break;
        case 3:
            font = font.withHorizontalScale(pick(2) == 0 ? 1.0f : 0.83f);
            break;
        case 4:
            bounds = bounds.withSize(40 + pick(200), 12 + pick(30));
            break;
        default:
            justification = justifications[(size_t)pick((int)justifications.size())];
            break;
        }
        configure(kept, text, font, bounds, justification);
        ReadoutLabel fresh;
        configure(fresh, text, font, bounds, justification);
        const auto expected = draw(fresh);
        EXPECT_TRUE(samePixels(draw(kept), expected)) << step << " " << text << " " << font.getHeight();
        EXPECT_TRUE(samePixels(draw(kept), expected)) << step << " again";
        inked += text.isNotEmpty() ? 1 : 0;
    }
    EXPECT_GT(inked, 60);
}
