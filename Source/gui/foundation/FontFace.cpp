/*
 * Reads one font face through two libraries that share the same bytes: FreeType gives the glyph
 * numbers, outlines, kerning and colour bitmaps, HarfBuzz the font that text is shaped with. The
 * public methods take the lock first and then reach the face through open(), which does its work
 * on the first call and remembers the outcome. Outlines and advances are kept for good, one entry
 * a glyph, while resampled pictures live in a bounded list ordered by last use. Design units are
 * divided by the line height before they are handed out, so callers only multiply by the height
 * they draw at.
 */
#include "gui/foundation/FontFace.h"

#include <hb.h>

#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
// The outline's curves, as the framework turns them into a path.
bool outlineOf(const FT_Outline& outline, float scaleX, juce::Path& path)
{
    // Font outlines have y going up from the baseline and the framework's paths have it going
    // down, hence the sign.
    const auto scaleY = -scaleX;
    const auto at = [&](int p)
    {
        return juce::Point<float>(scaleX * static_cast<float>(outline.points[p].x),
                                  scaleY * static_cast<float>(outline.points[p].y));
    };
    const auto tag = [&](int p) { return FT_CURVE_TAG(outline.tags[p]); };
    for (int c = 0; c < outline.n_contours; ++c)
    {
        // FreeType stores only the index of each contour's last point, so a contour starts one
        // past the end of the one before.
        const int startPoint = c == 0 ? 0 : outline.contours[c - 1] + 1;
        const int endPoint = outline.contours[c];
        for (int p = startPoint; p <= endPoint; ++p)
        {
            const auto point = at(p);
            if (p == startPoint)
            {
                if (tag(p) == FT_CURVE_TAG_CONIC)
                {
                    // A contour may begin on a control point, which the path cannot start from. It
                    // starts at the contour's last point when that lies on the curve, else half
                    // way between the two control points, which is where the curve passes.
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
                // Two quadratic control points in a row imply a curve point half way between them:
                // (0, 0) and (10, 4) give an end at (5, 2), and the second one is then handled on
                // its own turn. When the next point is on the curve it is the end itself, and the
                // extra step skips it so that no line is drawn to it again.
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
                // A cubic needs two control points and then a curve point, which may wrap round to
                // the contour's start. Anything else gives up with the path half built, and the
                // caller has to clear it.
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

struct PictureKey
{
    int glyph;
    int size;
    bool operator==(const PictureKey& o) const { return glyph == o.glyph && size == o.size; }
};

struct PictureKeyHash
{
    std::size_t operator()(const PictureKey& k) const
    {
        // The size is at most 65536 (getPicture limits it), so it stays below bit 20 and does not
        // run into the glyph number's bits.
        return std::hash<juce::int64>()((static_cast<juce::int64>(k.glyph) << 20) ^ k.size);
    }
};
} // namespace

// The state behind a face, guarded by one mutex. FreeType and HarfBuzz both read the font's bytes
// in place, so data must not change or be freed while face or shaper exists.
struct FontFace::Impl
{
    // Font data compiled into the program, or the file read on first use.
    const void* memory = nullptr;
    size_t memorySize = 0;
    juce::File file;

    std::mutex mutex;
    bool tried = false;
    juce::MemoryBlock data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
    float unitsPerLine = 1.0f;
    float ascent = 0.8f;
    bool pictures = false;
    // Pixels per design unit of the face's picture size.
    float pictureScale = 1.0f;

    struct Glyph
    {
        juce::Path outline;
        float advance = 0.0f;
        bool loaded = false;
    };
    std::unordered_map<int, Glyph> glyphs;

    // Pictures resampled for the sizes asked, the latest first; the oldest go beyond a few hundred.
    static constexpr size_t maxPictures = 512;
    std::list<std::pair<PictureKey, Picture>> pictureOrder;
    std::unordered_map<PictureKey, std::list<std::pair<PictureKey, Picture>>::iterator, PictureKeyHash>
        pictureIndex;

    ~Impl()
    {
        // Runs before the members are destroyed, so the bytes are still there while the shaper and
        // the face are released. The face goes before the library that made it.
        if (shaper != nullptr)
            hb_font_destroy(shaper);
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    const void* bytes() const { return memory != nullptr ? memory : data.getData(); }
    size_t size() const { return memory != nullptr ? memorySize : data.getSize(); }

    // Under the lock.
    bool open()
    {
        if (tried)
            return face != nullptr;
        // Set before the attempt, so that a missing or unreadable file is not read again on every
        // call; later calls just report that there is no face.
        tried = true;
        if (memory == nullptr && !file.loadFileAsData(data))
            return false;
        if (size() == 0 || FT_Init_FreeType(&library) != 0 ||
            FT_New_Memory_Face(library, static_cast<const FT_Byte*>(bytes()), static_cast<FT_Long>(size()), 0,
                               &face) != 0)
        {
            face = nullptr;
            return false;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);

        auto* blob = hb_blob_create(static_cast<const char*>(bytes()), static_cast<unsigned int>(size()),
                                    HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        auto* hbFace = hb_face_create(blob, 0);
        shaper = hb_font_create(hbFace);
        // The font holds its own reference to the face, and the face to the blob, so only the
        // references made here are dropped; destroying the shaper later frees all three.
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);

        // A face of pictures only (emoji) has no outlines' line height: its metrics are HarfBuzz's.
        pictures = FT_HAS_COLOR(face) && face->num_fixed_sizes > 0 && !FT_IS_SCALABLE(face);
        auto lineUnits = static_cast<float>(face->ascender - face->descender);
        auto ascender = static_cast<float>(face->ascender);
        if (lineUnits <= 0.0f)
        {
            hb_font_extents_t extents{};
            hb_font_get_h_extents(shaper, &extents);
            lineUnits = static_cast<float>(extents.ascender - extents.descender);
            ascender = static_cast<float>(extents.ascender);
        }
        // The last resort when neither library gives a line height: the em stands in for it, at
        // least 1, so that the divisions by unitsPerLine hold.
        if (lineUnits <= 0.0f)
        {
            lineUnits = static_cast<float>(juce::jmax(1u, hb_face_get_upem(hb_font_get_face(shaper))));
            ascender = 0.8f * lineUnits;
        }
        unitsPerLine = lineUnits;
        // With an ascender of 1600 and a descender of -400 the line is 2000 units and the ascent
        // 0.8.
        ascent = ascender / lineUnits;
        if (pictures)
        {
            // The largest picture size the face has.
            int best = 0;
            for (int i = 1; i < face->num_fixed_sizes; ++i)
                if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem)
                    best = i;
            FT_Select_Size(face, best);
            // FreeType gives y_ppem in 64ths of a pixel. A size of 128 pixels in a face of 2048
            // units per em makes pictureScale 0.0625.
            const auto pixelsPerEm = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
            const auto upem = static_cast<float>(hb_face_get_upem(hb_font_get_face(shaper)));
            pictureScale = upem > 0.0f ? pixelsPerEm / upem : 1.0f;
        }
        return true;
    }

    // Under the lock.
    const Glyph& glyph(int index)
    {
        // The entry is made before anything is read, so a glyph that fails is kept as not loaded
        // and not tried again. The reference returned outlives later insertions, as an
        // unordered_map does not move its elements.
        auto [found, isNew] = glyphs.try_emplace(index);
        auto& g = found->second;
        // The order matters: pictures has its real value only once open() has run.
        if (!isNew || !open() || pictures)
            return g;
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(index),
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM |
                              FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            const auto scale = 1.0f / unitsPerLine;
            // An outline without contours, such as a space's, counts as loaded with an empty path.
            g.loaded = outlineOf(face->glyph->outline, scale, g.outline);
            if (!g.loaded)
                g.outline.clear();
            // The advance is kept even when the outline could not be turned into a path, so the
            // text after it still falls in its place.
            g.advance = static_cast<float>(face->glyph->metrics.horiAdvance) * scale;
        }
        return g;
    }

    // Under the lock: the glyph's picture at the face's own size, and where it stands.
    Picture strikePicture(int index)
    {
        Picture picture;
        // The bitmap comes at the size that open() selected. After a failure the picture returned
        // has an invalid image, which is how callers tell.
        if (!open() || !pictures || FT_Load_Glyph(face, static_cast<FT_UInt>(index), FT_LOAD_COLOR) != 0)
            return picture;
        const auto& bitmap = face->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0)
            return picture;
        const auto w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
        juce::Image image(juce::Image::ARGB, w, h, false);
        {
            // FreeType's colour bitmaps are premultiplied blue, green, red and alpha, as the framework's
            // pixels are.
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < h; ++y)
            {
                // The pitch is the distance in bytes between rows, which may be more than the 4 *
                // w bytes of pixels.
                const auto* from = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                auto* to = pixels.getLinePointer(y);
                for (int x = 0; x < w; ++x)
                    reinterpret_cast<juce::PixelARGB*>(to + x * pixels.pixelStride)
                        ->setARGB(from[4 * x + 3], from[4 * x + 2], from[4 * x + 1], from[4 * x]);
            }
        }
        // Pixels of the picture size to line heights.
        const auto toLines = 1.0f / (pictureScale * unitsPerLine);
        picture.image = image;
        // bitmap_top is measured upwards from the baseline, so it is negated. At a pictureScale of
        // 0.0625 and 2000 units per line a line is 125 pixels, and a bitmap_top of 100 puts the
        // top edge at -0.8.
        picture.area = {static_cast<float>(face->glyph->bitmap_left) * toLines,
                        -static_cast<float>(face->glyph->bitmap_top) * toLines,
                        static_cast<float>(w) * toLines, static_cast<float>(h) * toLines};
        return picture;
    }
};

FontFace::FontFace(std::unique_ptr<Impl> implToUse)
    : impl(std::move(implToUse))
{
}

FontFace::~FontFace() = default;

std::shared_ptr<FontFace> FontFace::fromMemory(const void* data, size_t size)
{
    auto impl = std::make_unique<Impl>();
    impl->memory = data;
    impl->memorySize = size;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

std::shared_ptr<FontFace> FontFace::fromFile(const juce::File& file)
{
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

hb_font_t* FontFace::getShaper()
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    // The font stays owned by this face and is used by the caller outside the lock, so the caller
    // must keep the FontFace alive meanwhile.
    return impl->open() ? impl->shaper : nullptr;
}

float FontFace::getUnitsPerLine()
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    // The result is not checked: a face that cannot be opened keeps the default of 1, so dividing
    // by it does no harm.
    impl->open();
    return impl->unitsPerLine;
}

int FontFace::glyphOf(juce::juce_wchar character)
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->open() ? static_cast<int>(FT_Get_Char_Index(impl->face, static_cast<FT_ULong>(character)))
                        : 0;
}

bool FontFace::getOutline(int glyph, juce::Path& path)
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    const auto& g = impl->glyph(glyph);
    // Copied under the lock, so the caller's path does not depend on the cache. It is replaced by
    // an empty path when the glyph was not loaded.
    path = g.outline;
    return g.loaded;
}

float FontFace::getAdvance(int glyph)
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->glyph(glyph).advance;
}

float FontFace::getKerning(int first, int second)
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    if (!impl->open() || !FT_HAS_KERNING(impl->face))
        return 0.0f;
    FT_Vector kerning{};
    // Unscaled kerning is in design units, so -100 in a line of 2000 gives -0.05.
    if (FT_Get_Kerning(impl->face, static_cast<FT_UInt>(first), static_cast<FT_UInt>(second),
                       FT_KERNING_UNSCALED, &kerning) != 0)
        return 0.0f;
    return static_cast<float>(kerning.x) / impl->unitsPerLine;
}

float FontFace::getAscent()
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    impl->open();
    return impl->ascent;
}

bool FontFace::hasKerning()
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->open() && FT_HAS_KERNING(impl->face);
}

bool FontFace::hasPictures()
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    return impl->open() && impl->pictures;
}

FontFace::Picture FontFace::getPicture(int glyph, float pixelsPerLine)
{
    const std::lock_guard<std::mutex> lock(impl->mutex);
    // Sizes a quarter of a pixel apart share a picture.
    const PictureKey key{glyph, juce::jlimit(1, 1 << 16, juce::roundToInt(pixelsPerLine * 4.0f))};
    if (auto found = impl->pictureIndex.find(key); found != impl->pictureIndex.end())
    {
        // Moves the entry to the front as the latest used. Splicing relinks the node without
        // copying it, so the iterator in the index stays valid.
        impl->pictureOrder.splice(impl->pictureOrder.begin(), impl->pictureOrder, found->second);
        return found->second->second;
    }

    auto picture = impl->strikePicture(glyph);
    if (picture.image.isValid())
    {
        const auto w = juce::jmax(1, juce::roundToInt(picture.area.getWidth() * pixelsPerLine));
        const auto h = juce::jmax(1, juce::roundToInt(picture.area.getHeight() * pixelsPerLine));
        // Pictures are only made smaller here. A larger size keeps the face's own pixels, and
        // since area is in line heights it is right for either.
        if (w < picture.image.getWidth() || h < picture.image.getHeight())
            picture.image = picture.image.rescaled(w, h, juce::Graphics::highResamplingQuality);
    }
    // A glyph without a picture is kept too, so it is not looked up in the font each time.
    impl->pictureOrder.emplace_front(key, picture);
    impl->pictureIndex[key] = impl->pictureOrder.begin();
    if (impl->pictureOrder.size() > Impl::maxPictures)
    {
        // The index entry goes first, because its key is read from the list node that is then
        // removed. The entry just added is at the front and so is not the one dropped.
        impl->pictureIndex.erase(impl->pictureOrder.back().first);
        impl->pictureOrder.pop_back();
    }
    return picture;
}
