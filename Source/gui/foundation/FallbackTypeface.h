#pragma once

#include "gui/foundation/FontFace.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/**
    One typeface drawn from several: each character is drawn by the first face that takes it, and by the
    last face when none does (that face then shows its missing-glyph box). A face's outlines can be scaled
    about the baseline and slanted, so that a face of other proportions stands as high and leans as far as
    the first one. Ascent, descent and point size are the first face's.

    Text is laid out by clusters: a character with the combining marks after it is drawn from one face, the
    character's own when it has the marks too, else the first that has them all, and each mark that sits on
    its character takes no room and is centred over it. Format characters (joiners, non-joiners, direction
    marks) and variation selectors take no room and draw nothing. The face of each character is found once
    and kept.

    That is how the framework's own text drawing sees it, one glyph a character, left to right. Text shaped
    as its script wants (ShapedText) is drawn from the same faces by the glyph numbers of their font files,
    which this typeface gives out as glyph numbers of its own (shapedGlyph), and from a face of colour
    pictures (emoji), which only shaped text uses.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    struct Face
    {
        juce::Typeface::Ptr typeface;
        // Whether this face draws the character; a face should take only characters it has.
        std::function<bool(juce::juce_wchar)> takes;
        float scale = 1.0f;
        // Horizontal lean per unit of height above the baseline.
        float slant = 0.0f;
        // The face's font file, for shaped text; without it the face is not used there.
        std::shared_ptr<FontFace> font = {};
        // A face of colour pictures: only shaped text draws from it, and only emoji.
        bool pictures = false;
    };

    FallbackTypeface(const juce::String& typefaceName, const juce::String& typefaceStyle,
                     std::vector<Face> faces);
    ~FallbackTypeface() override;

    // The index of the face that draws the character on its own.
    int faceFor(juce::juce_wchar character) const;
    // The index of the face that draws a character with the combining marks that follow it.
    int faceForCluster(juce::juce_wchar character, const juce::juce_wchar* marks, int numMarks) const;
    // The face that drew a glyph number this typeface gave out.
    static int faceOfGlyph(int glyph) noexcept { return glyph / glyphsPerFace; }

    int getNumFaces() const noexcept { return static_cast<int>(faces.size()); }
    const Face& getFace(int index) const { return faces[static_cast<size_t>(index)]; }
    // The face of colour pictures that has the character, or -1.
    int pictureFaceFor(juce::juce_wchar character) const;

    // The glyph number of this typeface for a glyph of a face's font file.
    static int shapedGlyph(int faceIndex, int fileGlyph) noexcept
    {
        return faceIndex * glyphsPerFace + firstShapedGlyph + fileGlyph;
    }
    // A glyph number that draws nothing.
    int getInvisibleGlyph() const noexcept { return invisibleGlyph(); }
    // Whether a glyph number is a colour picture; its picture at a size.
    bool isPicture(int glyph) const noexcept;
    FontFace::Picture getPicture(int glyph, float pixelsPerLine) const;

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyph, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyph, const juce::AffineTransform& transform,
                                          float fontHeight) override;

private:
    // Every face's glyph numbers are character codes, below 0x110000, and after them the glyph numbers of its
    // font file (below 0x10000).
    static constexpr int glyphsPerFace = 0x200000;
    static constexpr int firstShapedGlyph = 0x110000;
    static constexpr int pageSize = 256;
    static constexpr int numPages = 0x110000 / pageSize;

    // The glyphs and their places; marks centred over their letters only when placeMarks.
    void layOut(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets,
                bool placeMarks);
    juce::AffineTransform outlineTransform(const Face& face) const;
    int findFaceFor(juce::juce_wchar character) const;
    bool faceTakes(int faceIndex, juce::juce_wchar character) const;
    // The glyph number that draws nothing.
    int invisibleGlyph() const noexcept { return static_cast<int>(faces.size()) * glyphsPerFace; }
    // Where the outline of a face's glyph is centred horizontally, as drawn, in units of the font height.
    float centreOfGlyph(int faceIndex, int faceGlyph) const;

    std::vector<Face> faces;

    // The face of each character, by pages of characters made as they are first needed; -1 where not known.
    mutable std::array<std::atomic<std::atomic<std::int8_t>*>, numPages> facePages{};
    mutable std::mutex pagesMade;

    JUCE_DECLARE_NON_COPYABLE(FallbackTypeface)
};
