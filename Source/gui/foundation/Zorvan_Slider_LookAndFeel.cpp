/*
 * Draws a vertical fader in layers: focus corners, channel grading, modulation glow and macro
 * corona first, then the thumb, then the MIDI overlay while learning. What appears depends on
 * state read from the TKJuce_Slider at each paint; any other slider gets the stock JUCE drawing.
 * Painting also writes back, since the thumb's rectangle is stored in the slider. The X-mod
 * variant changes only the top margin of the grading, through a virtual call made by the shared
 * background code.
 */
#include "gui/foundation/Zorvan_Slider_LookAndFeel.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/SkinImages.h"
#include "gui/foundation/TKJuce_Slider.h"

Zorvan_Slider_LookAndFeel::Zorvan_Slider_LookAndFeel()
{
    skin = orange;
    const auto& archive = DataArchive::shared();
    grading = archive.getImage(SkinImages::channelGrading(skin));
    staticGlow = archive.getImage(staticGlowName());
    glow = archive.getImage(glowName());
}

void Zorvan_Slider_LookAndFeel::setSkin(Skin newSkin)
{
    StyleSheet2::setSkin(newSkin);
    // Only the grading is reloaded here; the two glow pictures stay as the constructor loaded
    // them.
    grading = DataArchive::shared().getImage(SkinImages::channelGrading(skin));
}

int Zorvan_Slider_LookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    const auto* s = dynamic_cast<TKJuce_Slider*>(&slider);
    if (s == nullptr)
        return LookAndFeel_V4::getSliderThumbRadius(slider);
    if (!s->getThumbImage().isValid())
        return 0;
    // Two thirds of the picture's height, truncated: a thumb 50 high gives 33.
    return static_cast<int>(static_cast<double>(s->getThumbImage().getHeight()) / 1.5);
}

void Zorvan_Slider_LookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float minSliderPos, float maxSliderPos,
                                                 juce::Slider::SliderStyle style, juce::Slider& slider)
{
    auto* s = dynamic_cast<TKJuce_Slider*>(&slider);
    if (s == nullptr)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }

    drawLinearSliderBackground(g, x, y - 15, width, height + 20, sliderPos, minSliderPos, maxSliderPos, style,
                               slider);
    drawLinearSliderThumb(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);

    if (s->isMidiLearnActive())
    {
        const auto h = static_cast<float>(height);
        // Leaves a band in the middle of the slider: with a component height of 200 and a passed
        // height of 140 it starts at 84 and is 32 high, with 84 left below. The height is held at
        // 0 when 1.2 times the passed height exceeds the component.
        const juce::Rectangle<float> area(
            0.0f, 0.6f * h, static_cast<float>(juce::jmax(0, slider.getWidth())),
            juce::jmax(0.0f, static_cast<float>(slider.getHeight()) - 1.2f * h));
        s->drawMidiCCOverlay(g, area, 0.9f * area.getWidth());
    }
}

void Zorvan_Slider_LookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int, int width, int,
                                                           float sliderPos, float, float,
                                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    auto* s = dynamic_cast<TKJuce_Slider*>(&slider);
    if (s == nullptr)
        return;

    const auto w = slider.getWidth();
    // The track leaves 33 pixels above and 37 below: a slider 240 high has its track from 33 to
    // 203, 170 long. At heights under 70 the length becomes 0 instead of negative.
    const auto h1 = juce::jmax(0, slider.getHeight() - 33) + 33 - 37;
    const auto top = juce::jmin(h1, 33);
    const auto trackHeight = juce::jmax(0, h1 - 33);

    if (s->isXModulated && s->showXModFocus && s->isXModTarget)
        drawFocusCorners(g, *s);

    // A drop blink shows the grading even when the slider has no macro or its corona is hidden.
    if ((s->hasMacroAssignment() && s->isCoronaVisible() && !s->isTimerRunning()) || s->isDropBlinking())
        drawChannelGrading(g, *s);

    if (s->getModulationDepth() > 0.0f)
    {
        const juce::Rectangle<float> glowArea(19.0f, static_cast<float>(top - 3),
                                              static_cast<float>(juce::jmax(0, w - 36)),
                                              static_cast<float>(trackHeight + 6));
        if (staticGlow.isValid())
            pictures->drawStretched(g, staticGlow, glowArea);
        // The second glow grows with depth, from just above 0.3 to 1.0 at full depth; a depth of
        // 0.5 gives 0.65.
        g.setOpacity(0.3f + 0.7f * s->getModulationDepth());
        if (glow.isValid())
            pictures->drawStretched(g, glow, glowArea);
        // The graphics context keeps its opacity, so without this the thumb drawn later could come
        // out faded.
        g.setOpacity(1.0f);
    }

    const auto sum = s->getTotalMacroAmount();
    if (s->isCoronaVisible() && sum != 0.0f)
    {
        const auto colour = getSkinColour3();
        const auto p = static_cast<float>(slider.valueToProportionOfLength(slider.getValue()));
        const auto track = static_cast<float>(trackHeight);
        const auto magnitude = std::abs(sum);
        // Finds where the corona ends; a positive sum runs up, towards smaller y. With a track of
        // 170, the thumb at 118 and p at 0.5, a sum of 0.25 gives 118 - 39.75 - 7.5 = 70.75, and
        // -0.25 gives 118 + 38.75 + 5.5 = 162.25. The clamp below keeps the end on the track.
        auto e = sum > 0.0f ? sliderPos - (track - 11.0f) * magnitude - 15.0f * p
                            : sliderPos + (track - 15.0f) * magnitude + 11.0f * (1.0f - p);
        e = juce::jlimit(static_cast<float>(top), static_cast<float>(top) + track, e);
        auto gradientEnd = e;
        // A short corona fades in over its whole length. A longer one reaches full colour 40
        // pixels from the thumb and stays solid from there to its end.
        if (magnitude > 0.15f)
            gradientEnd = sum > 0.0f ? sliderPos - 40.0f : sliderPos + 40.0f;
        const auto xc = static_cast<float>(x + width / 4 + 2);

        g.setGradientFill(
            juce::ColourGradient(juce::Colour(0x00ffffff), xc, sliderPos, colour, xc, gradientEnd, false));
        if (sum > 0.0f)
            g.fillRect(juce::Rectangle<float>(xc, e, 6.0f, sliderPos - e));
        else
            g.fillRect(juce::Rectangle<float>(xc, sliderPos, 6.0f, e - sliderPos));
    }
}

void Zorvan_Slider_LookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int, int, int, int, float sliderPos,
                                                      float, float, juce::Slider::SliderStyle,
                                                      juce::Slider& slider)
{
    auto* s = dynamic_cast<TKJuce_Slider*>(&slider);
    if (s == nullptr || !s->getThumbImage().isValid())
        return;
    const auto& thumb = s->getThumbImage();
    const auto iw = thumb.getWidth();
    const auto ih = thumb.getHeight();
    const auto top = sliderPos - 0.5f * static_cast<float>(ih);
    // Records where the thumb was last painted, so the area is only as recent as the last paint.
    // The picture itself goes to whole pixels: a top of 77.5 is drawn at 77.
    s->thumbArea = {15.0f, top, static_cast<float>(iw), static_cast<float>(ih)};
    pictures->drawPart(g, thumb, {0, 0, iw, ih}, {15, static_cast<int>(top), iw, ih});
}

void Zorvan_Slider_LookAndFeel::drawChannelGrading(juce::Graphics& g, TKJuce_Slider& slider)
{
    drawGradingWithMargin(g, slider, 27);
}

void Zorvan_Slider_LookAndFeel::drawGradingWithMargin(juce::Graphics& g, TKJuce_Slider& slider, int margin)
{
    if (!grading.isValid())
        return;
    // The margin cancels out, leaving the bottom edge at the height minus 32, so it moves only the
    // top. At height 240 a margin of 27 gives 27 to 208 and a margin of 32 gives 32 to 208.
    const auto r = slider.getHeight() + margin - (margin + 32);
    // On a very short slider the top follows the bottom edge up, so the height is 0 and not
    // negative.
    const auto top = juce::jmin(r, margin);
    const auto h = r - top;
    pictures->drawStretched(g, grading, juce::Rectangle<int>(10, top, 55, h).toFloat());
}

void Zorvan_Slider_LookAndFeel::drawFocusCorners(juce::Graphics& g, TKJuce_Slider& slider)
{
    focusCorners.draw(g, {0, 20, juce::jmax(0, slider.getWidth()), juce::jmax(0, slider.getHeight() - 40)});
}

void Zorvan_XMod_Slider_LookAndFeel::drawChannelGrading(juce::Graphics& g, TKJuce_Slider& slider)
{
    drawGradingWithMargin(g, slider, 32);
}
