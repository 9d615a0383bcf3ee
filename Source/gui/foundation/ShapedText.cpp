/*
 * Turns a string and a font into finished lines of positioned glyphs, all inside the constructor,
 * and then answers questions about them and draws them. A Builder that lives only for the
 * constructor copies the text into code points and takes it paragraph by paragraph: directions,
 * faces and scripts come first, then items cut where one of these changes, then shaped glyphs,
 * then lines. Shaping is done once a paragraph; lines only pick out and reorder glyphs already
 * shaped. advanceBefore and clusterStarts link the two halves, since the shaped glyphs fill them
 * and line breaking reads them. Item and the working arrays count from the paragraph's start,
 * while glyph clusters and lines count from the text's start.
 */
#include "gui/foundation/ShapedText.h"

#include "gui/foundation/CharacterClasses.h"
#include "gui/foundation/FallbackTypeface.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <memory>

namespace
{
using CharacterClasses::isLineBreak;

bool isSpace(juce::juce_wchar c) noexcept
{
    return CharacterClasses::isBreakingSpace(c);
}

// The joiner, the two presentation selectors and the enclosing keycap are compared in findFaces to
// decide whether a cluster is drawn as a picture or as text.
constexpr juce::juce_wchar zeroWidthJoiner = 0x200d;
constexpr juce::juce_wchar textSelector = 0xfe0e;
constexpr juce::juce_wchar emojiSelector = 0xfe0f;
constexpr juce::juce_wchar keycap = 0x20e3;

// Owns one HarfBuzz buffer for as long as the Builder lives; shapeItems clears and refills it for
// the items it shapes through HarfBuzz.
struct HbBuffer
{
    hb_buffer_t* buffer = hb_buffer_create();
    ~HbBuffer() { hb_buffer_destroy(buffer); }
};

// A run of one paragraph's characters that one face shapes in one direction and script.
struct Item
{
    // Half open, and counted from the paragraph's first character, not the text's.
    int start = 0, end = 0;
    // The bidirectional embedding level: odd runs right to left, even left to right.
    int level = 0;
    int face = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
};

// A shaped glyph of an item, in the item's visual order.
struct ItemGlyph
{
    // Numbered by FallbackTypeface::shapedGlyph when HarfBuzz shaped it, by the typeface itself
    // when shapeByTypeface did.
    int number = 0;
    int cluster = 0; // the first character of its cluster
    // In pixels at the font's height, with y pointing down. The offsets move the drawn glyph but
    // not the pen.
    float advance = 0.0f, xOffset = 0.0f, yOffset = 0.0f;
};
} // namespace

struct ShapedText::Builder
{
    ShapedText& out;
    const float wrapWidth;
    const int maxLines;

    // Holds a reference for as long as the Builder uses the plain pointer in faces.
    juce::Typeface::Ptr typeface;
    // Null when the font's typeface is of another kind; then findFaces leaves face 0 everywhere
    // and shapeItems goes to shapeByTypeface.
    FallbackTypeface* faces = nullptr;
    bool anyPictureFace = false;

    // This is the result's own character array, so what build() decodes here is what getCharacter
    // later reads.
    std::vector<juce::juce_wchar>& chars;
    // A paragraph's working arrays, indexed from its first character.
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    // For each visual place of a line, the paragraph's character that stands there.
    std::vector<FriBidiStrIndex> map;
    std::vector<int> faceOf;
    std::vector<hb_script_t> scriptOf;
    std::vector<Item> items;
    std::vector<std::vector<ItemGlyph>> itemGlyphs;
    // The item of each character of the paragraph.
    std::vector<int> itemOf;
    HbBuffer buffer;

    Builder(ShapedText& o, float wrap, int most)
        : out(o)
        , wrapWidth(wrap)
        , maxLines(most)
        , chars(o.characters)
    {
        typeface = out.font.getTypefacePtr();
        faces = dynamic_cast<FallbackTypeface*>(typeface.get());
        if (faces != nullptr)
            for (int i = 0; i < faces->getNumFaces(); ++i)
                anyPictureFace = anyPictureFace || (faces->getFace(i).pictures && faces->getFace(i).font);
    }

    // Splits the text at its line breaks and lays out the paragraphs in order until the text or
    // the lines run out. The loop has no condition, so that an empty text still gets one pass and
    // with it one empty line.
    void build()
    {
        const auto& text = out.text;
        chars.reserve(static_cast<size_t>(text.length()));
        for (auto p = text.getCharPointer(); !p.isEmpty();)
            chars.push_back(p.getAndAdvance());
        const auto length = static_cast<int>(chars.size());
        // One entry more than there are characters, so that the text's end is a valid index for
        // both arrays.
        out.advanceBefore.assign(static_cast<size_t>(length) + 1, 0.0f);
        out.clusterStarts.assign(static_cast<size_t>(length) + 1, true);

        for (int start = 0;;)
        {
            auto end = start;
            while (end < length && !isLineBreak(chars[static_cast<size_t>(end)]))
                ++end;
            // A carriage return followed by a line feed is one break. In "a\r\nb" end is 1 and
            // next is 3, so the second paragraph starts at b.
            auto next = end;
            if (next < length)
                next += chars[static_cast<size_t>(next)] == '\r' && next + 1 < length &&
                                chars[static_cast<size_t>(next) + 1] == '\n'
                            ? 2
                            : 1;
            if (!layOutParagraph(start, end, next))
            {
                // Characters from here on are on no line. A missing empty line after a final break
                // does not count as such, because no character is lost with it.
                out.whole = false;
                break;
            }
            if (next >= length)
            {
                // A text that ends in a line break has an empty line after it.
                if (end < length && !full())
                    addEmptyLine(length, length, false);
                break;
            }
            start = next;
        }
        for (const auto& line : out.lines)
            out.width = juce::jmax(out.width, line.width);
    }

    bool full() const { return maxLines > 0 && static_cast<int>(out.lines.size()) >= maxLines; }

    // Adds a line without glyphs and of no width. Its range still covers the line break, so that
    // the ranges of successive lines touch and getLineOf finds the break's index.
    void addEmptyLine(int start, int next, bool rightToLeft)
    {
        Line line;
        line.characters = {start, next};
        line.rightToLeft = rightToLeft;
        out.lines.push_back(std::move(line));
    }

    // Lays out the paragraph [start, end) whose line break ends before next; false when no line was left
    // for it.
    bool layOutParagraph(int start, int end, int next)
    {
        if (full())
            return false;
        const auto n = end - start;
        if (n == 0)
        {
            addEmptyLine(start, next, false);
            return true;
        }
        // Points into chars, which must not grow after build() has filled it.
        const auto* text = chars.data() + start;

        // Directions.
        types.resize(static_cast<size_t>(n));
        brackets.resize(static_cast<size_t>(n));
        levels.assign(static_cast<size_t>(n), 0);
        fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text), n, types.data());
        fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(text), n, types.data(),
                                  brackets.data());
        // A neutral direction asks FriBidi to take the paragraph's direction from its first strong
        // character. The call writes the direction found back into this variable.
        FriBidiParType direction = FRIBIDI_PAR_ON;
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                levels.data()) == 0)
        {
            // FriBidi returns 0 on failure. The levels are then all reset, and the paragraph runs
            // left to right throughout.
            direction = FRIBIDI_PAR_LTR;
            levels.assign(static_cast<size_t>(n), 0);
        }
        const bool rightToLeft = FRIBIDI_IS_RTL(direction);

        // The order matters: findItems compares the levels, faces and scripts found before it, and
        // shapeItems needs the items.
        findFaces(text, n);
        findScripts(text, n);
        findItems(n);
        shapeItems(text, n, start);

        // Where a line may break, and what each cluster adds.
        for (int i = 0; i < n; ++i)
            out.advanceBefore[static_cast<size_t>(start + i) + 1] = 0.0f;
        // For now the slot after a cluster's first character holds that cluster's own width; the
        // running sum below turns the slots into totals. With "a" 10 wide and a two-character
        // ligature 12 wide, the slots 10, 12, 0 become 10, 22, 22, so a ligature's whole width
        // counts at its first character.
        for (const auto& glyphs : itemGlyphs)
            for (const auto& g : glyphs)
                out.advanceBefore[static_cast<size_t>(g.cluster) + 1] += g.advance;
        for (int i = 0; i < n; ++i)
            out.clusterStarts[static_cast<size_t>(start + i)] = false;
        // An item's first character starts a cluster even if shaping left no glyph for it, so a
        // cluster never reaches across two items.
        for (const auto& item : items)
            out.clusterStarts[static_cast<size_t>(start + item.start)] = true;
        for (const auto& glyphs : itemGlyphs)
            for (const auto& g : glyphs)
                out.clusterStarts[static_cast<size_t>(g.cluster)] = true;
        // Starts from the total the previous paragraph ended with and runs on over the line break,
        // whose slots are still 0. The sums therefore rise through the text without a restart.
        for (int i = start; i < next && i < static_cast<int>(chars.size()); ++i)
            out.advanceBefore[static_cast<size_t>(i) + 1] += out.advanceBefore[static_cast<size_t>(i)];
        for (int i = end; i < next; ++i)
            out.clusterStarts[static_cast<size_t>(i)] = true;

        // Lines.
        map.resize(static_cast<size_t>(n));
        auto lineStart = start;
        // Each pass adds one line. breakAfter returns an index beyond lineStart, which is what
        // makes the loop end.
        while (lineStart < end)
        {
            // Lines already added stay, and build() marks the text as not whole.
            if (full())
                return false;
            const auto lineEnd = wrapWidth > 0.0f ? breakAfter(lineStart, end) : end;
            const auto last = lineEnd >= end;
            // Only the paragraph's last line takes in the line break, and only the lines before it
            // are wrapped, which lets their ending spaces hang.
            addLine(start, lineStart, lineEnd, last ? next : lineEnd, direction, rightToLeft, !last);
            lineStart = lineEnd;
        }
        return true;
    }

    juce::juce_wchar at(int index) const { return chars[static_cast<size_t>(index)]; }

    float advance(int from, int to) const
    {
        return out.advanceBefore[static_cast<size_t>(to)] - out.advanceBefore[static_cast<size_t>(from)];
    }

    // Moves at least one character on, and no further than end as long as index lies before it.
    int nextClusterStart(int index, int end) const
    {
        ++index;
        while (index < end && !out.clusterStarts[static_cast<size_t>(index)])
            ++index;
        return index;
    }

    // Where the line from lineStart ends: after the last space that lets what comes before it fit, or, in a
    // word longer than a line, after the last cluster that fits (at least one); spaces after the break stay
    // on the line, taking no room.
    int breakAfter(int lineStart, int end) const
    {
        // With characters 10 wide and a wrap width of 45, "aa bb cc" sets lastBreak to 3 after the
        // first space; the second b would reach 50, so the line ends at 3. In "aaaaaa" there is no
        // space to go back to, and the line ends at 4, before the letter that would reach 50.
        int lastBreak = -1;
        for (auto i = lineStart; i < end;)
        {
            const auto next = nextClusterStart(i, end);
            const auto space = isSpace(at(i));
            // Spaces are exempt, so they never push a line over its width. The first cluster is
            // exempt too: a line narrower than one cluster still gets that cluster, and the text
            // moves on.
            if (!space && i > lineStart && advance(lineStart, next) > wrapWidth)
                return lastBreak > lineStart ? lastBreak : i;
            if (space)
            {
                // Spaces in a row break after the last of them.
                auto after = next;
                while (after < end && isSpace(at(after)))
                    after = nextClusterStart(after, end);
                lastBreak = after;
                i = after;
                continue;
            }
            i = next;
        }
        return end;
    }

    // Gathers a base character and whatever belongs to it, chooses one face for the whole group
    // and writes it to all its characters. A change of face inside the group would cut it into two
    // items, and neither could be shaped as one glyph. A second pass then settles the spaces.
    void findFaces(const juce::juce_wchar* text, int n)
    {
        faceOf.assign(static_cast<size_t>(n), 0);
        if (faces == nullptr)
            return;
        // The visible marks of the group, which faceForCluster gets along with the base character.
        std::vector<juce::juce_wchar> marks;
        for (int i = 0; i < n;)
        {
            const auto first = i;
            const auto c = text[i++];
            marks.clear();
            const auto pictureFace = anyPictureFace ? faces->pictureFaceFor(c) : -1;
            // Characters shown as pictures by default start as emoji. Others, such as a digit,
            // start as text even if a picture face has them, and become emoji only through a
            // selector, a keycap or a skin tone below.
            auto emoji = pictureFace >= 0 && (CharacterClasses::isEmojiPresentation(c) ||
                                              CharacterClasses::isRegionalIndicator(c));
            // Counts the regional letters taken, so that a third one starts a new group: four in a
            // row make two flags.
            auto flags = CharacterClasses::isRegionalIndicator(c) ? 1 : 0;
            while (i < n)
            {
                const auto d = text[i];
                if (CharacterClasses::continuesCluster(d))
                {
                    // Selectors are applied as they come, so the last one in the group decides.
                    if (pictureFace >= 0 && (d == emojiSelector || d == keycap))
                        emoji = true;
                    else if (d == textSelector)
                        emoji = false;
                    if (!CharacterClasses::isInvisible(d))
                        marks.push_back(d);
                    ++i;
                    continue;
                }
                if (CharacterClasses::isEmojiModifier(d) && CharacterClasses::isPictographic(c))
                {
                    // Without a picture face the skin tone stays a visible character, so the text
                    // face is asked for it as a mark.
                    emoji = emoji || pictureFace >= 0;
                    if (!emoji)
                        marks.push_back(d);
                    ++i;
                    continue;
                }
                // A joiner binds pictographs into one emoji, and two regional letters make a flag.
                if (emoji && text[i - 1] == zeroWidthJoiner && CharacterClasses::isPictographic(d))
                {
                    ++i;
                    continue;
                }
                if (emoji && flags == 1 && CharacterClasses::isRegionalIndicator(d))
                {
                    ++flags;
                    ++i;
                    continue;
                }
                break;
            }
            // emoji becomes true only where pictureFace is not negative, so -1 is never stored as
            // a face.
            const auto face =
                emoji ? pictureFace : faces->faceForCluster(c, marks.data(), static_cast<int>(marks.size()));
            std::fill(faceOf.begin() + first, faceOf.begin() + i, face);
        }

        // Spaces between words of one fallback face are that face's, as long as it has them: the words and
        // the spaces between them are shaped as one run, not a run a word.
        for (int i = 1; i < n;)
        {
            if (!CharacterClasses::isBreakingSpace(text[i]))
            {
                ++i;
                continue;
            }
            auto end = i;
            while (end < n && CharacterClasses::isBreakingSpace(text[end]))
                ++end;
            // i starts at 1 and only grows, so there is a character before the spaces. Spaces at
            // the paragraph's start or end keep the face they have.
            const auto before = faceOf[static_cast<size_t>(i) - 1];
            const auto& face = faces->getFace(before);
            if (end < n && faceOf[static_cast<size_t>(end)] == before && !face.pictures && face.takes)
            {
                // All the spaces change face or none does. With words in face 2 around a space in
                // face 0, the faces 2 2 0 2 2 become 2 2 2 2 2, and one item takes the place of
                // three, if level and script agree as well.
                auto all = true;
                for (auto k = i; k < end && all; ++k)
                    all = face.takes(text[k]);
                if (all)
                    std::fill(faceOf.begin() + i, faceOf.begin() + end, before);
            }
            i = end;
        }
    }

    // Gives characters without a script of their own that of a neighbour, so that a comma or a
    // digit does not cut a run in two. In a Hebrew word in brackets, the opening bracket takes
    // Hebrew from the letter after it and the closing one from the letter before.
    void findScripts(const juce::juce_wchar* text, int n)
    {
        auto* functions = hb_unicode_funcs_get_default();
        scriptOf.resize(static_cast<size_t>(n));
        const auto isReal = [](hb_script_t s)
        { return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN; };
        // Punctuation, digits and marks take the script before them; those at the start the first after.
        auto current = HB_SCRIPT_INVALID;
        int firstReal = -1;
        for (int i = 0; i < n; ++i)
        {
            const auto s = hb_unicode_script(functions, static_cast<hb_codepoint_t>(text[i]));
            if (isReal(s))
            {
                current = s;
                if (firstReal < 0)
                    firstReal = i;
            }
            scriptOf[static_cast<size_t>(i)] = current;
        }
        // Characters before the first real script still hold the invalid starting value and are
        // overwritten here. If the paragraph has no real script at all, as in "123", all of it
        // becomes common.
        const auto lead = firstReal < 0 ? HB_SCRIPT_COMMON : scriptOf[static_cast<size_t>(firstReal)];
        for (int i = 0; i < (firstReal < 0 ? n : firstReal); ++i)
            scriptOf[static_cast<size_t>(i)] = lead;
    }

    // Cuts the paragraph wherever level, face or script changes. The items follow each other in
    // logical order without gaps, and itemOf leads back from a character to its item.
    void findItems(int n)
    {
        items.clear();
        itemOf.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            const auto level = static_cast<int>(levels[static_cast<size_t>(i)]);
            const auto face = faceOf[static_cast<size_t>(i)];
            const auto script = scriptOf[static_cast<size_t>(i)];
            if (items.empty() || items.back().level != level || items.back().face != face ||
                items.back().script != script)
                items.push_back({i, i, level, face, script});
            items.back().end = i + 1;
            itemOf[static_cast<size_t>(i)] = static_cast<int>(items.size()) - 1;
        }
    }

    // Fills itemGlyphs with one list for each item, in visual order from left to right, so that
    // clusters fall in a right-to-left item. addRun's searches depend on that order.
    void shapeItems(const juce::juce_wchar* text, int n, int start)
    {
        itemGlyphs.assign(items.size(), {});
        const auto height = out.font.getHeight();
        const auto xScale = height * out.font.getHorizontalScale();
        for (size_t k = 0; k < items.size(); ++k)
        {
            const auto& item = items[k];
            auto& glyphs = itemGlyphs[k];
            const auto rightToLeft = (item.level & 1) != 0;
            FontFace* font = nullptr;
            float faceScale = 1.0f;
            int faceIndex = 0;
            if (faces != nullptr)
            {
                faceIndex = item.face;
                const auto& face = faces->getFace(faceIndex);
                font = face.font.get();
                faceScale = face.scale;
            }
            hb_font_t* shaper = font != nullptr ? font->getShaper() : nullptr;
            // Without a HarfBuzz font for the face, the item is laid out by the typeface as a
            // whole.
            if (shaper == nullptr)
            {
                shapeByTypeface(text, item, start, rightToLeft, glyphs, xScale);
                continue;
            }

            auto* b = buffer.buffer;
            // Clearing also drops the direction, script and language of the previous item, so they
            // are set again before shaping.
            hb_buffer_clear_contents(b);
            // HarfBuzz gets the whole paragraph but shapes only the item's part. The characters
            // around it serve as context, so letters at an item's edge can still take their joined
            // forms. Clusters come back counted from the paragraph's start.
            hb_buffer_add_utf32(b, reinterpret_cast<const uint32_t*>(text), n,
                                static_cast<unsigned int>(item.start), item.end - item.start);
            hb_buffer_set_direction(b, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(b, item.script);
            hb_buffer_set_language(b, hb_language_get_default());
            // Joiners and selectors have done their work once shaping is over, and leave no glyph
            // behind.
            auto flags = HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES;
            if (item.start == 0)
                flags = static_cast<hb_buffer_flags_t>(flags | HB_BUFFER_FLAG_BOT);
            if (item.end == n)
                flags = static_cast<hb_buffer_flags_t>(flags | HB_BUFFER_FLAG_EOT);
            hb_buffer_set_flags(b, flags);
            hb_shape(shaper, b, nullptr, 0);

            unsigned int count = 0;
            const auto* infos = hb_buffer_get_glyph_infos(b, &count);
            const auto* positions = hb_buffer_get_glyph_positions(b, &count);
            // Turns font units into pixels. At 1000 units per line, a face scale of 1 and a height
            // of 20, an advance of 500 becomes 10 pixels; a horizontal scale of 0.5 makes it 5 and
            // leaves y alone.
            const auto toLine = faceScale / font->getUnitsPerLine();
            const auto fx = toLine * xScale, fy = toLine * height;
            glyphs.reserve(count);
            for (unsigned int i = 0; i < count; ++i)
            {
                ItemGlyph g;
                // After shaping, codepoint holds a glyph index that means something only within
                // its face, so the face's index goes into the number too.
                g.number = FallbackTypeface::shapedGlyph(faceIndex, static_cast<int>(infos[i].codepoint));
                g.cluster = start + static_cast<int>(infos[i].cluster);
                g.advance = static_cast<float>(positions[i].x_advance) * fx;
                g.xOffset = static_cast<float>(positions[i].x_offset) * fx;
                // HarfBuzz counts y upwards, a line downwards.
                g.yOffset = -static_cast<float>(positions[i].y_offset) * fy;
                glyphs.push_back(g);
            }
        }
    }

    // A run laid out by the typeface itself, one glyph a character; a right-to-left run reversed.
    void shapeByTypeface(const juce::juce_wchar* text, const Item& item, int start, bool rightToLeft,
                         std::vector<ItemGlyph>& glyphs, float xScale) const
    {
        std::u32string run;
        for (auto i = item.start; i < item.end; ++i)
            run.push_back(static_cast<char32_t>(text[i]));
        const juce::String runText(
            juce::CharPointer_UTF32(reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(run.c_str())));
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        typeface->getGlyphPositions(runText, numbers, offsets);
        // The offsets have one entry more than the glyphs, the end of the last one. The item's
        // length is a limit as well, so that no cluster points past the item.
        const auto count = juce::jmin(numbers.size(), offsets.size() - 1, item.end - item.start);
        for (int i = 0; i < count; ++i)
        {
            ItemGlyph g;
            g.number = numbers.getUnchecked(i);
            g.cluster = start + item.start + i;
            // The typeface gives its offsets for a font of height 1.
            g.advance = (offsets.getUnchecked(i + 1) - offsets.getUnchecked(i)) * xScale;
            glyphs.push_back(g);
        }
        // Brings the glyphs into the visual order that HarfBuzz gives, with falling clusters, as
        // addRun expects.
        if (rightToLeft)
            std::reverse(glyphs.begin(), glyphs.end());
    }

    // Puts the characters [from, to) of the paragraph starting at paragraphStart on a line, in visual order.
    // Spaces ending a line that breaks take no room.
    void addLine(int paragraphStart, int from, int to, int next, FriBidiParType direction, bool rightToLeft,
                 bool wrapped)
    {
        Line line;
        line.characters = {from, next};
        line.rightToLeft = rightToLeft;
        // FriBidi's arrays and the map count from the paragraph's start, while from and to count
        // from the text's.
        const auto off = from - paragraphStart;
        const auto len = to - from;
        // The first of the spaces that take no room. On an unwrapped line it stays at the line's
        // end, so nothing hangs.
        auto hangingFrom = to;
        if (wrapped)
            while (hangingFrom > from && isSpace(at(hangingFrom - 1)))
                --hangingFrom;

        for (int i = 0; i < len; ++i)
            map[static_cast<size_t>(off + i)] = off + i;
        // Reorders the map for this line alone, and also sets the levels of white space at the
        // line's end to the paragraph's level. A character's level can therefore differ from its
        // item's from here on. On failure the map is refilled, and the characters stay in logical
        // order.
        if (fribidi_reorder_line(0, types.data(), len, off, direction, levels.data(), nullptr, map.data()) ==
            0)
            for (int i = 0; i < len; ++i)
                map[static_cast<size_t>(off + i)] = off + i;

        // Visual runs: characters of one item and level next to each other.
        float x = 0.0f;
        // Two Latin letters followed by three Hebrew ones give the map 0 1 4 3 2. The first run
        // steps up through 0 and 1, the second down from 4 to 2, and they reach addRun as the
        // ranges 0 to 2 and 2 to 5.
        for (int v = off; v < off + len;)
        {
            const auto first = map[static_cast<size_t>(v)];
            const auto item = itemOf[static_cast<size_t>(first)];
            const auto level = levels[static_cast<size_t>(first)];
            const auto step = (level & 1) != 0 ? -1 : 1;
            auto w = v + 1;
            while (w < off + len && map[static_cast<size_t>(w)] == map[static_cast<size_t>(w - 1)] + step &&
                   itemOf[static_cast<size_t>(map[static_cast<size_t>(w)])] == item &&
                   levels[static_cast<size_t>(map[static_cast<size_t>(w)])] == level)
                ++w;
            const auto low = juce::jmin(first, map[static_cast<size_t>(w - 1)]) + paragraphStart;
            const auto high = juce::jmax(first, map[static_cast<size_t>(w - 1)]) + paragraphStart + 1;
            x = addRun(line, item, low, high, (level & 1) != 0, hangingFrom, x);
            v = w;
        }
        // Hanging spaces added nothing to x, so on a wrapped line both widths are the same.
        line.fullWidth = x;
        line.width = x;
        if (!wrapped)
        {
            // Spaces typed at the end of a paragraph are content: they count only to the full width.
            float trailing = 0.0f;
            // With characters 10 wide, a last line of "ab" and two spaces has a full width of 40
            // and a width of 20.
            for (auto i = to; i > from && isSpace(at(i - 1)); --i)
                trailing += advance(i - 1, i);
            line.width = juce::jmax(0.0f, x - trailing);
        }
        out.lines.push_back(std::move(line));
    }

    // The glyphs of an item's characters [low, high), in the direction of the line's level, from x on.
    float addRun(Line& line, int item, int low, int high, bool rightToLeft, int hangingFrom, float x)
    {
        const auto& glyphs = itemGlyphs[static_cast<size_t>(item)];
        const auto itemRightToLeft = (items[static_cast<size_t>(item)].level & 1) != 0;
        // An item's clusters rise along its glyphs, or fall in a right-to-left one.
        const auto before = [itemRightToLeft](const ItemGlyph& g, int cluster)
        { return itemRightToLeft ? g.cluster >= cluster : g.cluster < cluster; };
        // Both searches are binary and rely on the order of the clusters. In a right-to-left item
        // with clusters 4 3 2, the range 3 to 5 starts at the glyph of 4 and stops before that of
        // 2.
        const auto first =
            std::lower_bound(glyphs.begin(), glyphs.end(), itemRightToLeft ? high : low, before);
        const auto last = std::lower_bound(first, glyphs.end(), itemRightToLeft ? low : high, before);
        std::vector<const ItemGlyph*> run;
        run.reserve(static_cast<size_t>(last - first));
        for (auto g = first; g != last; ++g)
            run.push_back(&*g);
        // The two differ where addLine's reordering gave white space at the line's end the
        // paragraph's level; those glyphs are then turned to run the line's way.
        if (rightToLeft != itemRightToLeft)
            std::reverse(run.begin(), run.end());

        const auto end = juce::jmax(high, low);
        for (size_t i = 0; i < run.size();)
        {
            const auto clusterStart = run[i]->cluster;
            auto clusterEnd = nextClusterStart(clusterStart, end);
            Cluster cluster;
            cluster.characters = {clusterStart, clusterEnd};
            cluster.rightToLeft = rightToLeft;
            cluster.whitespace = isSpace(at(clusterStart));
            cluster.x = x;
            const auto hangs = clusterStart >= hangingFrom;
            const auto index = static_cast<int>(line.clusters.size());
            // Glyphs of one cluster stand next to each other, so a letter and its marks end up in
            // a single Cluster. Hanging ones are still added, with no advance.
            for (; i < run.size() && run[i]->cluster == clusterStart; ++i)
            {
                Glyph glyph;
                glyph.number = run[i]->number;
                glyph.x = x + run[i]->xOffset;
                glyph.y = run[i]->yOffset;
                glyph.advance = hangs ? 0.0f : run[i]->advance;
                // The cluster's place in line.clusters, which addLineGlyphs uses to look it up.
                glyph.cluster = index;
                x += glyph.advance;
                line.glyphs.push_back(glyph);
            }
            cluster.width = x - cluster.x;
            line.clusters.push_back(cluster);
        }
        return x;
    }
};

ShapedText::ShapedText(const juce::String& textToLayOut, const juce::Font& fontToUse, float wrapWidth,
                       int maxLines)
    : text(textToLayOut)
    , font(fontToUse)
{
    Builder builder(*this, wrapWidth, maxLines);
    builder.build();
}

// The range is clamped to the text, so 2 to 99 in a text of five characters measures 2 to 5. An
// object made by the default constructor has no entries and gives 0.
float ShapedText::getAdvance(juce::Range<int> range) const
{
    if (advanceBefore.empty())
        return 0.0f;
    const auto last = static_cast<int>(advanceBefore.size()) - 1;
    const auto from = juce::jlimit(0, last, range.getStart());
    const auto to = juce::jlimit(from, last, range.getEnd());
    return advanceBefore[static_cast<size_t>(to)] - advanceBefore[static_cast<size_t>(from)];
}

bool ShapedText::isClusterStart(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(clusterStarts.size())) &&
           clusterStarts[static_cast<size_t>(index)];
}

// Each glyph is added with its cluster's first character, so the glyphs of a letter and its marks
// all carry the same one. The line index must be valid, as getLine does not check it.
void ShapedText::addLineGlyphs(juce::GlyphArrangement& glyphs, int lineIndex, float x, float baselineY) const
{
    const auto& line = getLine(lineIndex);
    for (const auto& glyph : line.glyphs)
    {
        const auto& cluster = line.clusters[static_cast<size_t>(glyph.cluster)];
        const auto character = getCharacter(cluster.characters.getStart());
        glyphs.addGlyph(juce::PositionedGlyph(font, character, glyph.number, x + glyph.x, baselineY + glyph.y,
                                              glyph.advance, cluster.whitespace));
    }
}

// Goes through the glyphs in the same order as addLineGlyphs; drawPictures pairs the two lists by
// position.
juce::Array<int> ShapedText::getLineGlyphNumbers(int lineIndex) const
{
    juce::Array<int> numbers;
    for (const auto& glyph : getLine(lineIndex).glyphs)
        numbers.add(glyph.number);
    return numbers;
}

void ShapedText::drawLine(juce::Graphics& g, int lineIndex, float x, float baselineY) const
{
    juce::GlyphArrangement glyphs;
    addLineGlyphs(glyphs, lineIndex, x, baselineY);
    glyphs.draw(g);
    drawPictures(g, font, glyphs, getLineGlyphNumbers(lineIndex));
}

void ShapedText::drawPictures(juce::Graphics& g, const juce::Font& font, const juce::GlyphArrangement& glyphs,
                              const juce::Array<int>& glyphNumbers)
{
    auto* faces = dynamic_cast<FallbackTypeface*>(font.getTypefacePtr().get());
    if (faces == nullptr)
        return;
    const auto height = font.getHeight();
    // Asks for the picture in physical pixels, so that it stays sharp on a scaled display: a
    // height of 20 at a scale of 2 asks for 40.
    const auto pixelsPerLine = height * g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto count = juce::jmin(glyphs.getNumGlyphs(), glyphNumbers.size());
    for (int i = 0; i < count; ++i)
    {
        const auto number = glyphNumbers.getUnchecked(i);
        if (!faces->isPicture(number))
            continue;
        const auto picture = faces->getPicture(number, pixelsPerLine);
        if (!picture.image.isValid())
            continue;
        const auto& glyph = *(glyphs.begin() + i);
        // The picture's area is given in line heights around the glyph's origin. At height 20, an
        // area one high that starts 0.8 above the baseline begins 16 pixels above it and is 20
        // high.
        const auto area = picture.area.transformedBy(
            juce::AffineTransform::scale(height * font.getHorizontalScale(), height)
                .translated(glyph.getLeft(), glyph.getBaselineY()));
        // The image may have another size than asked for, so it is scaled from its own pixels to
        // the area.
        const auto w = static_cast<float>(picture.image.getWidth());
        const auto h = static_cast<float>(picture.image.getHeight());
        g.drawImageTransformed(picture.image,
                               juce::AffineTransform::scale(area.getWidth() / w, area.getHeight() / h)
                                   .translated(area.getX(), area.getY()));
    }
}

float ShapedText::getLineLeft(int lineIndex, float areaWidth, juce::Justification justification) const
{
    const auto& line = getLine(lineIndex);
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        return (areaWidth - line.width) * 0.5f;
    if (justification.testFlags(juce::Justification::right))
        return areaWidth - line.width;
    return 0.0f;
}

// Finds the first line whose range ends after the index, relying on the lines being in text order.
// In "ab\ncd" the ranges are 0 to 3 and 3 to 5, so the break at 2 belongs to the first line and 3
// to the second. The text's end falls through to the last line, and without lines the result is
// -1.
int ShapedText::getLineOf(int index) const
{
    if (lines.empty())
        return -1;
    for (int i = 0; i < getNumLines(); ++i)
    {
        if (index < getLine(i).characters.getEnd())
            return i;
    }
    return getNumLines() - 1;
}
