#pragma once

#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AttachedImageSwitch.h"

/**
    The controls of one oscillator: tuning, FM and pulse-width sliders, their source rockers and the one
    switch only that oscillator has. Index 0 is VCO 1, with the LFO-mode switch; index 1 is VCO 2, with the
    sync switch. The other oscillator's switch is never bound nor shown.
*/
class Zorvan_VCO_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    Zorvan_VCO_Panel(int oscillator, juce::AudioProcessorValueTreeState& tree, juce::Component& editor,
                     Zorvan_XMod_Panel& xmod);
    // As the main section builds it.
    Zorvan_VCO_Panel(juce::AudioProcessorValueTreeState& tree, juce::Component& editor, int oscillator,
                     Zorvan_XMod_Panel& xmod)
        : Zorvan_VCO_Panel(oscillator, tree, editor, xmod)
    {
    }
    ~Zorvan_VCO_Panel() override;

    void resized() override;

    int getIndex() const noexcept { return index; }

    TK_ModdedComponentWrapper coarseTune, fineTune, fmLfoDepth, fmEnvDepth, pulseWidth, pwmDepth;
    AttachedImageSwitch fmLfoShape, fmEnvSource, pwmSource;
    AttachedOnOffSwitch sync, lfoMode;

private:
    // This oscillator's parameter ID: "VCO1..." or "VCO2...".
    juce::String idOf(const char* name) const;

    const int index;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_VCO_Panel)
};
