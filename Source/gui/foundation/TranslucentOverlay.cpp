/*
 * Paints from the stored opacity, fixed at construction, and corner size. A skin change goes
 * through setCornerSize, which also asks for the repaint; writing the public field directly would
 * leave the old corners on screen.
 */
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

void TranslucentOverlay::setCornerSize(float newCornerSize)
{
    cornerSize = newCornerSize;
    repaint();
}

void TranslucentOverlay::setCornersForSkin(int skin)
{
    if (skin == 0 || skin == 2)
        setCornerSize(0.0f);
    else if (skin == 1)
        setCornerSize(33.0f);
}
