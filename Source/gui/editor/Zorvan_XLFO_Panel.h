#pragma once

#include "gui/editor/WaveformToggleButtonLookAndFeel.h"
#include "gui/editor/Zorvan_XMod_Panel_Base.h"
#include "gui/foundation/ValuedSwitchGroup.h"

#include <array>

/**
    The X-mod LFO of the selected parameter: depth, rate, fade-in, sample-and-hold, smoothing and resync
    sliders and ten shape switches, of which the one of the present shape is lit.
*/
class Zorvan_XLFO_Panel : public Zorvan_XMod_Panel_Base
{
public:
    static constexpr int numShapes = WaveformToggleButtonLookAndFeel::numShapes;

    Zorvan_XLFO_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                      const juce::String& selectedParameter);
    ~Zorvan_XLFO_Panel() override;

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    int collectSettings(XModClipboard::Entries& entries, int start) override;
    void reattachControls() override;

    ValuedOnOffSwitch& getShapeSwitch(int shape) { return shapeSwitches[static_cast<size_t>(shape)]; }
    WaveformToggleButtonLookAndFeel& getShapeLook(int shape)
    {
        return shapeLooks[static_cast<size_t>(shape)];
    }

    TK_XModComponentWrapper lfoDepth, lfoRate, lfoFadeIn, lfoSnH, lfoSmooth, lfoResync;

private:
    void initialiseLfoWaveSwitches();
    void attachShapeSwitches();

    std::array<WaveformToggleButtonLookAndFeel, numShapes> shapeLooks;
    std::array<ValuedOnOffSwitch, numShapes> shapeSwitches;
    // Listens to the selected parameter's shape and lights its switch; declared last, so it stops first.
    ValuedSwitchGroup shapeGroup;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_XLFO_Panel)
};
