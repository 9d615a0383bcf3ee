#include "gui/foundation/ReadoutText.h"

#include "gui/foundation/UserText.h"

#include <unordered_map>

namespace ReadoutText
{
namespace
{
// One glyph's outline points at a font's size, before the glyph is moved to its place: their extremes, and
// whether the outline starts a sub-path (a joined path that begins otherwise starts one at the origin).
struct GlyphInk
{
    juce::Typeface::Ptr typeface; // keeps the face, and so its address in the key, alive
    bool hasPoints = false, startsWithMove = true;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

struct GlyphInkKey
{
    const juce::Typeface* typeface;
    int glyph;
    float scaleX, scaleY;
    bool operator==(const GlyphInkKey& o) const
    {
        return typeface == o.typeface && glyph == o.glyph && scaleX == o.scaleX && scaleY == o.scaleY;
    }
};

struct GlyphInkKeyHash
{
    std::size_t operator()(const GlyphInkKey& k) const
    {
        auto h = std::hash<const void*>()(k.typeface);
        h ^= std::hash<int>()(k.glyph) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= std::hash<float>()(k.scaleX) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h ^= std::hash<float>()(k.scaleY) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// The points as the glyph's own drawing places them (the font's scale, no move): adding the glyph's place
// to each afterwards rounds each the same way, and rounding keeps their order, so the extremes of the moved
// points are the moved extremes, bit for bit.
GlyphInk measureGlyph(juce::Typeface::Ptr typeface, int glyph, float scaleX, float scaleY)
{
    GlyphInk ink;
    ink.typeface = typeface;
    juce::Path outline;
    typeface->getOutlineForGlyph(glyph, outline);
    const auto transform = juce::AffineTransform::scale(scaleX, scaleY);
    bool first = true;
    const auto add = [&ink](float x, float y)
    {
        if (!ink.hasPoints)
        {
            ink.hasPoints = true;
            ink.left = ink.right = x;
            ink.top = ink.bottom = y;
            return;
        }
        ink.left = juce::jmin(ink.left, x);
        ink.right = juce::jmax(ink.right, x);
        ink.top = juce::jmin(ink.top, y);
        ink.bottom = juce::jmax(ink.bottom, y);
    };
    for (juce::Path::Iterator i(outline); i.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        if (i.elementType == Type::closePath)
        {
            if (first)
                ink.startsWithMove = false;
            continue;
        }
        if (first)
            ink.startsWithMove = i.elementType == Type::startNewSubPath;
        first = false;
        const int points = i.elementType == Type::cubicTo ? 3 : i.elementType == Type::quadraticTo ? 2 : 1;
        float xs[3] = {i.x1, i.x2, i.x3}, ys[3] = {i.y1, i.y2, i.y3};
        for (int p = 0; p < points; ++p)
        {
            transform.transformPoint(xs[p], ys[p]);
            add(xs[p], ys[p]);
        }
    }
    return ink;
}

// Measuring an outline builds its path: a read-out lays out its text at every paint, a few dozen glyphs
// of a few faces and sizes, each measured once. Painting is on one thread; a cache each keeps it simple.
const GlyphInk& inkOfGlyph(const juce::Font& font, const juce::Typeface::Ptr& typeface, int glyph)
{
    thread_local std::unordered_map<GlyphInkKey, GlyphInk, GlyphInkKeyHash> measured;
    // The scale the glyph's own path is drawn at, computed as it is there.
    const GlyphInkKey key{typeface.get(), glyph, font.getHeight() * font.getHorizontalScale(),
                          font.getHeight()};
    if (auto found = measured.find(key); found != measured.end())
        return found->second;
    if (measured.size() >= 8192)
        measured.clear();
    return measured.emplace(key, measureGlyph(typeface, key.glyph, key.scaleX, key.scaleY)).first->second;
}

// A line of text laid out in one font as its script is written, with the glyphs it is drawn with.
using Line = Glyphs;

Line lineOf(const std::shared_ptr<const ShapedText>& shaped)
{
    Line line{{}, shaped->getFont(), {}};
    if (shaped->getNumLines() > 0)
    {
        shaped->addLineGlyphs(line.glyphs, 0, 0.0f, 0.0f);
        line.glyphNumbers = shaped->getLineGlyphNumbers(0);
    }
    return line;
}

Line lineOf(const juce::String& text, const juce::Font& font)
{
    return lineOf(UserText::layOut(text, font));
}

juce::Rectangle<float> inkOf(const Line& line)
{
    return inkBounds(line.glyphs, line.font, line.glyphNumbers);
}

// From the leftmost to the rightmost of the glyphs' boxes and ink.
float extentOf(const Line& line)
{
    const auto boxes = line.glyphs.getBoundingBox(0, -1, true);
    const auto ink = inkOf(line);
    const auto left = ink.isEmpty() ? boxes.getX() : juce::jmin(boxes.getX(), ink.getX());
    const auto right = ink.isEmpty() ? boxes.getRight() : juce::jmax(boxes.getRight(), ink.getRight());
    return right - left;
}

// As much of the text as fits in the width with an ellipsis after it, at the font's own height: the ink
// decides.
juce::String cutToFit(const juce::String& text, const juce::Font& font, float width)
{
    return UserText::cutToWidth(text, font, width, ellipsis(),
                                [&font](const juce::String& cut) { return extentOf(lineOf(cut, font)); });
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

juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs, const juce::Font& font,
                                 const juce::Array<int>& glyphNumbers)
{
    auto typeface = font.getTypefacePtr();
    if (typeface == nullptr || glyphNumbers.size() != glyphs.getNumGlyphs())
        return inkBounds(glyphs);
    bool any = false;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    int index = 0;
    for (const auto& glyph : glyphs)
    {
        const auto number = glyphNumbers.getUnchecked(index++);
        if (glyph.isWhitespace())
            continue;
        const auto& ink = inkOfGlyph(font, typeface, number);
        if (!ink.hasPoints)
            continue;
        // A joined path that does not begin with a sub-path starts one at the origin: the path knows best.
        if (!any && !ink.startsWithMove)
            return inkBounds(glyphs);
        const auto x = glyph.getLeft(), y = glyph.getBaselineY();
        const float l = ink.left + x, r = ink.right + x, t = ink.top + y, b = ink.bottom + y;
        if (!any)
        {
            any = true;
            left = l, right = r, top = t, bottom = b;
            continue;
        }
        left = juce::jmin(left, l);
        right = juce::jmax(right, r);
        top = juce::jmin(top, t);
        bottom = juce::jmax(bottom, b);
    }
    return {left, top, right - left, bottom - top};
}

float widthNeeded(const juce::String& text, const juce::Font& font)
{
    return extentOf(lineOf(text, font));
}

juce::GlyphArrangement layOut(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                              juce::Justification justification, float minimumHeight)
{
    return layOutGlyphs(text, font, area, justification, minimumHeight).glyphs;
}

void Glyphs::draw(juce::Graphics& g) const
{
    glyphs.draw(g);
    ShapedText::drawPictures(g, font, glyphs, glyphNumbers);
}

Glyphs layOutGlyphs(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, float minimumHeight)
{
    auto line = lineOf(text, font);
    if (const auto needed = extentOf(line); needed > area.getWidth() && area.getWidth() > 0.0f)
    {
        const auto smallest = font.withHeight(juce::jmin(minimumHeight, font.getHeight()));
        if (minimumHeight <= 0.0f || widthNeeded(text, smallest) <= area.getWidth())
            line = lineOf(text, font.withHeight(font.getHeight() * area.getWidth() / needed));
        else
        {
            // Smaller would not read: as much as fits at the smallest readable height, then an ellipsis.
            const auto cut = cutToFit(text, smallest, area.getWidth());
            const auto cutWidth = widthNeeded(cut, smallest);
            line = lineOf(cut, cutWidth > area.getWidth()
                                   ? smallest.withHeight(smallest.getHeight() * area.getWidth() / cutWidth)
                                   : smallest);
        }
    }

    auto& glyphs = line.glyphs;
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), justification);
    // Justification places the glyphs' boxes; a slanted glyph reaches past its box, so its ink is brought
    // back inside.
    const auto placed = inkOf(line);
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
    return line;
}
} // namespace ReadoutText

const ReadoutText::Glyphs& ReadoutLabel::layOutText(const juce::Font& labelFont, juce::Rectangle<float> area)
{
    const auto text = getText();
    const auto placing = getJustificationType();
    const auto minimumHeight = labelFont.getHeight() * ReadoutText::smallestReadableShare;
    // A font compares by its face's name, style and size: the face it resolves to is compared too, as the
    // glyphs come from it.
    const auto typeface = labelFont.getTypefacePtr();
    if (!layout.valid || layout.text != text || !(layout.font == labelFont) || layout.typeface != typeface ||
        layout.area != area || layout.justification != placing || layout.minimumHeight != minimumHeight)
    {
        layout.glyphs = ReadoutText::layOutGlyphs(text, labelFont, area, placing, minimumHeight);
        layout.text = text;
        layout.font = labelFont;
        layout.typeface = typeface;
        layout.area = area;
        layout.justification = placing;
        layout.minimumHeight = minimumHeight;
        layout.valid = true;
    }
    return layout.glyphs;
}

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
        layOutText(look.getLabelFont(*this), area).draw(g);
        g.setColour(findColour(outlineColourId).withMultipliedAlpha(alpha));
    }
    else if (isEnabled())
    {
        g.setColour(findColour(outlineColourId));
    }
    g.drawRect(getLocalBounds());
}
