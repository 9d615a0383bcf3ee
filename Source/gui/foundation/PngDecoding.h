#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Decodes the PNG pictures of the resource archive. The framework's PNG reader, built on the system's
// libpng, returns into the library from its error handler, and a damaged picture then takes the host down
// with it; here every error of the library ends the decoding, and whatever a file holds gives either its
// picture or a null image. The picture is the one the framework's reader would give: the same pixel
// format, the same conversions.
namespace PngDecoding
{
// Sides and pixel counts beyond these are refused before anything is allocated: no picture of the editor
// comes near them, a damaged header may claim anything.
constexpr int maximumSide = 32768;
constexpr juce::int64 maximumPixels = juce::int64(1) << 24;

// True when the data starts with the PNG signature.
bool hasPngSignature(const void* data, size_t size);

// The picture, or a null image when the data is not a whole, valid PNG picture within the limits above.
juce::Image decode(const void* data, size_t size);
} // namespace PngDecoding
