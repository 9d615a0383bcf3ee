#pragma once

#include "gui/editor/MessageThreadRefresh.h"
#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"
#include "gui/foundation/AsyncAudioParameterListener.h"
#include "gui/foundation/AttachedImageSwitch.h"
#include "gui/foundation/Zorvan_RockerSwitchLookAndFeel.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <atomic>
#include <memory>

/**
    The stereo delay: amount, feedback, the left and right times, the crossover mode and the time link,
    with the effect's bypass light and lock.

    The time link: while "DelayTimeSync" is on, turning either time knob sets both delay times. Each knob
    carries a second, link attachment to the other channel's time, switched on and off with "DelayTimeSync".
    A patch load switches the link off until the patch has loaded, so that a patch keeps its own two times.
*/
class Zorvan_Delay_Panel : public Zorvan_Panel_With_Modded_Params,
                           public Zorvan_Effect_Panel_Base,
                           public TKJuce_UniversalPatchManager::Listener
{
public:
    Zorvan_Delay_Panel(juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                       Zorvan_XMod_Panel& xmodPanel, juce::ValueTree& effectData);
    ~Zorvan_Delay_Panel() override;

    void resized() override;
    void updateSkin(StyleSheet2::Skin skin) override;
    // Any thread: a restored project loads on the host's.
    void patchLoadStarting(TKJuce_UniversalPatchManager&) override;
    void patchChanged(TKJuce_UniversalPatchManager&) override;

    bool isTimeLinkOn() const noexcept;

    // The two icon switches: rockers whose off picture is the skin's icon and whose on picture is the lit
    // icon of every skin. A skin outside 0 to 2 has no off picture.
    class DelayCrossoverButtonLookAndFeel : public Zorvan_RockerSwitchLookAndFeel
    {
    public:
        DelayCrossoverButtonLookAndFeel();
        void loadSkinImages() override;
    };
    class DelayTimeLinkButtonLookAndFeel : public Zorvan_RockerSwitchLookAndFeel
    {
    public:
        DelayTimeLinkButtonLookAndFeel();
        void loadSkinImages() override;
    };

    TK_ModdedComponentWrapper amountKnob;
    TK_ModdedComponentWrapper feedbackKnob;
    TK_ModdedComponentWrapper leftTimeKnob;
    TK_ModdedComponentWrapper rightTimeKnob;
    // "DelayTimeL" on the right-time knob and "DelayTimeR" on the left-time knob.
    std::unique_ptr<SliderAttachment> rightKnobLinkAttachment;
    std::unique_ptr<SliderAttachment> leftKnobLinkAttachment;
    Tarvik::AsyncAudioParameterListener timeSyncListener;
    AttachedImageSwitch modeSwitch;
    AttachedImageSwitch timeLinkSwitch;

private:
    void setTimeLinkEnabled(bool enabled);
    // The link follows "DelayTimeSync", except while a patch loads. Message thread.
    void updateTimeLink();

    DelayCrossoverButtonLookAndFeel crossoverLook;
    DelayTimeLinkButtonLookAndFeel timeLinkLook;
    TKJuce_UniversalPatchManager* patchManager = nullptr;
    std::atomic<bool> patchLoading{false};
    MessageThreadRefresh linkRefresh{[this] { updateTimeLink(); }};

    JUCE_DECLARE_NON_COPYABLE(Zorvan_Delay_Panel)
};
