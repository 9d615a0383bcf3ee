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
} // namespace

juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs)
{
    juce::Path ink;
    for (const auto& glyph : glyphs)
        glyph.createPath(ink);
    return ink.getBounds();
}

juce::GlyphArrangement layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                              juce::Justification justification)
{
    auto glyphs = lineOf(text, font);
    const auto boxes = glyphs.getBoundingBox(0, -1, true);
    const auto ink = inkBounds(glyphs);
    const auto left = ink.isEmpty() ? boxes.getX() : juce::jmin(boxes.getX(), ink.getX());
    const auto right = ink.isEmpty() ? boxes.getRight() : juce::jmax(boxes.getRight(), ink.getRight());
    if (const auto needed = right - left; needed > area.getWidth() && area.getWidth() > 0.0f)
        glyphs = lineOf(text, font.withHeight(font.getHeight() * area.getWidth() / needed));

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
        ReadoutText::layOut(getText(), look.getLabelFont(*this), area, getJustificationType()).draw(g);
        g.setColour(findColour(outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (isEnabled())
    {
        g.setColour(findColour(outlineColourId));
    }
    g.drawRect(getLocalBounds());
}
