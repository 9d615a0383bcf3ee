#pragma once

#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/StyleSheet2.h"
#include "gui/foundation/XModFocusCorners.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

class TKJuce_Slider;

// The effects knob: a film strip of 127 positions stacked vertically, drawn over its shadow strip inside a
// ring of ticks, with the states the modulation system gives a knob: the X-mod glow, the macro-assignment
// ring (which blinks after a drop), the macro modulation arc, the X-mod focus corners and the MIDI-learn
// number. Pictures are taken from the archive once, the glow frames the first time each is needed.
class Zorvan_SmallKnob_LookAndFeel : public juce::LookAndFeel_V4, public StyleSheet2
{
public:
    Zorvan_SmallKnob_LookAndFeel();

    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider&) override;

    void drawTickRing(juce::Graphics&, int width, int height, float thickness, juce::Colour colour);
    void drawFocusCorners(juce::Graphics&, TKJuce_Slider&);
    void drawGlowFrame(juce::Graphics&, int x, int y, int width, int height, float glow);
    void drawModulationArc(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float amount);

    // The frame of a strip of 127 for a slider position: 0 to 126.
    int frameFor(float sliderPos) const;
    static juce::String glowFrameName(int frame); // 0 to 99

    static constexpr int numGlowFrames = 100;
    static inline const juce::String smallKnobName{"Z3_effects_knob.png"};
    static inline const juce::String shadowName{"Z3_effects_knob_shadow.png"};
    static inline const juce::String largeKnobName{"Z3-Vintage-knob-3200.png"};

protected:
    // The whole knob: ticks, focus corners, the shadow when asked, glow, assignment ring, the frame drawn
    // into knobArea with the modulation arc around it, and the learn number; the framework's knob for a
    // slider of another kind.
    void drawKnob(juce::Graphics&, juce::Slider&, juce::Rectangle<int> bounds, float sliderPos,
                  float startAngle, float endAngle, bool withShadow, juce::Rectangle<int> knobArea);
    void setKnobStrip(juce::Image strip);
    void drawFrame(juce::Graphics&, const juce::Image& strip, juce::Rectangle<int> destination,
                   float sliderPos, const juce::Slider& shownBy);
    bool showsAssignmentRing(const TKJuce_Slider&) const;
    // The shadow's frame and the knob's over it, in one picture.
    void drawShadowedFrame(juce::Graphics&, juce::Rectangle<int> bounds, float sliderPos,
                           const juce::Slider& shownBy);
    // The eleven ticks themselves.
    void strokeTickRing(juce::Graphics&, int width, int height, float thickness, juce::Colour colour);
    void drawMidiLearn(juce::Graphics&, TKJuce_Slider&, int width);
    // Where the strip's frames differ from one another, in the area a frame is drawn into, with a margin of
    // a device pixel for the resampling; empty for a strip without frames.
    juce::Rectangle<int> turningPartOf(const juce::Image& strip, juce::Rectangle<int> destination,
                                       float pixelsPerUnit);

    juce::Image knobStrip;
    juce::Image shadowStrip;
    int numFrames = 127;
    int frameHeight = 0;
    int frameWidth = 0;

private:
    XModFocusCorners focusCorners;
    std::array<juce::Image, numGlowFrames> glowFrames;
    std::array<bool, numGlowFrames> glowFrameLoaded{};
    // Per strip (by its pixels): where in a frame its frames differ, found once.
    std::vector<std::pair<const juce::ImagePixelData*, juce::Rectangle<int>>> turningParts;
    // The strips' frames, the glow and the tick rings at the window's scale.
    juce::SharedResourcePointer<ScaledImageCache> pictures;
};
