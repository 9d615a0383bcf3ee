#include "gui/foundation/TranslucentOverlay.h"

TranslucentOverlay::TranslucentOverlay(float opacityToUse, float cornerSizeToUse)
    : opacity(opacityToUse)
    , cornerSize(cornerSizeToUse)
{
}

TranslucentOverlay::~TranslucentOverlay() = default;

void TranslucentOverlay::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black.withAlpha(opacity));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), cornerSize);
}
