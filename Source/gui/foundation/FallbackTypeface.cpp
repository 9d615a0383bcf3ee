#include "gui/foundation/FallbackTypeface.h"

FallbackTypeface::FallbackTypeface(const juce::String& typefaceName, const juce::String& typefaceStyle,
                                   std::vector<Face> facesToUse)
    : juce::Typeface(typefaceName, typefaceStyle)
    , faces(std::move(facesToUse))
{
    jassert(!faces.empty());
}

FallbackTypeface::~FallbackTypeface() = default;

int FallbackTypeface::faceFor(juce::juce_wchar character) const
{
    const auto count = static_cast<int>(faces.size());
    for (int i = 0; i < count - 1; ++i)
        if (faces[static_cast<size_t>(i)].takes && faces[static_cast<size_t>(i)].takes(character))
            return i;
    return count - 1;
}

float FallbackTypeface::getAscent() const
{
    return faces.front().typeface->getAscent();
}

float FallbackTypeface::getDescent() const
{
    return faces.front().typeface->getDescent();
}

float FallbackTypeface::getHeightToPointsFactor() const
{
    return faces.front().typeface->getHeightToPointsFactor();
}

float FallbackTypeface::getStringWidth(const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.getLast();
}

void FallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    xOffsets.add(0.0f);
    float x = 0.0f;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        // Characters of one face go together, so that the face's own spacing between them is kept; a text of
        // the first face alone is one run, taken as it is.
        const int faceIndex = faceFor(*t);
        const auto runStart = t;
        while (!t.isEmpty() && faceFor(*t) == faceIndex)
            ++t;
        const auto run = runStart == text.getCharPointer() && t.isEmpty() ? text : juce::String(runStart, t);

        const auto& face = faces[static_cast<size_t>(faceIndex)];
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face.typeface->getGlyphPositions(run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add(faceIndex * glyphsPerFace + runGlyphs.getUnchecked(i));
            xOffsets.add(x + runOffsets[i + 1] * face.scale);
        }
        x += runOffsets.getLast() * face.scale;
    }
}

juce::AffineTransform FallbackTypeface::outlineTransform(const Face& face) const
{
    // Heights above the baseline are negative: leaning right as it rises shifts by -slant * y.
    return juce::AffineTransform::scale(face.scale).sheared(-face.slant, 0.0f);
}

bool FallbackTypeface::getOutlineForGlyph(int glyph, juce::Path& path)
{
    const int faceIndex = faceOfGlyph(glyph);
    if (!juce::isPositiveAndBelow(faceIndex, static_cast<int>(faces.size())))
        return false;
    const auto& face = faces[static_cast<size_t>(faceIndex)];
    if (!face.typeface->getOutlineForGlyph(glyph % glyphsPerFace, path))
        return false;
    path.applyTransform(outlineTransform(face));
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph(int glyph, const juce::AffineTransform& transform,
                                                        float)
{
    // As the faces' own tables are made: from the outline, without hinting, which would move segments.
    juce::Path path;
    if (!getOutlineForGlyph(glyph, path) || path.isEmpty())
        return nullptr;
    return new juce::EdgeTable(
        path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(1, 0), path, transform);
}
