#include "gui/foundation/SystemFallbackFonts.h"

#include "gui/foundation/FontFace.h"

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
// Chinese, Korean or emoji note would take a quarter of a second to lay out and draw. Its glyph numbers are
// the characters'; shaped text reaches the same face's glyphs by their numbers in the file (FontFace).
class FileTypeface : public juce::Typeface
{
public:
    FileTypeface(std::shared_ptr<FontFace> fontFace, const juce::String& family)
        : juce::Typeface(family, "Regular")
        , font(std::move(fontFace))
    {
    }

    float getAscent() const override { return font->getAscent(); }
    float getDescent() const override { return 1.0f - getAscent(); }
    float getHeightToPointsFactor() const override { return getAscent(); }

    float getStringWidth(const juce::String& text) override
    {
        float x = 0.0f;
        walk(text, [&x](juce::juce_wchar, float advance) { x += advance; });
        return x;
    }

    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override
    {
        xOffsets.add(0.0f);
        float x = 0.0f;
        walk(text,
             [&](juce::juce_wchar c, float advance)
             {
                 x += advance;
                 glyphs.add(static_cast<int>(c));
                 xOffsets.add(x);
             });
    }

    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override
    {
        int index = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            index = glyphFor(static_cast<juce::juce_wchar>(glyphNumber)).index;
        }
        return font->getOutline(index, path);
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
        int index = 0;
        float advance = 0.0f;
    };

    // Each character with how far it moves the pen, its kerning with the next included.
    template <typename Visit> void walk(const juce::String& text, Visit&& visit)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (kerning < 0)
            kerning = font->hasKerning() ? 1 : 0;
        for (auto t = text.getCharPointer(); !t.isEmpty();)
        {
            const auto c = t.getAndAdvance();
            const auto glyph = glyphFor(c);
            auto advance = glyph.advance;
            if (kerning > 0 && !t.isEmpty())
                advance += font->getKerning(glyph.index, glyphFor(*t).index);
            visit(c, advance);
        }
    }

    // Under the lock. A character the face lacks is its missing glyph (index 0), as the framework draws it.
    Glyph glyphFor(juce::juce_wchar c)
    {
        if (const auto found = characters.find(c); found != characters.end())
            return found->second;
        Glyph glyph;
        glyph.index = font->glyphOf(c);
        glyph.advance = font->getAdvance(glyph.index);
        characters.emplace(c, glyph);
        return glyph;
    }

    const std::shared_ptr<FontFace> font;
    std::mutex mutex;
    std::unordered_map<juce::juce_wchar, Glyph> characters;
    int kerning = -1; // whether the face has a kerning table; -1 until asked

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
    // Emoji in colour, and the one picture of each sequence (skin tones, joined people, flags).
    {"Noto Color Emoji", "NotoColorEmoji.ttf", "truetype/noto/NotoColorEmoji.ttf"},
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
    description.pictures = FT_HAS_COLOR(face) && face->num_fixed_sizes > 0 && !FT_IS_SCALABLE(face);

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
        face.font = FontFace::fromFile(file);
        face.typeface = new FileTypeface(face.font, wanted.family);
        found.push_back(std::move(face));
    }
    return found;
}
