#include "gui/foundation/FallbackTypeface.h"

#include "gui/foundation/CharacterClasses.h"

#include <string>

FallbackTypeface::FallbackTypeface(const juce::String& typefaceName, const juce::String& typefaceStyle,
                                   std::vector<Face> facesToUse)
    : juce::Typeface(typefaceName, typefaceStyle)
    , faces(std::move(facesToUse))
{
    jassert(!faces.empty());
}

FallbackTypeface::~FallbackTypeface()
{
    for (auto& page : facePages)
        delete[] page.load();
}

bool FallbackTypeface::faceTakes(int faceIndex, juce::juce_wchar character) const
{
    const auto& face = faces[static_cast<size_t>(faceIndex)];
    return face.takes && face.takes(character);
}

int FallbackTypeface::findFaceFor(juce::juce_wchar character) const
{
    // A face of pictures is for shaped emoji alone: the last face of outlines shows what no face has.
    auto count = static_cast<int>(faces.size());
    while (count > 1 && faces[static_cast<size_t>(count - 1)].pictures)
        --count;
    for (int i = 0; i < count - 1; ++i)
        if (!faces[static_cast<size_t>(i)].pictures && faceTakes(i, character))
            return i;
    return count - 1;
}

int FallbackTypeface::pictureFaceFor(juce::juce_wchar character) const
{
    for (int i = 0; i < static_cast<int>(faces.size()); ++i)
        if (faces[static_cast<size_t>(i)].pictures && faces[static_cast<size_t>(i)].font != nullptr &&
            faceTakes(i, character))
            return i;
    return -1;
}

bool FallbackTypeface::isPicture(int glyph) const noexcept
{
    const auto faceIndex = faceOfGlyph(glyph);
    return juce::isPositiveAndBelow(faceIndex, static_cast<int>(faces.size())) &&
           faces[static_cast<size_t>(faceIndex)].pictures && glyph % glyphsPerFace >= firstShapedGlyph;
}

FontFace::Picture FallbackTypeface::getPicture(int glyph, float pixelsPerLine) const
{
    if (!isPicture(glyph))
        return {};
    const auto& face = faces[static_cast<size_t>(faceOfGlyph(glyph))];
    auto picture =
        face.font->getPicture(glyph % glyphsPerFace - firstShapedGlyph, pixelsPerLine / face.scale);
    picture.area = picture.area.transformedBy(juce::AffineTransform::scale(face.scale));
    return picture;
}

int FallbackTypeface::faceFor(juce::juce_wchar character) const
{
    if (!juce::isPositiveAndBelow(static_cast<int>(character), numPages * pageSize))
        return findFaceFor(character);
    auto& slot = facePages[static_cast<size_t>(character) / pageSize];
    auto* page = slot.load(std::memory_order_acquire);
    if (page == nullptr)
    {
        const std::lock_guard<std::mutex> lock(pagesMade);
        page = slot.load(std::memory_order_acquire);
        if (page == nullptr)
        {
            page = new std::atomic<std::int8_t>[pageSize];
            for (int i = 0; i < pageSize; ++i)
                page[i].store(-1, std::memory_order_relaxed);
            slot.store(page, std::memory_order_release);
        }
    }
    auto& entry = page[static_cast<size_t>(character) % pageSize];
    auto face = static_cast<int>(entry.load(std::memory_order_relaxed));
    if (face < 0)
    {
        face = findFaceFor(character);
        entry.store(static_cast<std::int8_t>(face), std::memory_order_relaxed);
    }
    return face;
}

int FallbackTypeface::faceForCluster(juce::juce_wchar character, const juce::juce_wchar* marks,
                                     int numMarks) const
{
    const auto takesAll = [this, marks, numMarks](int faceIndex)
    {
        for (int i = 0; i < numMarks; ++i)
            if (!faceTakes(faceIndex, marks[i]))
                return false;
        return true;
    };
    const auto own = faceFor(character);
    if (numMarks == 0 || takesAll(own))
        return own;
    for (int i = 0; i < static_cast<int>(faces.size()); ++i)
        if (!faces[static_cast<size_t>(i)].pictures && faceTakes(i, character) && takesAll(i))
            return i;
    return own;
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
    // A text of one face without marks or invisible characters (a word, most often) is that face's width:
    // the framework's editor measures its text a word at a time.
    int face = -1;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        const auto f = CharacterClasses::continuesCluster(c) ? -1 : faceFor(c);
        if (f < 0 || (face >= 0 && f != face))
        {
            face = -1;
            break;
        }
        face = f;
    }
    if (face >= 0)
        return faces[static_cast<size_t>(face)].typeface->getStringWidth(text) *
               faces[static_cast<size_t>(face)].scale;

    // Marks take no room: where each stands does not change the width.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    layOut(text, glyphs, offsets, false);
    return offsets.getLast();
}

float FallbackTypeface::centreOfGlyph(int faceIndex, int faceGlyph) const
{
    const auto& face = faces[static_cast<size_t>(faceIndex)];
    juce::Path outline;
    if (!face.typeface->getOutlineForGlyph(faceGlyph, outline) || outline.isEmpty())
        return 0.0f;
    return outline.getBoundsTransformed(outlineTransform(face)).getCentreX();
}

void FallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    layOut(text, glyphs, xOffsets, true);
}

void FallbackTypeface::layOut(const juce::String& text, juce::Array<int>& glyphs,
                              juce::Array<float>& xOffsets, bool placeMarks)
{
    using namespace CharacterClasses;
    enum class Role
    {
        plain,
        mark, // sits on the character before it
        invisible
    };
    struct Item
    {
        juce::juce_wchar character;
        int face;
        Role role;
    };

    // Each character's face and role: a cluster is a character that shows with the combining marks and
    // invisible characters after it; a mark with nothing to sit on is drawn as a character of its own.
    std::vector<Item> items;
    std::vector<juce::juce_wchar> marks;
    bool simple = true;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (isInvisible(c))
        {
            items.push_back({c, -1, Role::invisible});
            simple = false;
            continue;
        }
        const auto base = items.size();
        items.push_back({c, -1, Role::plain});
        marks.clear();
        while (!t.isEmpty() && continuesCluster(*t))
        {
            const auto m = t.getAndAdvance();
            simple = false;
            if (isInvisible(m))
            {
                items.push_back({m, -1, Role::invisible});
                continue;
            }
            marks.push_back(m);
            items.push_back({m, -1, isNonSpacingMark(m) ? Role::mark : Role::plain});
        }
        const auto face = faceForCluster(c, marks.data(), static_cast<int>(marks.size()));
        for (auto i = base; i < items.size(); ++i)
            items[i].face = face;
    }

    if (items.empty())
    {
        xOffsets.add(0.0f);
        return;
    }

    // Characters of one face go together, so that the face's own spacing between them is kept; a text of
    // one face alone, without marks or invisible characters, is one run, taken as it is.
    std::vector<float> starts;
    starts.reserve(items.size());
    float x = 0.0f;
    // The character the next mark sits on.
    float baseStart = 0.0f, baseEnd = 0.0f;
    for (size_t i = 0; i < items.size();)
    {
        if (items[i].role == Role::invisible)
        {
            glyphs.add(invisibleGlyph());
            starts.push_back(x);
            ++i;
            continue;
        }
        // The run of this face: its characters, with the invisible characters among them left out of what
        // the face lays out, so that they part no pair the face spaces in its own way.
        const auto faceIndex = items[i].face;
        auto end = i;
        std::u32string runText;
        while (end < items.size() && (items[end].role == Role::invisible || items[end].face == faceIndex))
        {
            if (items[end].role != Role::invisible)
                runText.push_back(static_cast<char32_t>(items[end].character));
            ++end;
        }
        // Invisible characters at the end of the run belong to whatever comes next.
        while (items[end - 1].role == Role::invisible)
            --end;
        const bool whole = simple && i == 0 && end == items.size();
        const auto run =
            whole ? text
                  : juce::String(juce::CharPointer_UTF32(
                        reinterpret_cast<const juce::CharPointer_UTF32::CharType*>(runText.c_str())));

        const auto& face = faces[static_cast<size_t>(faceIndex)];
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face.typeface->getGlyphPositions(run, runGlyphs, runOffsets);
        const auto count = juce::jmin(runGlyphs.size(), runOffsets.size() - 1);
        // A mark takes no room: what follows it moves back by the room the face gave it.
        float taken = 0.0f;
        int k = 0;
        for (; i < end; ++i)
        {
            const auto position = [&](int index) { return x + runOffsets[index] * face.scale - taken; };
            if (items[i].role == Role::invisible || k >= count)
            {
                // Drawn nowhere, standing where the next glyph starts.
                glyphs.add(invisibleGlyph());
                starts.push_back(position(juce::jmin(k, count)));
                continue;
            }
            const auto glyph = runGlyphs.getUnchecked(k);
            const auto from = position(k), to = position(k + 1);
            glyphs.add(faceIndex * glyphsPerFace + glyph);
            if (items[i].role == Role::mark)
            {
                // Centred over the character it sits on, wherever the face draws it from its origin.
                starts.push_back(0.5f * (baseStart + baseEnd) -
                                 (placeMarks ? centreOfGlyph(faceIndex, glyph) : 0.0f));
                taken += to - from;
            }
            else
            {
                starts.push_back(from);
                baseStart = from;
                baseEnd = to;
            }
            ++k;
        }
        x += (count > 0 ? runOffsets[count] * face.scale : 0.0f) - taken;
    }
    for (auto start : starts)
        xOffsets.add(start);
    xOffsets.add(x);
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
    const auto faceGlyph = glyph % glyphsPerFace;
    if (faceGlyph >= firstShapedGlyph)
    {
        if (face.pictures || face.font == nullptr ||
            !face.font->getOutline(faceGlyph - firstShapedGlyph, path))
            return false;
    }
    else if (!face.typeface->getOutlineForGlyph(faceGlyph, path))
    {
        return false;
    }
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
