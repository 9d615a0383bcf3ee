#include "gui/foundation/ReadoutText.h"

namespace ReadoutText
{
namespace
{
juce::GlyphArrangement lineOf(const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs;
}

// From the leftmost to the rightmost of the glyphs' boxes and ink.
float extentOf(const juce::GlyphArrangement& glyphs)
{
    const auto boxes = glyphs.getBoundingBox(0, -1, true);
    const auto ink = inkBounds(glyphs);
    const auto left = ink.isEmpty() ? boxes.getX() : juce::jmin(boxes.getX(), ink.getX());
    const auto right = ink.isEmpty() ? boxes.getRight() : juce::jmax(boxes.getRight(), ink.getRight());
    return right - left;
}

// As much of the text as fits in the width with an ellipsis after it, at the font's own height.
juce::String cutToFit(const juce::String& text, const juce::Font& font, float width)
{
    // Where each glyph ends on the whole line gives the first guess; the ink decides.
    auto whole = lineOf(text, font);
    const auto left = whole.getNumGlyphs() > 0 ? whole.getGlyph(0).getLeft() : 0.0f;
    const auto room = width - extentOf(lineOf(ellipsis(), font));
    int keep = 0;
    while (keep < whole.getNumGlyphs() && whole.getGlyph(keep).getRight() - left <= room)
        ++keep;
    for (; keep > 0; --keep)
    {
        const auto cut = text.substring(0, keep).trimEnd() + ellipsis();
        if (extentOf(lineOf(cut, font)) <= width)
            return cut;
    }
    return ellipsis();
}
} // namespace

juce::String ellipsis()
{
    // One character: the segment faces draw a full stop as a point beside the digit before it, and three of
    // them on one spot; the ellipsis comes from the sans, three dots apart.
    return juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
}

juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs)
{
    juce::Path ink;
    for (const auto& glyph : glyphs)
        glyph.createPath(ink);
    return ink.getBounds();
}

float widthNeeded(const juce::String& text, const juce::Font& font)
{
    return extentOf(lineOf(text, font));
}

juce::GlyphArrangement layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                              juce::Justification justification, float minimumHeight)
{
    auto glyphs = lineOf(text, font);
    if (const auto needed = extentOf(glyphs); needed > area.getWidth() && area.getWidth() > 0.0f)
    {
        const auto smallest = font.withHeight(juce::jmin(minimumHeight, font.getHeight()));
        if (minimumHeight <= 0.0f || widthNeeded(text, smallest) <= area.getWidth())
            glyphs = lineOf(text, font.withHeight(font.getHeight() * area.getWidth() / needed));
        else
        {
            // Smaller would not read: as much as fits at the smallest readable height, then an ellipsis.
            const auto cut = cutToFit(text, smallest, area.getWidth());
            const auto cutWidth = widthNeeded(cut, smallest);
            glyphs = lineOf(cut, cutWidth > area.getWidth()
                                     ? smallest.withHeight(smallest.getHeight() * area.getWidth() / cutWidth)
                                     : smallest);
        }
    }

    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), justification);
    // Justification places the glyphs' boxes; a slanted glyph reaches past its box, so its ink is brought
    // back inside.
    const auto placed = inkBounds(glyphs);
    if (!placed.isEmpty())
    {
        auto shift = 0.0f;
        if (placed.getRight() > area.getRight())
            shift = area.getRight() - placed.getRight();
        if (placed.getX() + shift < area.getX())
            shift = area.getX() - placed.getX();
        if (shift != 0.0f)
            glyphs.moveRangeOfGlyphs(0, -1, shift, 0.0f);
    }
    return glyphs;
}
} // namespace ReadoutText

void ReadoutLabel::paint(juce::Graphics& g)
{
    // As the framework's label draws itself, but the text whole on one line.
    g.fillAll(findColour(backgroundColourId));
    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    if (!isBeingEdited())
    {
        auto& look = getLookAndFeel();
        const auto area = look.getLabelBorderSize(*this).subtractedFrom(getLocalBounds()).toFloat();
        g.setColour(findColour(textColourId).withMultipliedAlpha(alpha));
        const auto labelFont = look.getLabelFont(*this);
        ReadoutText::layOut(getText(), labelFont, area, getJustificationType(),
                            labelFont.getHeight() * ReadoutText::smallestReadableShare)
            .draw(g);
        g.setColour(findColour(outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (isEnabled())
    {
        g.setColour(findColour(outlineColourId));
    }
    g.drawRect(getLocalBounds());
}
