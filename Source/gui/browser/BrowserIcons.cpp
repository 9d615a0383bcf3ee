#include "gui/browser/BrowserIcons.h"

namespace BrowserIcons
{
namespace
{
constexpr float iconLineWidth = 0.1f;

// Draws a picture in white through draw, which works in the unit square.
template <typename Draw> juce::Image renderWhiteIcon(Draw&& draw)
{
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        const auto side = static_cast<float>(iconSize);
        g.addTransform(juce::AffineTransform::scale(side, side));
        draw(g);
    }
    return image;
}
} // namespace

Pictures::Pictures()
    : clear(renderWhiteIcon(
          [](juce::Graphics& g)
          {
              const juce::PathStrokeType line(iconLineWidth, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded);
              juce::Path ring;
              ring.addEllipse(0.07f, 0.07f, 0.86f, 0.86f);
              g.strokePath(ring, line);
              juce::Path cross;
              cross.startNewSubPath(0.33f, 0.33f);
              cross.lineTo(0.67f, 0.67f);
              cross.startNewSubPath(0.67f, 0.33f);
              cross.lineTo(0.33f, 0.67f);
              g.strokePath(cross, line);
          }))
{
}
} // namespace BrowserIcons
