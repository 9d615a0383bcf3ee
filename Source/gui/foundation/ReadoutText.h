#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The one line of text of a read-out, always drawn whole: where it would not fit, the font is made smaller
// (never cut with an ellipsis, which in a segment face reads as other letters, and never squeezed).
namespace ReadoutText
{
// The text on one line in the font, placed in the area by the justification; the font is made smaller as
// far as needed for every glyph, its slant included, to lie inside the area's width.
juce::GlyphArrangement layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                              juce::Justification justification);

// Where the glyphs' ink lies: the union of their outlines.
juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs);
} // namespace ReadoutText

// A label of a read-out: its text is drawn whole on one line (see ReadoutText), in its own font unless that
// is too wide for the label.
class ReadoutLabel : public juce::Label
{
public:
    ReadoutLabel() = default;

    void paint(juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE(ReadoutLabel)
};
