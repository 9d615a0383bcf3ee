/*
 * Lays out text with ShapedText and draws it on one line or several, squeezed or cut with an
 * ellipsis where it is too wide. drawText and drawFittedText take the font from the graphics
 * context, ask layOut for a layout, choose a place for each line and only then draw, so measuring
 * and drawing use the same layouts. layOut answers from one cache shared by the threads; its
 * results are const and held by shared pointers, so a layout the cache lets go stays valid for
 * whoever still uses it.
 */
#include "gui/foundation/UserText.h"

#include "gui/foundation/CharacterClasses.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace UserText
{
namespace
{
// Two requests share a layout only when all six fields match. The typeface is compared by address,
// not by name.
struct LayoutKey
{
    juce::String text;
    const juce::Typeface* typeface;
    float height, horizontalScale, wrapWidth;
    int maxLines;

    bool operator==(const LayoutKey& o) const
    {
        // The text comes last, since comparing it costs more than the pointer and the numbers
        // before it.
        return typeface == o.typeface && height == o.height && horizontalScale == o.horizontalScale &&
               wrapWidth == o.wrapWidth && maxLines == o.maxLines && text == o.text;
    }
};

struct LayoutKeyHash
{
    std::size_t operator()(const LayoutKey& k) const
    {
        auto h = static_cast<std::size_t>(k.text.hashCode64());
        // Each step also mixes in shifted bits of the hash so far, so the same number in two
        // fields, such as a height and a wrap width of 20, does not cancel out as with a plain
        // xor. The fields must stay those of operator==, or equal keys could hash differently.
        const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(k.typeface));
        mix(std::hash<float>()(k.height));
        mix(std::hash<float>()(k.horizontalScale));
        mix(std::hash<float>()(k.wrapWidth));
        mix(std::hash<int>()(k.maxLines));
        return h;
    }
};

// The layouts drawn last, the latest first. Painting may run on any thread. Released when the framework
// shuts down, before its own statics go, so that no glyph of a layout outlives its object counting.
class LayoutCache : private juce::DeletedAtShutdown
{
public:
    LayoutCache() = default;
    // Clears the singleton's pointer, or getInstance would go on handing out the deleted cache.
    ~LayoutCache() override { clearSingletonInstance(); }

    // With false, a getInstance call after the deletion makes a new cache instead of returning
    // null.
    JUCE_DECLARE_SINGLETON(LayoutCache, false)

    std::shared_ptr<const ShapedText> get(const juce::String& text, const juce::Font& font, float wrapWidth,
                                          int maxLines)
    {
        // Keeps the typeface alive during this call, as the key holds only its address.
        const auto typeface = font.getTypefacePtr();
        LayoutKey key{text, typeface.get(), font.getHeight(), font.getHorizontalScale(), wrapWidth, maxLines};
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (auto found = index.find(key); found != index.end())
            {
                // A hit becomes the latest entry. splice relinks the node without copying it, so
                // the iterator kept in the index stays valid.
                order.splice(order.begin(), order, found->second);
                return found->second->second;
            }
        }
        // Shaped outside the lock, so that a slow layout does not hold up other threads. Two
        // threads may then shape the same text at once: the first to get the lock stores its
        // layout, the other finds the key taken and returns its own, uncached.
        auto made = std::make_shared<const ShapedText>(text, font, wrapWidth, maxLines);
        const std::lock_guard<std::mutex> lock(mutex);
        if (index.find(key) == index.end())
        {
            order.emplace_front(key, made);
            // The key may be moved only here, after the list has taken its copy.
            index.emplace(std::move(key), order.begin());
            characters += static_cast<size_t>(text.length());
            // Few and short texts, most of the time; a long note's layouts are let go first.
            while (order.size() > maxLayouts || (order.size() > 1 && characters > maxCharacters))
            {
                // The index entry goes before the list node, because the key to erase is read from
                // that node. The count, the index and the list must change together under the
                // lock.
                characters -= static_cast<size_t>(order.back().first.text.length());
                index.erase(order.back().first);
                order.pop_back();
            }
        }
        return made;
    }

private:
    // The second limit is 131072 characters over the cached texts together. A single text of
    // 200000 characters pushes out the other entries but stays itself, since the character limit
    // applies only while more than one entry is left.
    static constexpr size_t maxLayouts = 512, maxCharacters = 1 << 17;
    std::mutex mutex;
    // The front is the entry used last and the back is the next to go. The index points into this
    // list, which works because std::list keeps iterators valid while other nodes come and go.
    std::list<std::pair<LayoutKey, std::shared_ptr<const ShapedText>>> order;
    std::unordered_map<LayoutKey,
                       std::list<std::pair<LayoutKey, std::shared_ptr<const ShapedText>>>::iterator,
                       LayoutKeyHash>
        index;
    size_t characters = 0;
};

JUCE_IMPLEMENT_SINGLETON(LayoutCache)

LayoutCache& cache()
{
    return *LayoutCache::getInstance();
}

using CharacterClasses::isLineBreak;

bool hasLineBreaks(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (isLineBreak(p.getAndAdvance()))
            return true;
    return false;
}

juce::String onOneLine(const juce::String& text)
{
    // A text without breaks is returned as it is; otherwise each break character becomes one
    // space, so the number of characters stays the same.
    if (!hasLineBreaks(text))
        return text;
    juce::String line;
    line.preallocateBytes(text.getNumBytesAsUTF8() + 1);
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        line << (isLineBreak(c) ? juce::juce_wchar(' ') : c);
    }
    return line;
}

// Hardly a character of a face is narrower than a tenth of the font's height: more than this many fill the
// width, and the rest of a longer text need not be laid out to be cut.
int mostCharactersIn(float width, const juce::Font& font, int lines = 1)
{
    // For a width of 100 and a font height of 20, a character counts as at least 2 wide: 50 per
    // line, and 59 with the reserve for one line. A negative width counts as 0, which still gives
    // 9, and the divisor stays at 0.5 or more for tiny fonts.
    const auto perLine =
        static_cast<int>(std::ceil(juce::jmax(0.0f, width) / juce::jmax(0.5f, 0.1f * font.getHeight())));
    return (perLine + 8) * juce::jmax(1, lines) + 1;
}

// A line's left and right ends, without (or with) the spaces at its ends, from its left end.
juce::Range<float> extentOf(const ShapedText::Line& line, bool withSpaces)
{
    if (withSpaces)
        return {0.0f, line.fullWidth};
    // Takes the outermost edges, so the clusters need not be listed from left to right. A space
    // from 0 to 5, a letter from 5 to 15 and another space give 5 to 15; a line of spaces alone
    // gives an empty range at 0.
    float left = 0.0f, right = 0.0f;
    bool any = false;
    for (const auto& cluster : line.clusters)
    {
        if (cluster.whitespace)
            continue;
        left = any ? juce::jmin(left, cluster.x) : cluster.x;
        right = any ? juce::jmax(right, cluster.x + cluster.width) : cluster.x + cluster.width;
        any = true;
    }
    return {left, right};
}

// A laid out line and where its left end and baseline are drawn.
struct PlacedLine
{
    // Shares ownership, so the line can be drawn after the cache has dropped its layout. Null
    // means there is nothing to draw, as when fitLine gets no line.
    std::shared_ptr<const ShapedText> text;
    int line = 0;
    float x = 0.0f, baseline = 0.0f;
};

// Where a line goes in the area, as the framework justifies glyphs: its box (the line's height; its glyphs'
// boxes across, spaces left out when centred) placed by the justification.
PlacedLine placeLine(std::shared_ptr<const ShapedText> text, int lineIndex, juce::Rectangle<float> area,
                     juce::Justification justification)
{
    const auto& line = text->getLine(lineIndex);
    const auto extent = extentOf(line, !justification.testFlags(juce::Justification::horizontallyCentred |
                                                                juce::Justification::horizontallyJustified));
    // Taking off the extent's start puts its left edge, not the line's origin, on the area's edge.
    // Centred in an area at 10 of width 100, glyphs from 5 to 45 start with x = 5, then move by
    // (100 - 40) / 2 to 35, so they cover 40 to 80.
    PlacedLine placed{text, lineIndex, area.getX() - extent.getStart(), 0.0f};
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        placed.x += (area.getWidth() - extent.getLength()) * 0.5f;
    else if (justification.testFlags(juce::Justification::right))
        placed.x += area.getWidth() - extent.getLength();

    const auto height = text->getLineHeight();
    if (justification.testFlags(juce::Justification::top))
        placed.baseline = area.getY() + text->getAscent();
    else if (justification.testFlags(juce::Justification::bottom))
        placed.baseline = area.getBottom() - height + text->getAscent();
    else
        placed.baseline = area.getY() + (area.getHeight() - height) * 0.5f + text->getAscent();
    return placed;
}

void draw(juce::Graphics& g, const PlacedLine& placed)
{
    if (placed.text != nullptr && placed.line < placed.text->getNumLines())
        placed.text->drawLine(g, placed.line, placed.x, placed.baseline);
}

juce::Font squeezed(const juce::Font& font, float scale)
{
    // Multiplies the scale the font already has: 0.8 squeezed by 0.5 gives 0.4.
    return font.withHorizontalScale(font.getHorizontalScale() * scale);
}

// One line in the area: squeezed as far as the scale allows to fit, then cut with an ellipsis.
PlacedLine fitLine(const juce::String& text, juce::Font font, juce::Rectangle<float> area,
                   juce::Justification justification, float minimumHorizontalScale)
{
    // Only the first line is measured and placed, so the text must come without line breaks.
    auto laidOut = layOut(text, font);
    auto width = laidOut->getNumLines() > 0 ? laidOut->getLine(0).fullWidth : 0.0f;
    if (width > area.getWidth())
    {
        if (minimumHorizontalScale < 1.0f)
        {
            // A text 200 wide in an area of 150 needs a scale of 0.75. A minimum of 0.7 allows
            // that; with a minimum of 0.9 the text stays about 180 wide and is cut below.
            font = squeezed(font, juce::jmax(minimumHorizontalScale, area.getWidth() / width));
            laidOut = layOut(text, font);
            // Half a unit of tolerance, so that a text squeezed to just the area's width is not
            // cut because of rounding.
            width = laidOut->getNumLines() > 0 ? laidOut->getLine(0).fullWidth - 0.5f : 0.0f;
        }
        if (width > area.getWidth())
            laidOut = layOutCut(text, font, area.getWidth());
    }
    if (laidOut->getNumLines() == 0)
        return {};
    return placeLine(laidOut, 0, area, justification);
}

bool isBreakable(juce::juce_wchar c)
{
    return CharacterClasses::isBreakingSpace(c) || c == '-';
}

// A text of no line breaks on up to maximumLines lines, as the framework splits one: a smaller font for
// more lines, each line's share of the width, breaks after a space or a hyphen near there, and what does
// not fit at the end ends the last line in an ellipsis.
std::vector<PlacedLine> splitLines(const juce::String& text, juce::Font font, juce::Rectangle<float> area,
                                   int maximumLines, float lineWidth, juce::Justification justification,
                                   float minimumHorizontalScale)
{
    const auto length = text.length();
    // A short word without a space or hyphen is not broken up. The limit after it keeps the number
    // of lines within the number of characters.
    if (length <= 12 && !text.containsAnyOf(" -\t\r\n"))
        maximumLines = 1;
    maximumLines = juce::jmin(maximumLines, length);

    auto whole = layOut(text, font);
    int numLines = 1;
    while (numLines < maximumLines)
    {
        ++numLines;
        // Each added line lessens the height per line, and the font shrinks to it, though not
        // below 8. The width must then be measured again, since it decides whether the lines
        // suffice. A text 300 wide in an area of 200 by 40 with a font height of 15 stops at two
        // lines unshrunk: 20 is high enough, and 2 exceeds 380 / 200.
        const auto newHeight = area.getHeight() / static_cast<float>(numLines);
        if (newHeight < font.getHeight())
        {
            font.setHeight(juce::jmax(8.0f, newHeight));
            whole = layOut(text, font);
            lineWidth = whole->getNumLines() > 0 ? whole->getLine(0).fullWidth : 0.0f;
        }
        // Enough lines for the text, allowing for words of uneven lengths.
        if (static_cast<float>(numLines) > (lineWidth + 80.0f) / area.getWidth() || newHeight < 8.0f)
            break;
    }
    numLines = juce::jmax(1, numLines);

    std::vector<PlacedLine> placed;
    // The even share of each line, capped at what still fits when squeezed to the minimum: 300
    // over two lines gives 150. The minimum scale must not be 0 here; drawFittedText replaces a 0
    // beforehand.
    auto widthPerLine =
        juce::jmin(area.getWidth() / minimumHorizontalScale, lineWidth / static_cast<float>(numLines));
    const auto lineJustification =
        justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred;
    int start = 0, lineIndex = 0;
    auto lineY = area.getY();
    const auto next = [&whole, length](int i)
    {
        // Moves to the next cluster start, or to the end of the text, so that a break does not
        // fall inside a cluster.
        ++i;
        while (i < length && !whole->isClusterStart(i))
            ++i;
        return i;
    };
    while (lineY < area.getBottom() && start < length)
    {
        const auto lineBottom = lineY + font.getHeight();
        int end = length, nextStart = length;
        // The last permitted line, or one that reaches the area's bottom, takes the whole rest of
        // the text, which fitLine then squeezes or cuts.
        if (lineIndex++ < numLines - 1 && lineBottom < area.getBottom())
        {
            end = start;
            while (end < length && whole->getAdvance({start, next(end)}) <= widthPerLine)
                end = next(end);
            if (end < length)
            {
                // Too long here: on to a place to break it that still fits squeezed, else back a little.
                const auto from = end;
                bool found = false;
                // Goes past the even share in search of a space or hyphen, as long as the line
                // would fit the area at the minimum scale.
                while (end < length &&
                       whole->getAdvance({start, next(end)}) * minimumHorizontalScale < area.getWidth())
                {
                    if (isBreakable(whole->getCharacter(end)))
                    {
                        end = next(end);
                        found = true;
                        break;
                    }
                    end = next(end);
                }
                if (!found)
                {
                    end = from;
                    // Looks back at most six characters. With end at 20 and a hyphen at 17, back
                    // is 3 and end becomes 18, so the hyphen stays on this line. If none is found,
                    // the break stays at from, inside the word.
                    for (int back = 1; back < juce::jmin(7, end - start - 1); ++back)
                        if (isBreakable(whole->getCharacter(end - back)))
                        {
                            end -= back - 1;
                            break;
                        }
                }
            }
            // The spaces around the break belong to neither line.
            auto spaceStart = end, spaceEnd = end;
            // In "ab  cd" broken after the first space, end is 3: spaceStart goes back to 2 and
            // spaceEnd on to 4, so this line is "ab" and the next begins at "c".
            while (spaceStart > start &&
                   juce::CharacterFunctions::isWhitespace(whole->getCharacter(spaceStart - 1)))
                --spaceStart;
            while (spaceEnd < length && juce::CharacterFunctions::isWhitespace(whole->getCharacter(spaceEnd)))
                ++spaceEnd;
            // Keeps at least one cluster, even one wider than the share, so that the start moves
            // on with each line.
            end = juce::jmax(spaceStart, juce::jmin(next(start), length));
            nextStart = juce::jmax(spaceEnd, end);
        }
        else
        {
            widthPerLine = area.getWidth();
        }
        auto line =
            fitLine(text.substring(start, end), font, {area.getX(), lineY, area.getWidth(), font.getHeight()},
                    lineJustification, minimumHorizontalScale);
        if (line.text != nullptr)
            placed.push_back(std::move(line));
        start = nextStart;
        lineY = lineBottom;
    }

    // The block of lines placed in the area by the vertical part of the justification.
    if (!placed.empty())
    {
        // Measured from the placed lines, because each was centred in a box of the font's height
        // and its top may differ from the box's. A block 40 high in an area of 60 moves to 10
        // below the top when centred; with neither flag it goes to the top.
        const auto top = placed.front().baseline - placed.front().text->getAscent();
        const auto bottom =
            placed.back().baseline - placed.back().text->getAscent() + placed.back().text->getLineHeight();
        auto dy = area.getY() - top;
        if (justification.testFlags(juce::Justification::verticallyCentred))
            dy += (area.getHeight() - (bottom - top)) * 0.5f;
        else if (justification.testFlags(juce::Justification::bottom))
            dy += area.getHeight() - (bottom - top);
        for (auto& line : placed)
            line.baseline += dy;
    }
    return placed;
}
} // namespace

std::shared_ptr<const ShapedText> layOut(const juce::String& text, const juce::Font& font, float wrapWidth,
                                         int maxLines)
{
    return cache().get(text, font, wrapWidth, maxLines);
}

std::shared_ptr<const ShapedText> layOutCut(const juce::String& text, const juce::Font& font, float width,
                                            const juce::String& ellipsis)
{
    // A text far longer than can show is laid out only as far as could.
    const auto most = mostCharactersIn(width, font);
    const auto shortened = text.length() > most;
    const auto shown = shortened ? text.substring(0, most) : text;
    auto whole = layOut(shown, font);
    // A shortened text is cut even where the part laid out would fit, since the ellipsis has to
    // show that more follows.
    if (!shortened && whole->getNumLines() > 0 && whole->getLine(0).fullWidth <= width)
        return whole;

    return layOut(cutToWidth(shown, font, width, ellipsis,
                             [&font](const juce::String& cut)
                             {
                                 // Measures the cut together with its ellipsis, in the font it is
                                 // drawn in. The outer layOut then asks for the same text again,
                                 // which the cache can answer.
                                 const auto line = layOut(cut, font);
                                 return line->getNumLines() > 0 ? line->getLine(0).fullWidth : 0.0f;
                             }),
                  font);
}

juce::String cutToWidth(const juce::String& text, const juce::Font& font, float width,
                        const juce::String& ellipsis,
                        const std::function<float(const juce::String&)>& widthOf)
{
    const auto whole = layOut(text, font);
    // First finds the longest part that leaves room for the ellipsis, then measures the joined
    // text and steps back while it is too wide, since joined text may differ in width from its
    // parts. With a width of 100, an ellipsis of 12 and clusters of 10, the room is 88 and eight
    // clusters are kept.
    const auto room = width - widthOf(ellipsis);
    auto keep = 0;
    for (auto i = 1; i <= whole->getLength(); ++i)
        if (whole->isClusterStart(i) && whole->getAdvance({0, i}) <= room)
            keep = i;
    for (; keep > 0; --keep)
    {
        if (!whole->isClusterStart(keep))
            continue;
        // Spaces before the ellipsis go, so "one two" cut after the space reads "one...".
        const auto cut = text.substring(0, keep).trimEnd() + ellipsis;
        if (widthOf(cut) <= width)
            return cut;
    }
    // Not even one cluster fits beside it; the ellipsis is returned even if it is wider than the
    // width itself.
    return ellipsis;
}

float getStringWidth(const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    // Uses the same one-line form as drawText, so the width matches what is drawn there.
    const auto laidOut = layOut(onOneLine(text), font);
    return laidOut->getNumLines() > 0 ? laidOut->getLine(0).fullWidth : 0.0f;
}

void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
              juce::Justification justification, bool useEllipsis)
{
    // Text outside the clip region is left out before any layout, so it neither costs shaping nor
    // pushes other entries from the cache.
    if (text.isEmpty() || area.isEmpty() ||
        !g.getInternalContext().clipRegionIntersects(area.getSmallestIntegerContainer()))
        return;
    const auto font = g.getCurrentFont();
    const auto line = onOneLine(text);
    auto laidOut = layOut(line, font);
    // A text too wide is cut: with an ellipsis, or where the next glyph would pass the end.
    const auto tooWide = laidOut->getNumLines() > 0 && laidOut->getLine(0).fullWidth > area.getWidth() + 1.0f;
    // Up to one unit over still counts as fitting. In an area of 100, a text 100.8 wide is drawn
    // whole; one of 101.5 is cut to 100 with an ellipsis, or to 101 without.
    if (tooWide)
        laidOut = layOutCut(line, font, useEllipsis ? area.getWidth() : area.getWidth() + 1.0f,
                            useEllipsis ? "..." : "");
    if (laidOut->getNumLines() > 0)
        draw(g, placeLine(laidOut, 0, area, justification));
}

void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
              juce::Justification justification, bool useEllipsis)
{
    drawText(g, text, area.toFloat(), justification, useEllipsis);
}

void drawText(juce::Graphics& g, const juce::String& text, int x, int y, int width, int height,
              juce::Justification justification, bool useEllipsis)
{
    drawText(g, text, juce::Rectangle<int>(x, y, width, height), justification, useEllipsis);
}

void drawLines(juce::Graphics& g, const ShapedText& text, juce::Rectangle<float> area,
               juce::Justification justification)
{
    const auto height = text.getHeight();
    auto top = area.getY();
    if (justification.testFlags(juce::Justification::verticallyCentred))
        top += (area.getHeight() - height) * 0.5f;
    else if (justification.testFlags(juce::Justification::bottom))
        top += area.getHeight() - height;
    for (int i = 0; i < text.getNumLines(); ++i)
    {
        const auto lineTop = top + static_cast<float>(i) * text.getLineHeight();
        // Lines below the area are still drawn while the clip reaches them. With lines of 20 from
        // 0, an area down to 100 and a clip down to 300, the line at 280 is drawn and the one at
        // 320 ends the loop.
        if (lineTop > area.getBottom() + text.getLineHeight() && lineTop > g.getClipBounds().getBottom())
            break;
        text.drawLine(g, i, area.getX() + text.getLineLeft(i, area.getWidth(), justification),
                      lineTop + text.getAscent());
    }
}

void drawFittedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> intArea,
                    juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || intArea.isEmpty() || !g.getInternalContext().clipRegionIntersects(intArea))
        return;
    // A scale of 0 asks for the framework's default minimum.
    if (minimumHorizontalScale == 0.0f)
        minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const auto font = g.getCurrentFont();
    const auto area = intArea.toFloat();

    if (hasLineBreaks(text))
    {
        // Broken at its line breaks, and where a line is too wide.
        auto shown = text;
        // In this branch maximumLines only sets how much text is laid out: for 2 lines, a width of
        // 100 and a font height of 20, up to 58 * 10 + 1 = 581 characters.
        if (const auto most = mostCharactersIn(area.getWidth(), font, maximumLines + 8);
            shown.length() > most)
            shown = shown.substring(0, most);
        const auto laidOut = layOut(shown, font, area.getWidth());
        drawLines(g, *laidOut, area, justification);
        return;
    }

    auto trimmed = text.trim();
    if (const auto most = mostCharactersIn(area.getWidth(), font, juce::jmax(1, maximumLines));
        trimmed.length() > most)
        trimmed = trimmed.substring(0, most) + "...";
    const auto laidOut = layOut(trimmed, font);
    if (laidOut->getNumLines() == 0)
        return;
    const auto lineWidth = laidOut->getLine(0).fullWidth;
    if (lineWidth <= 0.0f)
        return;

    // With an area of 100 and a minimum of 0.7, a text 90 wide is drawn as it is, and one of 130
    // is squeezed to about 0.77, since 130 * 0.7 = 91 fits. One of 150 would still need 105, so it
    // is cut or split.
    if (lineWidth * minimumHorizontalScale < area.getWidth())
    {
        if (lineWidth > area.getWidth())
            draw(g, placeLine(layOut(trimmed, squeezed(font, area.getWidth() / lineWidth)), 0, area,
                              justification));
        else
            draw(g, placeLine(laidOut, 0, area, justification));
    }
    else if (maximumLines <= 1)
    {
        draw(g, fitLine(trimmed, font, area, justification, minimumHorizontalScale));
    }
    else
    {
        for (const auto& line :
             splitLines(trimmed, font, area, maximumLines, lineWidth, justification, minimumHorizontalScale))
            draw(g, line);
    }
}
} // namespace UserText
