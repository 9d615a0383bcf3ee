#include "gui/foundation/SystemFallbackFonts.h"

#include <algorithm>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace
{
// A face of a font file, read into memory on its first use: the larger ones hold megabytes of glyphs that
// most sessions never draw.
class FileTypeface : public juce::Typeface
{
public:
    FileTypeface(const juce::File& fontFile, const juce::String& family)
        : juce::Typeface(family, "Regular")
        , file(fontFile)
    {
    }

    float getAscent() const override { return face() != nullptr ? face()->getAscent() : 0.8f; }
    float getDescent() const override { return face() != nullptr ? face()->getDescent() : 0.2f; }
    float getHeightToPointsFactor() const override
    {
        return face() != nullptr ? face()->getHeightToPointsFactor() : 1.0f;
    }
    float getStringWidth(const juce::String& text) override
    {
        return face() != nullptr ? face()->getStringWidth(text) : 0.0f;
    }
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override
    {
        if (face() != nullptr)
            face()->getGlyphPositions(text, glyphs, xOffsets);
        else
            xOffsets.add(0.0f);
    }
    bool getOutlineForGlyph(int glyph, juce::Path& path) override
    {
        return face() != nullptr && face()->getOutlineForGlyph(glyph, path);
    }
    juce::EdgeTable* getEdgeTableForGlyph(int glyph, const juce::AffineTransform& transform,
                                          float fontHeight) override
    {
        return face() != nullptr ? face()->getEdgeTableForGlyph(glyph, transform, fontHeight) : nullptr;
    }

private:
    juce::Typeface* face() const
    {
        std::call_once(loaded,
                       [this]
                       {
                           juce::MemoryBlock data;
                           if (file.loadFileAsData(data) && data.getSize() > 0)
                               loadedFace =
                                   juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
                       });
        return loadedFace.get();
    }

    const juce::File file;
    mutable std::once_flag loaded;
    mutable juce::Typeface::Ptr loadedFace;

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
