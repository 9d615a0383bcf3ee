#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

struct hb_font_t;

/**
    One face of a font file as text is shaped and drawn from it: HarfBuzz's font for shaping runs of text,
    and the face's glyphs by their numbers in the file, which is what shaping gives out (a letter's joined
    form, a ligature, an emoji sequence's one picture). Outlines are read as the framework reads its own
   faces' (no hinting, curves kept) in its units: the face's line height, ascender less descender, is 1, and y
   goes down. A face of colour pictures (emoji) gives pictures instead of outlines.

    The file is read when the face is first asked for anything; each glyph is read once and kept by its
    number. Everything here may be called from any thread.
*/
class FontFace
{
public:
    // A face of font data that outlives it (compiled into the program).
    static std::shared_ptr<FontFace> fromMemory(const void* data, size_t size);
    // A face of a font file, read on first use.
    static std::shared_ptr<FontFace> fromFile(const juce::File& file);
    ~FontFace();

    // The font HarfBuzz shapes with, at one unit per unit of the font's design; null when the data or file
    // cannot be read.
    hb_font_t* getShaper();
    // How many of the font's design units make its line height.
    float getUnitsPerLine();
    // The face's ascent, in line heights.
    float getAscent();

    // The glyph that draws a character on its own; 0 (the missing glyph) when the face lacks it.
    int glyphOf(juce::juce_wchar character);
    // A glyph's outline; false when it has none or cannot be read.
    bool getOutline(int glyph, juce::Path& path);
    // How far a glyph moves the pen, in line heights.
    float getAdvance(int glyph);
    // The kerning between two glyphs of the face's kerning table, in line heights; whether it has one.
    float getKerning(int first, int second);
    bool hasKerning();

    // Whether the face's glyphs are colour pictures rather than outlines.
    bool hasPictures();

    // A glyph's picture at a size: the image, and where it stands from the glyph's origin on the baseline,
    // in line heights.
    struct Picture
    {
        juce::Image image;
        juce::Rectangle<float> area;
    };
    // The picture resampled for a line height of that many pixels (pictures of a few sizes are kept); an
    // invalid image when the glyph has none.
    Picture getPicture(int glyph, float pixelsPerLine);

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE(FontFace)
};
