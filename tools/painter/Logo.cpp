// The editor's logo: the instrument's name over the maker's, white with an orange dot.
#include "Painter.h"

#include "gui/foundation/EmbeddedFonts.h"

namespace Painter
{
juce::Image logo(int width, int height)
{
    // Created cleared, so everything outside the lettering stays transparent.
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto orange = juce::Colour(0xfffe5000);

    const auto title = EmbeddedFonts::font(EmbeddedFonts::oswald(), h * 0.84f).withExtraKerningFactor(0.05f);
    const juce::String name = "ZORVAN3";
    const auto nameWidth = title.getStringWidthFloat(name);
    const auto dot = h * 0.12f;
    const auto gap = dot * 0.6f;
    // The name is only ever squeezed, never stretched. At 400 x 152 the dot is 18.24 and the gap
    // about 10.94, which leaves about 366.8 for the name; a wider one is scaled down to fit.
    const auto scale = juce::jmin(1.0f, (w - dot - gap - 4.0f) / nameWidth);
    const auto nameFont = title.withHorizontalScale(scale);
    const auto drawnWidth = nameWidth * scale;
    // Name, gap and dot are centred as one block, so the name alone sits slightly left of the
    // middle.
    const auto left = (w - drawnWidth - dot - gap) * 0.5f;

    g.setColour(juce::Colours::white);
    g.setFont(nameFont);
    const auto baseline = h * 0.7f;
    g.drawSingleLineText(name, juce::roundToInt(left), juce::roundToInt(baseline));
    g.setColour(orange);
    // The dot's lower edge rests on the name's baseline.
    g.fillEllipse(left + drawnWidth + gap, baseline - dot, dot, dot);

    const auto maker = EmbeddedFonts::font(EmbeddedFonts::oswald(), h * 0.2f).withExtraKerningFactor(0.5f);
    g.setFont(maker);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    const juce::String makerName = "TARVIK";
    const auto makerWidth = maker.getStringWidthFloat(makerName);
    // The maker's name ends where the instrument's name ends, leaving the dot to stand out beyond
    // both.
    g.drawSingleLineText(makerName, juce::roundToInt(left + drawnWidth - makerWidth),
                         juce::roundToInt(h * 0.93f));
    g.setColour(orange);
    // The bar fills the rest of that row, stopping 0.08 of the height before the maker's name.
    g.fillRect(juce::Rectangle<float>(left, h * 0.93f - h * 0.085f, drawnWidth - makerWidth - h * 0.08f,
                                      h * 0.035f));
    return image;
}
} // namespace Painter
