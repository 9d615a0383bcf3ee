#pragma once

#include "gui/editor/AttachedPPCSlider.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedDisplays.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/SwitchLookAndFeelBase.h"
#include "gui/foundation/TK_FilmStripComponentWrapper.h"

/**
    The left-most synth panel: sub-oscillator tuning, the noise colour, the octave shift, the two glides and
    the performance controls: three spring-back pads (bend down, modulation depth, bend up), the rate of the
    modulation LFO and the bend range. Live bars beside and under the pads show the bend and the modulation
    depth as they are, whoever moves them (the pads, MIDI, host automation).
*/
class Zorvan_SubOsc_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    Zorvan_SubOsc_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                        Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_SubOsc_Panel() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The noise switch keeps its white and pink pictures in every skin.
    class NoiseSwitchLookAndFeel : public SwitchLookAndFeelBase
    {
    };

    static constexpr juce::uint32 barColour = 0xff14c92e;
    static constexpr int barThickness = 8;

    // Where the bars are drawn for the present bend and modulation depth (empty when none is drawn).
    juce::Rectangle<int> getBendBarArea() const;
    juce::Rectangle<int> getLfoDepthBarArea() const;

    AttachedImageSwitch noiseSwitch;
    NoiseSwitchLookAndFeel noiseSwitchLookAndFeel;
    TK_ModdedComponentWrapper subOscCoarse, subOscFine, portamento, vco2Portamento;
    TK_ModdedComponentWrapper ppcLfoRate;
    AttachedPPCSlider bendDownPad, lfoDepthPad, bendUpPad;
    Tarvik::AsyncAudioParameterListener lfoDepthListener, bendListener;
    AttachedDisplay bendRange;
    TK_FilmStripComponentWrapper octaveShift;

private:
    void bindPad(AttachedPPCSlider& pad, const juce::String& parameterID);
    void repaintBarsThatMoved();

    // The bars as last drawn, or asked to be drawn.
    juce::Rectangle<int> shownBendBar, shownLfoDepthBar;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_SubOsc_Panel)
};
