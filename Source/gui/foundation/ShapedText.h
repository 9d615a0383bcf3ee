#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    A text laid out as its readers write it. It is split into paragraphs at its line breaks; the Unicode
    bidirectional algorithm (FriBidi) orders each paragraph's characters, so that a right-to-left run
    (Hebrew, Arabic) reads from the right and a paragraph that starts in such a script runs from the right
    as a whole; HarfBuzz shapes each run of one face, so that joined scripts join, vowel signs stand where
    their script puts them, and a ligature or an emoji sequence (skin tones, joined people, flags) is the one
    glyph its face has for it. Each character's face is the typeface's (FallbackTypeface): the first that has
    it, and for an emoji the face of colour pictures when there is one. Lines are broken at spaces, a word
    longer than a line after the last cluster that fits, and each line is put in visual order on its own.

    Positions are in pixels of the font: x from the left end of a line laid flush left, y from the top of
    the first line; line n's top is n line heights (the font's height) down and its baseline an ascent below
    that. Character indices are the string's.

    A font whose typeface is not a FallbackTypeface is laid out by its typeface one glyph a character, its
    right-to-left runs still ordered from the right.
*/
class ShapedText
{
public:
    // A glyph as drawn: the typeface's glyph number, its origin from the line's left end and baseline (y
    // down), how far it moves the pen, and the cluster it belongs to.
    struct Glyph
    {
        int number = 0;
        float x = 0.0f, y = 0.0f, advance = 0.0f;
        int cluster = 0;
    };

    // Characters drawn together: a letter with its marks, a ligature, an emoji sequence.
    struct Cluster
    {
        juce::Range<int> characters;
        float x = 0.0f, width = 0.0f;
        bool rightToLeft = false;
        bool whitespace = false;
    };

    struct Line
    {
        // Its characters, with the spaces that end it and the line break after it.
        juce::Range<int> characters;
        // Its width without, and with, the spaces that end it.
        float width = 0.0f, fullWidth = 0.0f;
        // The direction of its paragraph.
        bool rightToLeft = false;
        // Left to right.
        std::vector<Cluster> clusters;
        std::vector<Glyph> glyphs;
    };

    ShapedText() = default;
    // The text in the font on lines no wider than wrapWidth (none: 0, a line a paragraph), at most maxLines
    // of them (none: 0).
    ShapedText(const juce::String& text, const juce::Font& font, float wrapWidth = 0.0f, int maxLines = 0);

    const juce::String& getText() const noexcept { return text; }
    // The text's characters one by one (a string's index is a walk through it); 0 past its ends.
    int getLength() const noexcept { return static_cast<int>(characters.size()); }
    juce::juce_wchar getCharacter(int index) const noexcept
    {
        return juce::isPositiveAndBelow(index, getLength()) ? characters[static_cast<size_t>(index)] : 0;
    }
    const juce::Font& getFont() const noexcept { return font; }
    int getNumLines() const noexcept { return static_cast<int>(lines.size()); }
    const Line& getLine(int index) const { return lines[static_cast<size_t>(index)]; }
    float getLineHeight() const { return font.getHeight(); }
    float getAscent() const { return font.getAscent(); }
    // The widest line without its ending spaces, and the lines' height.
    float getWidth() const noexcept { return width; }
    float getHeight() const { return static_cast<float>(lines.size()) * getLineHeight(); }
    // Whether every character is on a line (maxLines may leave some off).
    bool isWhole() const noexcept { return whole; }

    // The width of a range of characters of one paragraph as shaped there, in logical order; the range's ends
    // should be cluster boundaries.
    float getAdvance(juce::Range<int> range) const;
    // Whether a character starts a cluster (the text's end does too).
    bool isClusterStart(int index) const;

    // The glyphs of a line for the framework to draw (pictures draw nothing there), placed with its left end
    // at x and its baseline at y.
    void addLineGlyphs(juce::GlyphArrangement& glyphs, int lineIndex, float x, float baselineY) const;
    // The glyph numbers of a line, as addLineGlyphs adds them.
    juce::Array<int> getLineGlyphNumbers(int lineIndex) const;
    // Draws a line's glyphs, its emoji pictures among them, in the graphics' colour.
    void drawLine(juce::Graphics& g, int lineIndex, float x, float baselineY) const;
    // Draws the emoji pictures among glyphs of the font, whose glyph numbers are given in their order (the
    // framework draws nothing for them).
    static void drawPictures(juce::Graphics& g, const juce::Font& font, const juce::GlyphArrangement& glyphs,
                             const juce::Array<int>& glyphNumbers);
    // Where a line starts within a width by the horizontal part of a justification.
    float getLineLeft(int lineIndex, float areaWidth, juce::Justification justification) const;

    // Editing, with every line flush left. The line that shows a character index: a line break's index is the
    // end of its line, the text's length the end of the last line.
    int getLineOf(int index) const;
    // The caret before a character index: from the line's top, a line high.
    juce::Rectangle<float> getCaretBounds(int index) const;
    // The character index nearest a point.
    int getIndexAt(juce::Point<float> position) const;
    // The caret index one place to the right or the left of an index, as the characters are seen; at a line's
    // end, the next or previous line in the paragraph's direction.
    int getIndexBeside(int index, bool rightwards) const;
    // The first index of the line of an index, and the index before its line break.
    int getLineStart(int index) const;
    int getLineEnd(int index) const;
    // Where the characters of a range are drawn, one rectangle a cluster or part of one, joined where they
    // touch.
    juce::RectangleList<float> getSelectionArea(juce::Range<int> range) const;

private:
    struct Builder;

    float getCaretX(const Line& line, int index) const;
    // Caret stops of a line: their x and index, left to right.
    std::vector<std::pair<float, int>> getCaretStops(const Line& line) const;

    juce::String text;
    std::vector<juce::juce_wchar> characters;
    juce::Font font;
    std::vector<Line> lines;
    // The advance of the characters before each index of the text, as shaped in their paragraph.
    std::vector<float> advanceBefore;
    std::vector<bool> clusterStarts;
    float width = 0.0f;
    bool whole = true;
};
