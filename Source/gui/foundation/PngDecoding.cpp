#include "gui/foundation/PngDecoding.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct PngSource
{
    const png_byte* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

struct PngHeader
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    int transparentEntries = 0;
};

void pngReadFromSource(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position)
        png_error(png, "the picture ends early");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// Every error of the library jumps back to the setjmp of the step that is running; it never returns into
// the library.
[[noreturn]] void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

// What the library may take at once: its rows, its inflater and a chunk, none of which a valid picture
// makes larger than its own data and a megabyte. A damaged length would otherwise have it allocate and
// clear up to two gigabytes (it merely warns about such a chunk) before finding the data missing.
struct PngMemory
{
    size_t largestBlock = 0;
};

png_voidp pngAllocate(png_structp png, png_alloc_size_t size)
{
    const auto* memory = static_cast<const PngMemory*>(png_get_mem_ptr(png));
    if (memory == nullptr || size > memory->largestBlock)
        return nullptr;
    return std::malloc(size);
}

void pngRelease(png_structp, png_voidp block)
{
    std::free(block);
}

// The two steps run the library between a setjmp and its jump: they hold nothing whose destructor the jump
// would skip, and answer false when the library failed.

// The header, and the conversions that make every row four bytes of red, green, blue and alpha.
bool pngReadHeader(png_structp png, png_infop info, PngSource* source, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;

    png_set_user_limits(png, PngDecoding::maximumSide, PngDecoding::maximumSide);
    png_set_read_fn(png, source, pngReadFromSource);
    png_read_info(png, info);

    int bitDepth = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &header->colourType, &interlace,
                 nullptr, nullptr);
    if (static_cast<juce::int64>(header->width) * header->height > PngDecoding::maximumPixels)
        return false;

    if (bitDepth == 16)
        png_set_strip_16(png);
    if (header->colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand(png);
    if (header->colourType == PNG_COLOR_TYPE_GRAY || header->colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);

    png_bytep transparentAlpha = nullptr;
    png_color_16p transparentColour = nullptr;
    png_get_tRNS(png, info, &transparentAlpha, &header->transparentEntries, &transparentColour);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(header->width) * 4;
}

bool pngReadRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

struct PngReader
{
    explicit PngReader(size_t dataSize)
        : memory{dataSize + (size_t(1) << 20)}
        , png(png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngIgnoreWarning, &memory,
                                       pngAllocate, pngRelease))
        , info(png != nullptr ? png_create_info_struct(png) : nullptr)
    {
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }

    PngMemory memory;
    png_structp png;
    png_infop info;

    JUCE_DECLARE_NON_COPYABLE(PngReader)
};

// As the framework's reader converts rows: premultiplied where the picture has alpha.
juce::Image pngImageFromRows(const PngHeader& header, const std::vector<png_bytep>& rows)
{
    const auto width = static_cast<int>(header.width);
    const auto height = static_cast<int>(header.height);
    const bool alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.transparentEntries != 0;
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, alpha);
    image.getProperties()->set("originalImageHadAlpha", image.hasAlphaChannel());
    const bool hasAlpha = image.hasAlphaChannel();

    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* source = rows[static_cast<size_t>(y)];
        auto* dest = pixels.getLinePointer(y);
        for (int x = 0; x < width; ++x, source += 4, dest += pixels.pixelStride)
        {
            if (hasAlpha)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*>(dest);
                pixel->setARGB(source[3], source[0], source[1], source[2]);
                pixel->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*>(dest)->setARGB(0, source[0], source[1], source[2]);
            }
        }
    }
    return image;
}
} // namespace

namespace PngDecoding
{
bool hasPngSignature(const void* data, size_t size)
{
    return data != nullptr && size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

juce::Image decode(const void* data, size_t size)
{
    if (!hasPngSignature(data, size))
        return {};

    PngReader reader(size);
    if (reader.png == nullptr || reader.info == nullptr)
        return {};

    PngSource source{static_cast<const png_byte*>(data), size, 0};
    PngHeader header;
    if (!pngReadHeader(reader.png, reader.info, &source, &header) || header.width == 0 || header.height == 0)
        return {};

    // Not cleared: a damaged picture usually fails long before its rows are written, and is not shown.
    const auto rowBytes = static_cast<size_t>(header.width) * 4;
    juce::HeapBlock<png_byte> buffer(rowBytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = buffer.get() + rowBytes * y;

    if (!pngReadRows(reader.png, reader.info, rows.data()))
        return {};
    return pngImageFromRows(header, rows);
}
} // namespace PngDecoding
