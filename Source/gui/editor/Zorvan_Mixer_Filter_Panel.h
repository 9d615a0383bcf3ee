#pragma once

#include "gui/editor/Zorvan_FilterType_Switch.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/SliderAttachment.h"
#include "gui/foundation/TK_ModdedComponentWrapper.h"

#include <array>
#include <memory>

/**
    The mixer (the levels of noise or ring modulator, sub-oscillator and both oscillators, with their shape
    switches), the low-pass filter with its type lever, key tracking and modulation, the high-pass filter
    and the VCA.
*/
class Zorvan_Mixer_Filter_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    static constexpr int numSliders = 12;
    static constexpr int numRockers = 8;

    Zorvan_Mixer_Filter_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                              Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_Mixer_Filter_Panel() override;

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;

    // In the order of the layout table: cutoff, resonance, high-pass, VCA gain, then the lower row.
    std::array<std::unique_ptr<TK_ModdedComponentWrapper>, numSliders> sliders;
    Zorvan_FilterType_Switch filterTypeSwitch;
    std::unique_ptr<SliderAttachment> filterTypeAttachment;
    std::array<AttachedImageSwitch, numRockers> rockers;

    TK_ModdedComponentWrapper& sliderFor(const juce::String& parameterID);
    AttachedImageSwitch& rockerFor(const juce::String& parameterID);

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_Mixer_Filter_Panel)
};
