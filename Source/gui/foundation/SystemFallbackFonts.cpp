#include "gui/foundation/SystemFallbackFonts.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace
{
// A face of a font file, read into memory on its first use: the larger ones hold megabytes of glyphs that
// most sessions never draw. Its glyphs are read as the framework's own faces read them (outlines in units of
// the line height, the same curves, advances and kerning), but each is kept by its character in a hash
// table: the framework finds a loaded glyph by a search through every glyph loaded before it, and a long
// Chinese, Korean or emoji note would take a quarter of a second to lay out and draw.
class FileTypeface : public juce::Typeface
{
public:
    FileTypeface(const juce::File& fontFile, const juce::String& family)
        : juce::Typeface(family, "Regular")
        , file(fontFile)
    {
    }

    ~FileTypeface() override
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    float getAscent() const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return open() ? static_cast<float>(face->ascender) / lineHeight() : 0.8f;
    }
    float getDescent() const override { return 1.0f - getAscent(); }
    float getHeightToPointsFactor() const override { return getAscent(); }

    float getStringWidth(const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions(text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        xOffsets.add(0.0f);
        float x = 0.0f;
        for (auto t = text.getCharPointer(); !t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            const auto& glyph = glyphFor(c);
            x += glyph.advance;
            if (face != nullptr && FT_HAS_KERNING(face) && !t.isEmpty())
            {
                FT_Vector kerning{};
                if (FT_Get_Kerning(face, glyph.index, FT_Get_Char_Index(face, static_cast<FT_ULong>(*t)),
                                   FT_KERNING_UNSCALED, &kerning) == 0)
                    x += static_cast<float>(kerning.x) / lineHeight();
            }
            glyphs.add(static_cast<int>(c));
            xOffsets.add(x);
        }
    }

    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto& glyph = glyphFor(static_cast<juce::juce_wchar>(glyphNumber));
        path = glyph.outline;
        return glyph.loaded;
    }

    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float) override
    {
        juce::Path path;
        if (!getOutlineForGlyph(glyphNumber, path) || path.isEmpty())
            return nullptr;
        return new juce::EdgeTable(
            path.getBoundsTransformed(transform).getSmallestIntegerContainer().expanded(1, 0), path,
            transform);
    }

private:
    struct Glyph
    {
        juce::Path outline;
        float advance = 0.0f;
        FT_UInt index = 0;
        bool loaded = false;
    };

    float lineHeight() const { return static_cast<float>(face->ascender - face->descender); }

    // Under the lock.
    bool open() const
    {
        if (!tried)
        {
            tried = true;
            if (file.loadFileAsData(data) && data.getSize() > 0 && FT_Init_FreeType(&library) == 0 &&
                FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                   static_cast<FT_Long>(data.getSize()), 0, &face) == 0)
            {
                FT_Select_Charmap(face, FT_ENCODING_UNICODE);
                if (face->ascender - face->descender <= 0)
                {
                    FT_Done_Face(face);
                    face = nullptr;
                }
            }
        }
        return face != nullptr;
    }

    // Under the lock. A character the face lacks is its missing glyph (index 0), as the framework draws it.
    const Glyph& glyphFor(juce::juce_wchar c)
    {
        auto [found, isNew] = loadedGlyphs.try_emplace(c);
        auto& glyph = found->second;
        if (!isNew || !open())
            return glyph;
        glyph.index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        if (FT_Load_Glyph(face, glyph.index,
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM |
                              FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            const auto scale = 1.0f / lineHeight();
            glyph.loaded = outlineOf(face->glyph->outline, scale, glyph.outline);
            if (!glyph.loaded)
                glyph.outline.clear();
            glyph.advance = static_cast<float>(face->glyph->metrics.horiAdvance) * scale;
        }
        return glyph;
    }

    // The outline's curves, as the framework turns them into a path.
    static bool outlineOf(const FT_Outline& outline, float scaleX, juce::Path& path)
    {
        const auto scaleY = -scaleX;
        const auto at = [&](int p)
        {
            return juce::Point<float>(scaleX * static_cast<float>(outline.points[p].x),
                                      scaleY * static_cast<float>(outline.points[p].y));
        };
        const auto tag = [&](int p) { return FT_CURVE_TAG(outline.tags[p]); };
        for (int c = 0; c < outline.n_contours; ++c)
        {
            const int startPoint = c == 0 ? 0 : outline.contours[c - 1] + 1;
            const int endPoint = outline.contours[c];
            for (int p = startPoint; p <= endPoint; ++p)
            {
                const auto point = at(p);
                if (p == startPoint)
                {
                    if (tag(p) == FT_CURVE_TAG_CONIC)
                    {
                        auto start = at(endPoint);
                        if (tag(endPoint) != FT_CURVE_TAG_ON)
                            start = (point + start) * 0.5f;
                        path.startNewSubPath(start);
                    }
                    else
                    {
                        path.startNewSubPath(point);
                    }
                }
                if (tag(p) == FT_CURVE_TAG_ON)
                {
                    if (p != startPoint)
                        path.lineTo(point);
                }
                else if (tag(p) == FT_CURVE_TAG_CONIC)
                {
                    const int next = p == endPoint ? startPoint : p + 1;
                    auto end = at(next);
                    if (tag(next) == FT_CURVE_TAG_CONIC)
                        end = (point + end) * 0.5f;
                    else
                        ++p;
                    path.quadraticTo(point, end);
                }
                else if (tag(p) == FT_CURVE_TAG_CUBIC)
                {
                    const int next1 = p + 1;
                    const int next2 = p == endPoint - 1 ? startPoint : p + 2;
                    if (p >= endPoint || tag(next1) != FT_CURVE_TAG_CUBIC || tag(next2) != FT_CURVE_TAG_ON)
                        return false;
                    path.cubicTo(point, at(next1), at(next2));
                    p += 2;
                }
            }
            path.closeSubPath();
        }
        return true;
    }

    const juce::File file;
    mutable std::mutex mutex;
    mutable bool tried = false;
    mutable juce::MemoryBlock data;
    mutable FT_Library library = nullptr;
    mutable FT_Face face = nullptr;
    std::unordered_map<juce::juce_wchar, Glyph> loadedGlyphs;

    JUCE_DECLARE_NON_COPYABLE(FileTypeface)
};

struct Wanted
{
    const char* family;
    const char* fileName;
    // Where Debian's package puts it under a font folder; elsewhere the folders are searched for the name.
    const char* debianPath;
};

const Wanted wantedFaces[] = {
    {"DejaVu Sans", "DejaVuSans.ttf", "truetype/dejavu/DejaVuSans.ttf"},
    {"Droid Sans Fallback", "DroidSansFallbackFull.ttf", "truetype/droid/DroidSansFallbackFull.ttf"},
    {"Unifont", "unifont.otf", "opentype/unifont/unifont.otf"},
    {"Unifont Upper", "unifont_upper.otf", "opentype/unifont/unifont_upper.otf"},
};

juce::File findFontFile(const juce::Array<juce::File>& folders, const Wanted& wanted)
{
    for (const auto& folder : folders)
        if (const auto file = folder.getChildFile(wanted.debianPath); file.existsAsFile())
            return file;
    for (const auto& folder : folders)
        if (folder.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator(folder, true, wanted.fileName))
                return entry.getFile();
    return {};
}

SystemFallbackFonts::Face describeFace(FT_Face face)
{
    SystemFallbackFonts::Face description;
    FT_UInt glyph = 0;
    for (auto c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
    {
        const auto character = static_cast<juce::juce_wchar>(c);
        auto& ranges = description.characters;
        if (!ranges.empty() && ranges.back().second + 1 == character)
            ranges.back().second = character;
        else
            ranges.emplace_back(character, character);
    }
    std::sort(description.characters.begin(), description.characters.end());

    // The framework scales a face's outlines by its ascender less its descender.
    const auto lineHeight = static_cast<float>(face->ascender - face->descender);
    if (const auto index = FT_Get_Char_Index(face, 'H');
        index != 0 && lineHeight > 0.0f && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0)
    {
        FT_BBox box{};
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            description.capitalHeight =
                static_cast<float>(box.yMax - juce::jmax(FT_Pos(0), box.yMin)) / lineHeight;
        }
    }
    return description;
}

template <typename Open> SystemFallbackFonts::Face describeWith(Open&& open)
{
    SystemFallbackFonts::Face description;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return description;
    FT_Face face = nullptr;
    if (open(library, &face) == 0)
    {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        description = describeFace(face);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return description;
}
} // namespace

bool SystemFallbackFonts::Face::has(juce::juce_wchar character) const
{
    const auto after =
        std::upper_bound(characters.begin(), characters.end(), character,
                         [](juce::juce_wchar c, const auto& range) { return c < range.first; });
    return after != characters.begin() && character <= std::prev(after)->second;
}

SystemFallbackFonts::Face SystemFallbackFonts::describe(const void* data, size_t size)
{
    return describeWith(
        [data, size](FT_Library library, FT_Face* face)
        {
            return FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size),
                                      0, face);
        });
}

SystemFallbackFonts::Face SystemFallbackFonts::describe(const juce::File& file)
{
    const auto path = file.getFullPathName();
    return describeWith([&path](FT_Library library, FT_Face* face)
                        { return FT_New_Face(library, path.toRawUTF8(), 0, face); });
}

juce::Array<juce::File> SystemFallbackFonts::fontFolders()
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto variable = [](const char* name)
    { return juce::SystemStats::getEnvironmentVariable(name, {}).trim(); };

    juce::Array<juce::File> folders;
    const auto add = [&folders](const juce::String& path)
    {
        // XDG counts absolute paths only.
        if (juce::File::isAbsolutePath(path))
            folders.addIfNotAlreadyThere(juce::File(path));
    };
    const auto dataHome = variable("XDG_DATA_HOME");
    add(juce::File::isAbsolutePath(dataHome) ? dataHome + "/fonts"
                                             : home.getChildFile(".local/share/fonts").getFullPathName());
    add(home.getChildFile(".fonts").getFullPathName());
    auto dataDirs = juce::StringArray::fromTokens(variable("XDG_DATA_DIRS"), ":", "");
    dataDirs.removeEmptyStrings();
    if (dataDirs.isEmpty())
        dataDirs = {"/usr/local/share", "/usr/share"};
    for (const auto& dir : dataDirs)
        add(dir + "/fonts");
    return folders;
}

std::vector<SystemFallbackFonts::Face> SystemFallbackFonts::find()
{
    std::vector<Face> found;
    const auto folders = fontFolders();
    for (const auto& wanted : wantedFaces)
    {
        const auto file = findFontFile(folders, wanted);
        if (file == juce::File())
            continue;
        auto face = describe(file);
        if (face.characters.empty())
            continue;
        face.typeface = new FileTypeface(file, wanted.family);
        found.push_back(std::move(face));
    }
    return found;
}
