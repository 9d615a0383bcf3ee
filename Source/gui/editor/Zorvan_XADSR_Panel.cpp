/*
 * Shows and edits the envelope that modulates the selected parameter. Each control is registered
 * with the base class under a suffix, and that suffix also finds its place in the layout table.
 * Collecting the settings and placing the controls both work from the base class, so a new control
 * needs its registration in the constructor and an entry in the table.
 */
#include "gui/editor/Zorvan_XADSR_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"

namespace
{
juce::Image xadsrSliderThumb()
{
    return DataArchive::shared().getImage("Slider Tops/Black slider top.png");
}

juce::Image xadsrKnobImage()
{
    return DataArchive::shared().getImage("Z3_effects_knob.png");
}
} // namespace

Zorvan_XADSR_Panel::Zorvan_XADSR_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                       juce::Component& editor, const juce::String& selected)
    : Zorvan_XMod_Panel_Base(parametersToUse, editor, selected)
    , envAmp(xadsrKnobImage())
    , envVelo(xadsrKnobImage())
    , envAttack(xadsrSliderThumb())
    , envDecay(xadsrSliderThumb())
    , envSusLvl(xadsrSliderThumb())
    , envSusTime(xadsrSliderThumb())
    , envRelease(xadsrSliderThumb())
{
    display =
        std::make_unique<Zorvan_XMod_Parameter_Display>(*parameters, Zorvan_XMod_Parameter_Display::envelope);
    addAndMakeVisible(*display);

    addXModKnob(envAmp, selectedParameter, XModSuffixes::EnvAmp);
    addXModKnob(envVelo, selectedParameter, XModSuffixes::EnvVelo);
    addXModSlider(envAttack, selectedParameter, XModSuffixes::EnvAttack);
    addXModSlider(envDecay, selectedParameter, XModSuffixes::EnvDecay);
    addXModSlider(envSusLvl, selectedParameter, XModSuffixes::EnvSusLvl);
    addXModSlider(envSusTime, selectedParameter, XModSuffixes::EnvSusTime);
    addXModSlider(envRelease, selectedParameter, XModSuffixes::EnvRelease);
    // The sustain level is left out, as it is a level and not a time.
    for (auto* time : {&envAttack, &envDecay, &envSusTime, &envRelease})
        time->slider.setIsTimebaseSlider(true, TempoSync::envelopeBeats, true);

    // The qualified name fixes the call to the base version; inside a constructor no override of a
    // further derived class would be reached anyway.
    Zorvan_XMod_Panel_Base::reattachControls();
    // The display was added first and would lie beneath the controls. The false leaves the
    // keyboard focus alone.
    display->toFront(false);
}

Zorvan_XADSR_Panel::~Zorvan_XADSR_Panel() = default;

int Zorvan_XADSR_Panel::collectSettings(XModClipboard::Entries& entries, int start)
{
    return collectControlSettings(entries, start);
}

void Zorvan_XADSR_Panel::resized()
{
    const auto& d = PanelLayout::xadsrDisplay;
    display->setBounds(getLocalAreaFromReference(d.x, d.y, d.w, d.h));
    for (auto* wrapper : controls)
    {
        const auto& c = PanelLayout::xadsr[wrapper->suffix.toRawUTF8()];
        const juce::Point<int> centre(c.x, c.y);
        // The table's kind decides the shape: a square area for a knob, a tall one for a slider.
        const auto knob = c.kind == PanelLayout::Kind::knob;
        wrapper->slider.setBounds(knob ? getCentredArea91x91(centre) : getCentredArea73x298(centre));
    }
}
