/*
 * Draws icons as white shapes in unit coordinates and keeps the finished pictures in the picture
 * cache, so a picture is drawn only when the cache has none under its key.
 */
#include "gui/browser/BrowserIcons.h"

#include "gui/foundation/PictureCache.h"

namespace BrowserIcons
{
namespace
{
// Keys of the pictures in the picture cache, shared by every browser of the process.
constexpr juce::int64 clearIconCacheKey = 0x5a3342726f7731; // "Z3Brow1"

constexpr float iconLineWidth = 0.1f;

// Draws a picture in white through draw, which works in the unit square.
template <typename Draw> juce::Image renderWhiteIcon(juce::int64 cacheKey, Draw&& draw)
{
    if (auto cached = PictureCache::find(cacheKey); cached.isValid())
        return cached;
    // The last argument clears the pixels to transparent, so only the drawn shape is opaque.
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    {
        // The inner block ends the graphics context, and with it any drawing still outstanding,
        // before the image is cached and returned.
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        const auto side = static_cast<float>(iconSize);
        g.addTransform(juce::AffineTransform::scale(side, side));
        draw(g);
    }
    PictureCache::keep(image, cacheKey);
    return image;
}
} // namespace

juce::Image clear()
{
    return renderWhiteIcon(clearIconCacheKey,
                           [](juce::Graphics& g)
                           {
                               const juce::PathStrokeType line(iconLineWidth, juce::PathStrokeType::curved,
                                                               juce::PathStrokeType::rounded);
                               juce::Path ring;
                               // Half the line width falls outside the ellipse, so the ring spans
                               // 0.02 to 0.98 and is not cut off at the picture's edge.
                               ring.addEllipse(0.07f, 0.07f, 0.86f, 0.86f);
                               g.strokePath(ring, line);
                               juce::Path cross;
                               // Two separate strokes; with round caps they reach about 0.29 from
                               // the centre, clear of the ring's inner edge at 0.38.
                               cross.startNewSubPath(0.33f, 0.33f);
                               cross.lineTo(0.67f, 0.67f);
                               cross.startNewSubPath(0.67f, 0.33f);
                               cross.lineTo(0.33f, 0.67f);
                               g.strokePath(cross, line);
                           });
}
} // namespace BrowserIcons
