#pragma once

#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"

/** The distortion: gain and tone, with the effect's bypass light and lock. The lock also keeps the
    distortion type, which has no control here. */
class Zorvan_Distortion_Panel : public Zorvan_Panel_With_Modded_Params, public Zorvan_Effect_Panel_Base
{
public:
    Zorvan_Distortion_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                            Zorvan_XMod_Panel& xmodPanel, juce::ValueTree& effectData);
    ~Zorvan_Distortion_Panel() override;

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;

    TK_ModdedComponentWrapper gainKnob;
    TK_ModdedComponentWrapper toneKnob;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_Distortion_Panel)
};
