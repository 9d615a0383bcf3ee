#pragma once

#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/TK_ModdedComponentWrapper.h"

/**
    The global LFO (rate, tempo sync, retrigger) and the sample-and-hold mixer (two source levels and their
    source switches, the trigger source and the output lag).

    While "LFOSync" is on the rate slider drags in note values; when the user switches sync on, the rate
    moves to the nearest note value of the LFO's list.
*/
class Zorvan_SampleHold_LFO_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    Zorvan_SampleHold_LFO_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                                Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_SampleHold_LFO_Panel() override;

    void resized() override;

    TK_ModdedComponentWrapper lfoRate;
    TK_ModdedComponentWrapper shLevel1;
    TK_ModdedComponentWrapper shLevel2;
    TK_ModdedComponentWrapper shOutputLag;
    Tarvik::AsyncAudioParameterListener lfoSyncListener;
    AttachedOnOffSwitch lfoSync;
    AttachedOnOffSwitch lfoRetrigger;
    AttachedImageSwitch shSource1;
    AttachedImageSwitch shSource2;
    AttachedImageSwitch shTriggerSource;

private:
    JUCE_DECLARE_NON_COPYABLE(Zorvan_SampleHold_LFO_Panel)
};
