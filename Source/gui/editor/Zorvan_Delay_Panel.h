#pragma once

#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/SwitchLookAndFeelBase.h"

/**
    The stereo delay: amount, feedback, the left and right times, the crossover mode and the time link,
    with the effect's bypass light and lock.

    The time link is the processor's (it holds with the editor closed and lets a loading patch set its own
    times): the link switch only sets "DelayTimeSync", and the two time knobs follow their parameters.
*/
class Zorvan_Delay_Panel : public Zorvan_Panel_With_Modded_Params, public Zorvan_Effect_Panel_Base
{
public:
    Zorvan_Delay_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                       Zorvan_XMod_Panel& xmodPanel, juce::ValueTree& effectData);
    ~Zorvan_Delay_Panel() override;

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;

    // An icon switch's off picture follows the skin; its on picture is the same in every skin.
    class IconSwitchLookAndFeel : public SwitchLookAndFeelBase
    {
    public:
        explicit IconSwitchLookAndFeel(juce::String iconName);
        void loadImages(StyleSheet2::Skin newSkin);

    private:
        juce::String icon;
    };
    struct DelayCrossoverButtonLookAndFeel : IconSwitchLookAndFeel
    {
        DelayCrossoverButtonLookAndFeel()
            : IconSwitchLookAndFeel("Delay-arrow-icon")
        {
        }
    };
    struct DelayTimeLinkButtonLookAndFeel : IconSwitchLookAndFeel
    {
        DelayTimeLinkButtonLookAndFeel()
            : IconSwitchLookAndFeel("Delay-link-icon")
        {
        }
    };

    TK_ModdedComponentWrapper amountKnob;
    TK_ModdedComponentWrapper feedbackKnob;
    TK_ModdedComponentWrapper leftTimeKnob;
    TK_ModdedComponentWrapper rightTimeKnob;
    AttachedImageSwitch modeSwitch;
    AttachedImageSwitch timeLinkSwitch;

private:
    DelayCrossoverButtonLookAndFeel crossoverLook;
    DelayTimeLinkButtonLookAndFeel timeLinkLook;

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Delay_Panel)
};
