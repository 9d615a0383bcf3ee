/*
 * Provides the shading that painters layer onto their shapes: shadows, glows, face gradients, rims
 * and pixel noise. The gradient functions only return a fill for the caller to set, while the
 * shadow, glow and bevel functions draw at once and change the current fill, so a caller sets its
 * own fill again afterwards. Noise is applied to an image's pixels directly. Nothing is kept
 * between calls.
 */
#include "Light.h"

namespace Light
{
void castShadow(juce::Graphics& g, const juce::Path& shape, float radius, juce::Point<int> offset,
                float opacity)
{
    juce::DropShadow(juce::Colours::black.withAlpha(opacity), juce::roundToInt(radius), offset)
        .drawForPath(g, shape);
}

juce::ColourGradient raised(juce::Colour base, juce::Rectangle<float> area, float amount)
{
    return juce::ColourGradient(base.brighter(amount), area.getTopLeft(), base.darker(amount),
                                area.getBottomRight(), false);
}

juce::ColourGradient recessed(juce::Colour base, juce::Rectangle<float> area, float amount)
{
    return juce::ColourGradient(base.darker(amount), area.getTopLeft(), base.brighter(amount * 0.5f),
                                area.getBottomLeft(), false);
}

juce::ColourGradient dome(juce::Colour base, juce::Point<float> centre, float radius, float amount)
{
    // With radius 100 the spot lies 38 left of and 42 above the centre, and the gradient ends 145
    // from it; the far rim is about 157 away, so its last stretch stays at the darkest colour.
    const auto spot = centre.translated(-0.38f * radius, -0.42f * radius);
    juce::ColourGradient gradient(base.brighter(amount), spot, base.darker(amount * 0.8f),
                                  spot.translated(1.45f * radius, 0.0f), true);
    gradient.addColour(0.45, base);
    return gradient;
}

void bevel(juce::Graphics& g, const juce::Path& shape, float thickness, float opacity, bool sunken)
{
    const auto area = shape.getBounds();
    auto lit = juce::Colours::white.withAlpha(opacity);
    auto dark = juce::Colours::black.withAlpha(opacity * 1.2f);
    if (sunken)
        std::swap(lit, dark);
    juce::ColourGradient gradient(lit, area.getTopLeft(), dark, area.getBottomRight(), false);
    // The clear middle stop makes the rim fade out between its lit and dark ends instead of
    // passing through grey.
    gradient.addColour(0.5, juce::Colours::transparentBlack);
    g.setGradientFill(gradient);
    g.strokePath(shape, juce::PathStrokeType(thickness));
}

void addNoise(juce::Image& image, float amount, juce::int64 seed)
{
    juce::Random random(seed);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* row = pixels.getLinePointer(y);
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = row + x * pixels.pixelStride;
            // One offset is shared by the three colour bytes, so brightness shifts rather than
            // hue; amount 0.01 gives at most about 2.55 levels either way. Pixels need at least
            // three bytes, and a fourth is left alone.
            const auto delta = (random.nextFloat() - 0.5f) * 2.0f * amount * 255.0f;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(p[c] + delta)));
        }
    }
}

void glow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius)
{
    juce::DropShadow(colour, juce::roundToInt(radius), {}).drawForPath(g, shape);
}
} // namespace Light
