#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The one line of text of a read-out: where it would not fit, the font is made smaller (never squeezed),
// down to a height that still reads; a text that does not fit even then ends in an ellipsis after as much
// of it as fits at that height.
namespace ReadoutText
{
// The smallest height a read-out's text is shrunk to, as a share of its normal height. At about half of it
// the segment face's letters are still told apart at the editor's default size (7.6 pixels there); further
// down they run together into a dotted line. The instrument's own longest texts, the macro hint after
// "Cmd/Ctrl" and an X-mod setting's name, need 0.485 of it and are always drawn whole, so the floor sits
// just under them. Only a name the user gave (a patch's, a macro's) can be longer; it ends in an ellipsis.
constexpr float smallestReadableShare = 0.48f;

// The text on one line in the font, laid out as its script is written (ShapedText), placed in the area by
// the justification; the font is made smaller as far as needed for every glyph, its slant included, to lie
// inside the area's width, but never below minimumHeight: there the text is cut and ends in an ellipsis.
juce::GlyphArrangement layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                              juce::Justification justification, float minimumHeight = 0.0f);

// The same glyphs with the font they were laid out in and their glyph numbers, which draw the emoji
// pictures among them too.
struct Glyphs
{
    juce::GlyphArrangement glyphs;
    juce::Font font;
    juce::Array<int> glyphNumbers;

    void draw(juce::Graphics& g) const;
};
Glyphs layOutGlyphs(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, float minimumHeight = 0.0f);

// The ellipsis a cut text ends in ("\u2026").
juce::String ellipsis();

// The width a text's line takes in the font, its glyphs' ink included.
float widthNeeded(const juce::String& text, const juce::Font& font);

// Where the glyphs' ink lies: the union of their outlines.
juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs);

// The same bounds, bit for bit, for glyphs laid out on one line in one font (glyphNumbers are the font's for
// its characters): from each glyph's outline measured once, where a read-out painting its text would build
// the outlines' path at every paint.
juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs, const juce::Font& font,
                                 const juce::Array<int>& glyphNumbers);
} // namespace ReadoutText

// A label of a read-out: its text is drawn on one line (see ReadoutText), in its own font unless that is
// too wide for the label, and no smaller than smallestReadableShare of it.
class ReadoutLabel : public juce::Label
{
public:
    ReadoutLabel() = default;

    void paint(juce::Graphics& g) override;

private:
    // The text's glyphs as last laid out, and what they were laid out from: a label repaints far more often
    // than its text or size changes (a neighbour's repaint, a host moving the parameter it names), and laying
    // a line out shapes it several times over.
    struct Layout
    {
        juce::String text;
        juce::Font font;
        juce::Typeface::Ptr typeface;
        juce::Rectangle<float> area;
        juce::Justification justification{juce::Justification::left};
        float minimumHeight = 0.0f;
        ReadoutText::Glyphs glyphs;
        bool valid = false;
    };

    const ReadoutText::Glyphs& layOutText(const juce::Font& labelFont, juce::Rectangle<float> area);

    Layout layout;

    JUCE_DECLARE_NON_COPYABLE(ReadoutLabel)
};
