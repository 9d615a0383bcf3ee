#include "gui/editor/Zorvan_SampleHold_LFO_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"
#include "processor/ParameterIDs.h"
#include "processor/TempoSyncTables.h"

namespace
{
juce::Point<int> sampleHoldCentre(const char* key)
{
    const auto& c = PanelLayout::sampleHoldLfo[key];
    return {c.x, c.y};
}

/**
    The rate slider's attachment: while the slider follows the tempo it shows the stored rate at its nearest
    note value, and a slider that only shows the parameter writes nothing back. Without this, the slider's
    own snapping would turn every editor open and every patch load with sync on into an edit of the patch.
*/
class LfoRateDisplayAttachment final : public SliderAttachment
{
public:
    LfoRateDisplayAttachment(juce::RangedAudioParameter* parameterToUse, TKJuce_Slider& sliderToUse,
                             juce::UndoManager* undoManagerToUse)
        : SliderAttachment(parameterToUse, sliderToUse, undoManagerToUse, false, true)
        , rateSlider(sliderToUse)
    {
    }

    void setSliderValue(float plainValue) override { SliderAttachment::setSliderValue(shown(plainValue)); }

    void sliderValueChanged(juce::Slider* s) override
    {
        // A drag always writes; otherwise a slider that shows what the parameter holds has nothing to say.
        if (!rateSlider.isMouseButtonDown())
        {
            const auto& p = getParameter();
            const auto expected = static_cast<double>(shown(p.convertFrom0to1(p.getValue())));
            if (std::abs(rateSlider.getValue() - expected) <= 1.0e-6 * std::max(1.0, std::abs(expected)))
                return;
        }
        SliderAttachment::sliderValueChanged(s);
    }

    // Shows the stored rate as it stands, or at its note value while following the tempo.
    void showParameter()
    {
        const auto& p = getParameter();
        setSliderValue(p.convertFrom0to1(p.getValue()));
    }

private:
    float shown(float plainValue) const
    {
        return rateSlider.getFollowsHostTempo() ? snapToNearestTableValue(TempoSync::lfoRates, plainValue)
                                                : plainValue;
    }

    TKJuce_Slider& rateSlider;
};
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
    // The rate follows "LFOSync", not the host-tempo switch of the time sliders.
    lfoRate.slider.setIsTimebaseSlider(true, TempoSync::lfoRates, false);
    if (auto* rate = parameters->getParameter(ParamIDs::LFOFreq))
        lfoRate.attachment =
            std::make_unique<LfoRateDisplayAttachment>(rate, lfoRate.slider, parameters->undoManager);
    lfoSyncListener.attachToParameter(
        parameters->getParameter(ParamIDs::LFOSync),
        [this](float sync)
        {
            lfoRate.slider.setFollowsHostTempo(sync != 0.0f);
            if (auto* attachment = dynamic_cast<LfoRateDisplayAttachment*>(lfoRate.attachment.get()))
                attachment->showParameter();
        },
        true);

    initialiseSlider(shLevel1, ParamIDs::SHLevel1);
    initialiseSlider(shLevel2, ParamIDs::SHLevel2);
    shLevel1.setIsDecibelSlider();
    shLevel2.setIsDecibelSlider();
    initialiseSlider(shOutputLag, ParamIDs::SHOutputLag);

    addRockerSwitch(shSource1, ParamIDs::SHSource1, true);
    addRockerSwitch(shSource2, ParamIDs::SHSource2, true);
    addOnOffSwitch(lfoSync, ParamIDs::LFOSync, false);
    addOnOffSwitch(lfoRetrigger, ParamIDs::LFORetrigger, false);
    addRockerSwitch(shTriggerSource, ParamIDs::SHTriggerSource, true);

    // The switch's own edit has begun the undo step by now; the snapped rate joins it.
    lfoSync.imageSwitch.onClick = [this] { snapRateAsPartOfSyncClick(); };
}

Zorvan_SampleHold_LFO_Panel::~Zorvan_SampleHold_LFO_Panel()
{
    lfoSyncListener.detach();
    for (auto* s :
         {&shTriggerSource, &shSource2, &shSource1, static_cast<AttachedImageSwitch*>(&lfoRetrigger),
          static_cast<AttachedImageSwitch*>(&lfoSync)})
        s->imageSwitch.setLookAndFeel(nullptr);
    for (auto* slider : registeredSliders)
        slider->setLookAndFeel(nullptr);
}

void Zorvan_SampleHold_LFO_Panel::snapRateAsPartOfSyncClick()
{
    auto* rate = parameters->getParameter(ParamIDs::LFOFreq);
    if (rate == nullptr || !lfoSync.imageSwitch.getToggleState())
        return;
    const auto plain = rate->convertFrom0to1(rate->getValue());
    const auto snapped = snapToNearestTableValue(TempoSync::lfoRates, plain);
    // A rate already on its note value stays untouched, rounding of the range's mapping included.
    if (std::abs(snapped - plain) <= 1.0e-5f * std::max(1.0f, plain))
        return;
    rate->beginChangeGesture();
    rate->setValueNotifyingHost(rate->convertTo0to1(snapped));
    rate->endChangeGesture();
}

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
