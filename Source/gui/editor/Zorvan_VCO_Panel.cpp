/*
 * Sets up the same sliders and rockers for either oscillator and adds the one switch that belongs
 * to it alone. The index picks the parameter IDs when the controls are bound, and the layout table
 * when they are placed. resized finds each position through the ID its control carries, so the
 * controls have to be bound before they are laid out.
 */
#include "gui/editor/Zorvan_VCO_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"

namespace
{
juce::Image vcoPanelThumb(const char* colour)
{
    return DataArchive::shared().getImage(juce::String("Slider Tops/") + colour + " slider top.png");
}
} // namespace

Zorvan_VCO_Panel::Zorvan_VCO_Panel(int oscillator, juce::AudioProcessorValueTreeState& parametersToUse,
                                   juce::Component& editor, Zorvan_XMod_Panel& xmod)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , coarseTune(vcoPanelThumb("Blue"))
    , fineTune(vcoPanelThumb("Blue"))
    , fmLfoDepth(vcoPanelThumb("Pink"))
    , fmEnvDepth(vcoPanelThumb("Yellow"))
    , pulseWidth(vcoPanelThumb("Blue"))
    , pwmDepth(vcoPanelThumb("Pink"))
    , index(oscillator)
{
    if (index == 1)
    {
        // VCO 2 wears green where VCO 1 wears blue, so the two read apart at a glance.
        for (auto* wrapper : {&coarseTune, &fineTune, &pulseWidth})
            wrapper->slider.setThumbImage(vcoPanelThumb("Light Green"));
        addOnOffSwitch(sync, "VCOSync", false);
    }
    else
    {
        addOnOffSwitch(lfoMode, "VCOLfoMode", false);
    }

    initialiseSlider(coarseTune, idOf("FreqCoarse"));
    coarseTune.slider.enableSteppedTune();
    initialiseSlider(fineTune, idOf("FreqFine"));
    initialiseSlider(fmLfoDepth, idOf("FmLfoDepth"));
    initialiseSlider(fmEnvDepth, idOf("FmEnvDepth"));
    initialiseSlider(pulseWidth, idOf("PulseWidth"));
    initialiseSlider(pwmDepth, idOf("PwmDepth"));

    // Up is the value 1 on these rockers.
    addRockerSwitch(pwmSource, idOf("PwmSource"), true);
    addRockerSwitch(fmLfoShape, idOf("FmLfoShape"), true);
    addRockerSwitch(fmEnvSource, idOf("FmEnvSource"), true);
}

Zorvan_VCO_Panel::~Zorvan_VCO_Panel()
{
    for (auto* slider : getRegisteredSliders())
        slider->setLookAndFeel(nullptr);
    // The list also holds the switch this oscillator never bound, so the destructor need not look
    // at the index.
    for (auto* s : {&lfoMode.imageSwitch, &sync.imageSwitch, &pwmSource.imageSwitch, &fmLfoShape.imageSwitch,
                    &fmEnvSource.imageSwitch})
        s->setLookAndFeel(nullptr);
}

juce::String Zorvan_VCO_Panel::idOf(const char* name) const
{
    // The index counts from 0 and the IDs from 1: with index 1, "FreqFine" becomes "VCO2FreqFine".
    return "VCO" + juce::String(index + 1) + name;
}

void Zorvan_VCO_Panel::resized()
{
    // The index must be 0 or 1. Here everything but 0 counts as VCO 2, while the constructor binds
    // the sync switch for 1 only.
    const auto& layout = index == 0 ? PanelLayout::vco1 : PanelLayout::vco2;
    const auto centre = [&layout](const juce::String& id)
    {
        const auto& c = layout[id.toRawUTF8()];
        return juce::Point<int>(c.x, c.y);
    };
    for (auto* w : {&coarseTune, &fineTune, &fmLfoDepth, &fmEnvDepth, &pulseWidth, &pwmDepth})
        w->slider.setBounds(getCentredArea73x340(centre(w->parameterID)));
    for (auto* s : {&fmLfoShape, &fmEnvSource, &pwmSource})
        s->imageSwitch.setBounds(getCentredArea41x61(centre(s->imageSwitch.getName())));
    // Only the bound switch carries a name to look up in the layout, so the other one is left
    // without bounds.
    auto& ownSwitch = index == 0 ? lfoMode : sync;
    ownSwitch.imageSwitch.setBounds(getCentredArea41x61(centre(ownSwitch.imageSwitch.getName())));
}
