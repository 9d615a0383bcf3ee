#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/**
    One typeface drawn from several: each character is drawn by the first face that takes it, and by the
    last face when none does (that face then shows its missing-glyph box). A face's outlines can be scaled
    about the baseline and slanted, so that a face of other proportions stands as high and leans as far as
    the first one. Ascent, descent and point size are the first face's.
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
    };

    FallbackTypeface(const juce::String& typefaceName, const juce::String& typefaceStyle,
                     std::vector<Face> faces);
    ~FallbackTypeface() override;

    // The index of the face that draws the character.
    int faceFor(juce::juce_wchar character) const;
    // The face that drew a glyph number this typeface gave out.
    static int faceOfGlyph(int glyph) noexcept { return glyph / glyphsPerFace; }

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
    // Every face's glyph numbers are character codes, below 0x110000.
    static constexpr int glyphsPerFace = 0x200000;

    juce::AffineTransform outlineTransform(const Face& face) const;

    std::vector<Face> faces;

    JUCE_DECLARE_NON_COPYABLE(FallbackTypeface)
};
