/*
 * Binds the LFO and sample-and-hold controls and places them from the layout table. The sync
 * parameter acts on the rate slider in two separate ways: a listener on the parameter switches the
 * slider between free and note-value dragging, while a click on the sync switch also moves the
 * rate onto a note value. Keeping the two apart means that a sync change arriving without a click
 * alters how the slider drags but does not snap the rate.
 */
#include "gui/editor/Zorvan_SampleHold_LFO_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/editor/TempoSnaps.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"

namespace
{
// The key must be an entry of the sample-and-hold and LFO layout table.
juce::Point<int> sampleHoldCentre(const char* key)
{
    const auto& c = PanelLayout::sampleHoldLfo[key];
    return {c.x, c.y};
}
} // namespace

Zorvan_SampleHold_LFO_Panel::Zorvan_SampleHold_LFO_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                                         juce::Component& editor,
                                                         Zorvan_XMod_Panel& xmodPanelToUse)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmodPanelToUse)
    , lfoRate(DataArchive::shared().getImage("Slider Tops/Pink slider top.png"))
    , shLevel1(DataArchive::shared().getImage("Slider Tops/Blue slider top.png"))
    , shLevel2(DataArchive::shared().getImage("Slider Tops/White slider top.png"))
    , shOutputLag(DataArchive::shared().getImage("Slider Tops/Yellow slider top.png"))
{
    initialiseSlider(lfoRate, ParamIDs::LFOFreq);
    // The rate follows "LFOSync", not the host-tempo switch of the time sliders: while sync is on the rate
    // drags in note values.
    lfoRate.slider.setIsTimebaseSlider(true, TempoSync::lfoRates, false);
    // Any value other than 0 counts as sync on. The callback touches lfoRate, so the listener has
    // to be detached before that slider goes.
    lfoSyncListener.attachToParameter(
        parameters->getParameter(ParamIDs::LFOSync),
        [this](float sync) { lfoRate.slider.setFollowsHostTempo(sync != 0.0f); }, true);

    initialiseSlider(shLevel1, ParamIDs::SHLevel1);
    initialiseSlider(shLevel2, ParamIDs::SHLevel2);
    // Only the two level sliders read in decibels; the rate and the output lag keep their own
    // units.
    shLevel1.setIsDecibelSlider();
    shLevel2.setIsDecibelSlider();
    initialiseSlider(shOutputLag, ParamIDs::SHOutputLag);

    addRockerSwitch(shSource1, ParamIDs::SHSource1, true);
    addRockerSwitch(shSource2, ParamIDs::SHSource2, true);
    addOnOffSwitch(lfoSync, ParamIDs::LFOSync, false);
    // The user's switch to sync puts the rate on a note value, in the click's undo step.
    if (lfoSync.attachment != nullptr)
        lfoSync.attachment->onUserClick = [this]
        {
            // Asks the parameter's normalised value which way the click went: at 1.0 the rate is
            // snapped, at 0.0 it stays where it is.
            if (lfoSync.attachment->getParameter().getValue() >= 0.5f)
                TempoSnaps::snapLfoSyncSliders(*this);
        };
    addOnOffSwitch(lfoRetrigger, ParamIDs::LFORetrigger, false);
    addRockerSwitch(shTriggerSource, ParamIDs::SHTriggerSource, true);
}

Zorvan_SampleHold_LFO_Panel::~Zorvan_SampleHold_LFO_Panel()
{
    // Comes first so that no sync change can reach the rate slider during the teardown.
    lfoSyncListener.detach();
    // The casts give the list a single pointer type, which the loop needs: the two on/off switches
    // are of another type than the three rockers.
    for (auto* s :
         {&shTriggerSource, &shSource2, &shSource1, static_cast<AttachedImageSwitch*>(&lfoRetrigger),
          static_cast<AttachedImageSwitch*>(&lfoSync)})
        s->imageSwitch.setLookAndFeel(nullptr);
    // The bound sliders are released in the same way, while they still exist.
    for (auto* slider : registeredSliders)
        slider->setLookAndFeel(nullptr);
}

// Bounds come from the table's centres plus a fixed size per kind of control, so moving a control
// means editing the table, while a new control needs a line here too.
void Zorvan_SampleHold_LFO_Panel::resized()
{
    lfoSync.imageSwitch.setBounds(getCentredArea41x61(sampleHoldCentre("LFOSync")));
    lfoRetrigger.imageSwitch.setBounds(getCentredArea41x61(sampleHoldCentre("LFORetrigger")));
    lfoRate.slider.setBounds(getCentredArea73x340(sampleHoldCentre("LFOFreq")));
    shLevel1.slider.setBounds(getCentredArea73x340(sampleHoldCentre("SHLevel1")));
    shLevel2.slider.setBounds(getCentredArea73x340(sampleHoldCentre("SHLevel2")));
    shOutputLag.slider.setBounds(getCentredArea73x340(sampleHoldCentre("SHOutputLag")));
    shSource1.imageSwitch.setBounds(getCentredArea41x61(sampleHoldCentre("SHSource1")));
    shSource2.imageSwitch.setBounds(getCentredArea41x61(sampleHoldCentre("SHSource2")));
    shTriggerSource.imageSwitch.setBounds(getCentredArea41x61(sampleHoldCentre("SHTriggerSource")));
}
