#include "gui/editor/Zorvan_Delay_Panel.h"

#include "gui/editor/LayoutCentre.h"
#include "gui/foundation/DataArchive.h"
#include "processor/ParameterIDs.h"
#include "processor/TempoSyncTables.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
juce::Point<int> delayCentre(const juce::String& key)
{
    return layoutCentre(PanelLayout::delay, key);
}
} // namespace

Zorvan_Delay_Panel::IconSwitchLookAndFeel::IconSwitchLookAndFeel(juce::String iconName)
    : icon(std::move(iconName))
{
    loadImages(StyleSheet2::orange);
}

void Zorvan_Delay_Panel::IconSwitchLookAndFeel::loadImages(StyleSheet2::Skin newSkin)
{
    static const char* const folders[] = {"White", "Black", "Orange"};
    if (newSkin < StyleSheet2::white || newSkin > StyleSheet2::orange)
        return;
    const auto& archive = DataArchive::shared();
    setImages(
        archive.getImage("Delay Switch Icons/On/" + icon + "-on.png"),
        archive.getImage("Delay Switch Icons/" + juce::String(folders[newSkin]) + "/" + icon + "-off.png"));
}

Zorvan_Delay_Panel::Zorvan_Delay_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                       juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                       juce::ValueTree& effectData)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , Zorvan_Effect_Panel_Base(this, effectData, Zorvan3AudioProcessor::DelayLock, getDelayParameterIDs())
{
    initialiseModulatableKnob(amountKnob, ParamIDs::DelayAmount);
    initialiseModulatableKnob(feedbackKnob, ParamIDs::DelayFeedback);
    for (auto [knob, id] :
         {std::pair{&leftTimeKnob, ParamIDs::DelayTimeL}, {&rightTimeKnob, ParamIDs::DelayTimeR}})
    {
        initialiseModulatableKnob(*knob, id);
        knob->slider.setIsTimebaseSlider(true, TempoSync::delayBeats, true);
    }

    addImageSwitch(modeSwitch, ParamIDs::DelayPPMode, false);
    modeSwitch.imageSwitch.setLookAndFeel(&crossoverLook);
    addImageSwitch(timeLinkSwitch, ParamIDs::DelayTimeSync, false);
    timeLinkSwitch.imageSwitch.setLookAndFeel(&timeLinkLook);

    addImageSwitch(onOffSwitch, ParamIDs::DelayState, false);
    addChildComponent(cover);
    addAndMakeVisible(lockSwitch.imageSwitch);
}

Zorvan_Delay_Panel::~Zorvan_Delay_Panel()
{
    modeSwitch.imageSwitch.setLookAndFeel(nullptr);
    timeLinkSwitch.imageSwitch.setLookAndFeel(nullptr);
    for (auto* knob : {&amountKnob, &feedbackKnob, &leftTimeKnob, &rightTimeKnob})
        knob->slider.setLookAndFeel(nullptr);
}

void Zorvan_Delay_Panel::resized()
{
    amountKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayAmount)));
    feedbackKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayFeedback)));
    leftTimeKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayTimeL)));
    rightTimeKnob.slider.setBounds(getCentredArea91x91(delayCentre(ParamIDs::DelayTimeR)));
    modeSwitch.imageSwitch.setBounds(getCentredLocalArea(delayCentre(ParamIDs::DelayPPMode), 43, 33));
    timeLinkSwitch.imageSwitch.setBounds(getCentredLocalArea(delayCentre(ParamIDs::DelayTimeSync), 43, 33));
    onOffSwitch.imageSwitch.setBounds(getCentredArea31x31(delayCentre(ParamIDs::DelayState)));
    lockSwitch.imageSwitch.setBounds(getCentredArea39x39(delayCentre("DelayLock")));
    cover.setBounds(getLocalAreaFromReference(1592, 29, 319, 349));
}

void Zorvan_Delay_Panel::updateSkin(StyleSheet2::Skin skin)
{
    crossoverLook.loadImages(skin);
    timeLinkLook.loadImages(skin);
    updateCoverCorners(skin);
    cover.repaint();
    modeSwitch.imageSwitch.repaint();
    timeLinkSwitch.imageSwitch.repaint();
}
