/*
 * Draws small PNGs in memory with libpng, one for each entry of a table of colour types, depths
 * and interlacing, and feeds the bytes to PngDecoding::decode. One test compares the result pixel
 * by pixel with what juce::PNGImageFormat makes of the same bytes; the other flips bits in two of
 * the kinds, cuts them short, and counts null images against pictures. A libpng error while
 * writing jumps back into pngTestWriteRows, so the buffers, the stream and the libpng structs
 * belong to its caller, pngOfKind, which releases them either way.
 */
#include "gui/foundation/PngDecoding.h"

#include <gtest/gtest.h>

#include <png.h>

#include <vector>

// The archive's pictures are decoded by our own reader: a valid picture of any kind comes out as the
// framework's reader gives it, and a picture damaged anywhere, in any byte or cut short at any length,
// gives a null image or a picture of its own size, never a crash.
namespace
{
// Colour type and depth go to png_set_IHDR unchanged, so each pair must be one that PNG allows,
// such as a palette of at most 8 bits.
struct PngKind
{
    const char* what;
    int colourType;
    int bitDepth;
    bool interlaced = false;
    // Adds a tRNS chunk: an alpha for each palette entry, or one transparent colour for grey and
    // RGB.
    bool transparency = false;
};

void pngTestWrite(png_structp png, png_bytep data, size_t length)
{
    // The pointer comes back as the untyped one given to png_set_write_fn, so that call must pass
    // a juce::MemoryOutputStream.
    static_cast<juce::MemoryOutputStream*>(png_get_io_ptr(png))->write(data, length);
}

// Has to exist though it does nothing: given a null flush function, libpng may fall back to its
// own, which treats the stream pointer as a FILE.
void pngTestFlush(png_structp) {}

[[noreturn]] void pngTestFail(png_structp png, png_const_charp)
{
    // libpng's error handler must not return. The 1 becomes setjmp's second result in
    // pngTestWriteRows, which then returns false.
    png_longjmp(png, 1);
}

// Writes the rows with libpng, as a painter other than ours might.
bool pngTestWriteRows(png_structp png, png_infop info, const PngKind& kind, int width, int height,
                      juce::MemoryOutputStream* out, png_bytepp rows, png_colorp palette, png_bytep alphas)
{
    // Must come before any libpng call here that can fail. The jump skips destructors, so this
    // function keeps only plain structs as locals.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, out, pngTestWrite, pngTestFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.bitDepth,
                 kind.colourType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 16);
    if (kind.transparency)
    {
        png_color_16 transparent{};
        transparent.index = 3;
        transparent.gray = 3;
        transparent.red = transparent.green = transparent.blue = 3;
        // libpng takes the alphas for a palette picture and the single colour for the others, so
        // both are passed whatever the kind.
        png_set_tRNS(png, info, alphas, 16, &transparent);
    }
    // The damage test relies on this chunk: its bytes can change without touching the picture.
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("drawn for a test");
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    // Runs all the Adam7 passes itself when interlacing is set, so the rows are handed over once,
    // each at full width.
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// A small picture of that kind whose every sample differs from its neighbours.
juce::MemoryBlock pngOfKind(const PngKind& kind, int width = 13, int height = 7)
{
    const int channels = kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                         : kind.colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                        : 1;
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    // Kinds below 8 bits have one channel and pack their samples, rounded up to whole bytes: 13
    // pixels of 4 bits are 52 bits, so 7 bytes.
    const int rowBytes =
        kind.bitDepth < 8 ? (width * kind.bitDepth + 7) / 8 : width * channels * bytesPerSample;
    std::vector<png_byte> pixels(static_cast<size_t>(rowBytes * height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<png_byte>((i * 37 + 11) % 251);
    // The palette has 16 entries, so whole-byte indices are brought down to 0 to 15; 4-bit ones
    // cannot exceed 15.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE && kind.bitDepth == 8)
        for (auto& p : pixels)
            p = static_cast<png_byte>(p % 16);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The rows point into the pixel buffer, which must not be resized until the picture is
    // written.
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + y * rowBytes;
    png_color palette[16];
    png_byte alphas[16];
    for (int i = 0; i < 16; ++i)
    {
        palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                      static_cast<png_byte>(i * 5)};
        // Runs from 0, fully transparent, to 15 * 17 = 255, opaque.
        alphas[i] = static_cast<png_byte>(i * 17);
    }

    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngTestFail, nullptr);
    auto* info = png_create_info_struct(png);
    const bool written = pngTestWriteRows(png, info, kind, width, height, &out, rows.data(), palette, alphas);
    // Reached after a failed write too, since the jump ends inside pngTestWriteRows.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written) << kind.what;
    return out.getMemoryBlock();
}

const std::vector<PngKind>& pngKinds()
{
    static const std::vector<PngKind> kinds{
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"16-bit RGB, interlaced", PNG_COLOR_TYPE_RGB, 16, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8},
        {"4-bit palette with alphas, interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"RGBA, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    };
    return kinds;
}

bool samePictures(const juce::Image& a, const juce::Image& b)
{
    // The format is compared as well, because an opaque ARGB picture and an RGB one can give equal
    // pixels.
    if (a.getFormat() != b.getFormat() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(PngDecoding, EveryKindOfValidPictureDecodesAsTheFrameworksReaderGivesIt)
{
    for (const auto& kind : pngKinds())
    {
        const auto png = pngOfKind(kind);
        const auto ours = PngDecoding::decode(png.getData(), png.getSize());
        juce::MemoryInputStream in(png, false);
        const auto theirs = juce::PNGImageFormat().decodeImage(in);
        // Checked before comparing, as two null images would pass for the same picture.
        ASSERT_TRUE(ours.isValid()) << kind.what;
        ASSERT_TRUE(theirs.isValid()) << kind.what;
        EXPECT_EQ(ours.getWidth(), 13) << kind.what;
        EXPECT_TRUE(samePictures(ours, theirs)) << kind.what;
        // The two defaults differ, so a property absent from both images fails instead of
        // matching.
        EXPECT_EQ(ours.getProperties()->getWithDefault("originalImageHadAlpha", -1),
                  theirs.getProperties()->getWithDefault("originalImageHadAlpha", -2))
            << kind.what;
    }
    // A picture as JUCE writes it, the way our painter draws them.
    juce::Image drawn(juce::Image::ARGB, 40, 30, true);
    {
        // The inner scope ends the Graphics before the image is read.
        juce::Graphics g(drawn);
        g.setGradientFill(juce::ColourGradient(juce::Colours::red.withAlpha(0.2f), 0.0f, 0.0f,
                                               juce::Colours::blue, 40.0f, 30.0f, false));
        g.fillEllipse(2.0f, 2.0f, 36.0f, 26.0f);
    }
    juce::MemoryOutputStream written;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(drawn, written));
    juce::MemoryInputStream in(written.getData(), written.getDataSize(), false);
    EXPECT_TRUE(samePictures(PngDecoding::decode(written.getData(), written.getDataSize()),
                             juce::PNGImageFormat().decodeImage(in)));
}

TEST(PngDecoding, EveryByteDamagedAndEveryCutGivesThePictureOrANullImage)
{
    const PngKind kinds[] = {
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"4-bit palette with alphas, interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true}};
    for (const auto& kind : kinds)
    {
        const auto png = pngOfKind(kind, 9, 5);
        int nulls = 0, pictures = 0;
        const auto decode = [&](const juce::MemoryBlock& bytes, const juce::String& how)
        {
            const auto image = PngDecoding::decode(bytes.getData(), bytes.getSize());
            if (!image.isValid())
                ++nulls;
            else
            {
                ++pictures;
                // The picture's own size: the header's bytes are covered by their checksum.
                EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(9, 5)) << kind.what << ", " << how;
            }
        };
        for (size_t at = 0; at < png.getSize(); ++at)
            for (const int mask : {0x01, 0x10, 0x80, 0xff})
            {
                auto damaged = png;
                // No mask is zero, so the byte really changes: 0x89 ^ 0xff gives 0x76.
                damaged[at] = static_cast<char>(damaged[at] ^ mask);
                decode(damaged, "byte " + juce::String(static_cast<int>(at)) + " ^ " + juce::String(mask));
            }
        // Stops one short of the full size, so even a file lacking just its last byte must give a
        // null image. These decodes stay out of the two counts.
        for (size_t length = 0; length < png.getSize(); ++length)
        {
            juce::MemoryBlock cut(png.getData(), length);
            const auto image = PngDecoding::decode(cut.getData(), cut.getSize());
            EXPECT_FALSE(image.isValid()) << kind.what << ", cut to " << length;
        }
        // Damage to the comment is forgiven; nearly every other byte is the picture's.
        EXPECT_GT(nulls, static_cast<int>(png.getSize()) * 2) << kind.what;
        // With four decodes a byte, the check above wants more than half to fail; this one keeps a
        // decoder that refuses everything from passing.
        EXPECT_GT(pictures, 0) << kind.what;
        EXPECT_TRUE(PngDecoding::decode(png.getData(), png.getSize()).isValid()) << kind.what;
    }
    EXPECT_FALSE(PngDecoding::decode(nullptr, 0).isValid());
    // Six bytes, fewer than the eight of a PNG signature.
    EXPECT_FALSE(PngDecoding::decode("<svg/>", 6).isValid());
}
