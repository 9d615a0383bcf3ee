/*
 * Paints the large knob by handing the inherited drawing routine two areas, the full slider bounds
 * and a smaller one for the knob, and supplies the tick colour that both knob classes here share.
 * That colour is looked up from the current skin on each call, so nothing has to be refreshed when
 * the skin changes.
 */
#include "gui/foundation/Zorvan_LargeKnob_LookAndFeel.h"

#include "gui/foundation/DataArchive.h"

namespace
{
juce::Colour largeKnobTickColour(StyleSheet2::Skin skin, juce::Colour gold)
{
    return skin == StyleSheet2::blackGold ? gold : juce::Colours::white.darker(0.4f);
}
} // namespace

Zorvan_LargeKnob_LookAndFeel::Zorvan_LargeKnob_LookAndFeel()
{
    setKnobStrip(DataArchive::shared().getImage(largeKnobName));
}

juce::Colour Zorvan_LargeKnob_LookAndFeel::getSkinColour1()
{
    return largeKnobTickColour(skin, colourA);
}

juce::Colour Zorvan_PanSpreadKnob_LookAndFeel::getSkinColour1()
{
    return largeKnobTickColour(skin, colourA);
}

void Zorvan_LargeKnob_LookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float startAngle, float endAngle,
                                                    juce::Slider& slider)
{
    // No shadow; the knob inset on every side by a twentieth of the width, truncated toward zero.
    const auto d = static_cast<int>(static_cast<double>(width) * -0.05);
    // d is zero or negative, so subtracting it moves the corner inwards: width 90 gives -4, hence
    // an area 4 further in and 82 wide. Below width 20 nothing is inset.
    const juce::Rectangle<int> knobArea(x - d, y - d, juce::jmax(0, width + 2 * d),
                                        juce::jmax(0, height + 2 * d));
    drawKnob(g, slider, {x, y, width, height}, sliderPos, startAngle, endAngle, false, knobArea);
}
