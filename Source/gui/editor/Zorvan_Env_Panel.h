#pragma once

#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AttachedDisplays.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/TK_ModdedComponentWrapper.h"

/**
    The AR and ADSR envelopes with their trigger switches, and where key velocity and aftertouch go: each of
    the two destination displays chooses a destination, and the amount slider beside it is re-bound to that
    destination's amount parameter whenever the destination changes (user, automation or patch load).

    A re-bound amount slider is wholly the new parameter's: its attachment, its MIDI-learn and X-mod target
    name, its macro coronas and its X-mod modulation ring.
*/
class Zorvan_Env_Panel : public Zorvan_Panel_With_Modded_Params
{
public:
    struct AR
    {
        AR();
        virtual ~AR();
        TK_ModdedComponentWrapper attack;
        TK_ModdedComponentWrapper release;
        JUCE_DECLARE_NON_COPYABLE(AR)
    };

    struct ADSR : AR
    {
        ADSR();
        TK_ModdedComponentWrapper decay;
        TK_ModdedComponentWrapper sustain;
    };

    Zorvan_Env_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                     Zorvan_XMod_Panel& xmodPanel);
    ~Zorvan_Env_Panel() override;

    void resized() override;
    void setEditorTransform(juce::AffineTransform transform) override;

    /** The amount parameter of a destination index; empty outside the destination list. */
    static juce::String aftertouchAmountID(int destination);
    static juce::String velocityAmountID(int destination);

    AR ar;
    ADSR adsr;
    TK_ModdedComponentWrapper velocityAmount;
    TK_ModdedComponentWrapper aftertouchAmount;
    AttachedImageSwitch arTriggerSource;
    AttachedImageSwitch adsrAutoRepeat;
    AttachedImageSwitch adsrTriggerSource;
    AttachedChoiceDisplay aftertouchDestination;
    AttachedChoiceDisplay velocityDestination;

private:
    void bindAmount(TK_ModdedComponentWrapper& amount, const juce::String& parameterID);
    void followDestination(AttachedChoiceDisplay& destination, const juce::String& destinationID,
                           TK_ModdedComponentWrapper& amount, juce::String (*amountID)(int));

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Env_Panel)
};
