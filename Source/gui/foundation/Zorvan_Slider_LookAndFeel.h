#pragma once

#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/StyleSheet2.h"
#include "gui/foundation/XModFocusCorners.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TKJuce_Slider;

// The faders of the panels: a thumb picture over the panel's own track, with the X-mod glow, the channel
// grading that marks a macro assignment (and blinks after a drop), the macro modulation strip, the X-mod
// focus corners and the MIDI-learn number. The pictures are taken from the archive once, and the skin's
// grading again on a skin change.
class Zorvan_Slider_LookAndFeel : public juce::LookAndFeel_V4, public StyleSheet2
{
public:
    Zorvan_Slider_LookAndFeel();

    void setSkin(Skin newSkin) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;

    virtual void drawChannelGrading(juce::Graphics&, TKJuce_Slider&);
    void drawFocusCorners(juce::Graphics&, TKJuce_Slider&);

    static juce::String staticGlowName() { return "xmod slider static glow new.png"; }
    static juce::String glowName() { return "xmod slider glow new.png"; }

protected:
    // The grading stretched from `margin` pixels below the top to `margin + 32` above the bottom.
    void drawGradingWithMargin(juce::Graphics&, TKJuce_Slider&, int margin);

private:
    juce::Image grading, staticGlow, glow;
    // The pictures at the window's scale.
    juce::SharedResourcePointer<ScaledImageCache> pictures;
    XModFocusCorners focusCorners;
};

// The faders of X-modulatable parameters: a shorter channel grading.
class Zorvan_XMod_Slider_LookAndFeel : public Zorvan_Slider_LookAndFeel
{
public:
    void drawChannelGrading(juce::Graphics&, TKJuce_Slider&) override;
};
