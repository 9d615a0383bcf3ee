#pragma once

#include "gui/editor/Zorvan_XMod_Panel_Base.h"

/** The X-mod envelope of the selected parameter: amount and velocity knobs, five time and level sliders. */
class Zorvan_XADSR_Panel : public Zorvan_XMod_Panel_Base
{
public:
    Zorvan_XADSR_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                       const juce::String& selectedParameter);
    ~Zorvan_XADSR_Panel() override;

    void resized() override;
    int collectSettings(XModClipboard::Entries& entries, int start) override;

    TK_XModComponentWrapper envAmp, envVelo, envAttack, envDecay, envSusLvl, envSusTime, envRelease;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_XADSR_Panel)
};
