#pragma once

#include <juce_graphics/juce_graphics.h>

// One light from the top left for every part.
namespace Light
{
// The soft shadow a raised part casts down and to the right.
void castShadow(juce::Graphics& g, const juce::Path& shape, float radius, juce::Point<int> offset,
                float opacity = 0.42f);

// Lighter at the top left, darker at the bottom right of the area.
juce::ColourGradient raised(juce::Colour base, juce::Rectangle<float> area, float amount);
// Darker at the top, lighter at the bottom: a recess.
juce::ColourGradient recessed(juce::Colour base, juce::Rectangle<float> area, float amount);

// A lit dome: a radial gradient whose bright spot sits up and to the left of the centre.
juce::ColourGradient dome(juce::Colour base, juce::Point<float> centre, float radius, float amount);

// A bevelled rim: light on the top-left half of the outline, dark on the bottom-right.
void bevel(juce::Graphics& g, const juce::Path& shape, float thickness, float opacity, bool sunken = false);

// A very faint luminance noise with a fixed seed so that large fills do not band and every build makes the
// same bytes.
void addNoise(juce::Image& image, float amount, juce::int64 seed);

// A glow of the colour falling off from the path's outline.
void glow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius);
} // namespace Light
