/*
 * Binds the reverb's knobs and switches and keeps the preset display in step with a property of
 * the effect data. A choice in the display is written to that property; the change comes back
 * through the tree callbacks, which request a refresh that reads the property and updates the
 * display silently. The property is thus the one source of the preset shown, and the loop ends
 * there. All other property changes go to the effect panel base.
 */
#include "gui/editor/Zorvan_Reverb_Panel.h"

#include "gui/editor/LayoutCentre.h"
#include "parameters/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
juce::Point<int> reverbCentre(const juce::String& key)
{
    return layoutCentre(PanelLayout::reverb, key);
}
} // namespace

// The panel keeps a reference to effectData, not a copy, so the caller's tree object must outlive
// it.
Zorvan_Reverb_Panel::Zorvan_Reverb_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                         juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                         juce::ValueTree& effectData)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , Zorvan_Effect_Panel_Base(this, effectData, Zorvan3AudioProcessor::ReverbLock, getReverbParameterIDs())
    , data(effectData)
{
    // Size and pre-delay are no X-mod targets: bound plainly.
    for (auto [knob, id] :
         {std::pair{&sizeKnob, ParamIDs::ReverbSize}, {&preDelayKnob, ParamIDs::ReverbPredelay}})
    {
        // The qualified call bypasses the override in Zorvan_Panel_With_Modded_Params, which would
        // add drag selection and X-mod listeners. Style and look must then be set by hand.
        Zorvan_GUI_Base::initialiseSlider(*knob, id);
        knob->slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        knob->slider.setLookAndFeel(&smallKnobLookAndFeel);
    }
    for (auto [knob, id] : {std::pair{&dampingKnob, ParamIDs::ReverbDamping},
                            {&decayKnob, ParamIDs::ReverbDecay},
                            {&modDepthKnob, ParamIDs::ReverbModDepth},
                            {&modFrequencyKnob, ParamIDs::ReverbModFreq},
                            {&mixKnob, ParamIDs::ReverbMix}})
        initialiseModulatableKnob(*knob, id);

    // Under the cover: a locked reverb keeps its preset too.
    presetDisplay.setName(Zorvan3AudioProcessor::ReverbPreset.toString());
    // The order of adding is the stacking order: display and on/off switch lie beneath the cover,
    // the lock switch above it, where the cover can't block its clicks.
    addAndMakeVisible(presetDisplay);
    addImageSwitch(onOffSwitch, ParamIDs::ReverbState, false);
    // Added without being made visible, unlike its neighbours.
    addChildComponent(cover);
    addAndMakeVisible(lockSwitch.imageSwitch);

    presetDisplay.onPresetChange = [this] { storeChosenPreset(); };
    showStoredPreset();
}

Zorvan_Reverb_Panel::~Zorvan_Reverb_Panel()
{
    // The knobs must let go of the shared small-knob look before it is destroyed.
    for (auto* knob :
         {&sizeKnob, &dampingKnob, &decayKnob, &preDelayKnob, &modFrequencyKnob, &modDepthKnob, &mixKnob})
        knob->slider.setLookAndFeel(nullptr);
}

void Zorvan_Reverb_Panel::showStoredPreset()
{
    // A missing property reads as 0, and a value out of range goes to the nearest end: 7 becomes
    // 4, shown as preset 5.
    const auto index =
        juce::jlimit(0, 4, static_cast<int>(data.getProperty(Zorvan3AudioProcessor::ReverbPreset, 0)));
    // No notification, or showing a stored preset would call storeChosenPreset() and write it
    // again as a user's edit.
    presetDisplay.setValue(index + 1, juce::dontSendNotification);
    presetDisplay.repaint();
}

void Zorvan_Reverb_Panel::storeChosenPreset()
{
    // The user's choice of a preset, with the reverb's values it sets: one step.
    auto* undoManager = getUndoManager();
    // Lives until the end of the function, so the property change below falls inside the action.
    const EditHistory::UserAction action(undoManager);
    // Back from the display's count to the stored one: display 3 is stored as 2.
    data.setProperty(Zorvan3AudioProcessor::ReverbPreset, presetDisplay.getValue() - 1.0, undoManager);
}

void Zorvan_Reverb_Panel::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only requests a refresh, leaving the display itself untouched in this callback.
    if (property == Zorvan3AudioProcessor::ReverbPreset)
        presetRefresh.request();
    else
        Zorvan_Effect_Panel_Base::valueTreePropertyChanged(tree, property);
}

// The reference now points at other data, whose preset may differ without any property having
// changed, so the display is refreshed as well as the base's state.
void Zorvan_Reverb_Panel::valueTreeRedirected(juce::ValueTree& tree)
{
    Zorvan_Effect_Panel_Base::valueTreeRedirected(tree);
    presetRefresh.request();
}

void Zorvan_Reverb_Panel::resized()
{
    sizeKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbSize)));
    preDelayKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbPredelay)));
    decayKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbDecay)));
    dampingKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbDamping)));
    modFrequencyKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbModFreq)));
    modDepthKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbModDepth)));
    mixKnob.slider.setBounds(getCentredArea91x91(reverbCentre(ParamIDs::ReverbMix)));
    presetDisplay.setBounds(getCentredArea77x61(reverbCentre("ReverbPreset")));
    onOffSwitch.imageSwitch.setBounds(getCentredArea31x31(reverbCentre(ParamIDs::ReverbState)));
    lockSwitch.imageSwitch.setBounds(getCentredArea39x39(reverbCentre("ReverbLock")));
    // The cover is a fixed rectangle of the design, not an entry of the layout table.
    cover.setBounds(getLocalAreaFromReference(1917, 27, 645, 351));
}

void Zorvan_Reverb_Panel::updateSkin(StyleSheet2::Skin skin)
{
    updateCoverCorners(skin);
    cover.repaint();
}

// The item height depends on the editor's transform, so it is worked out anew each time one is
// passed in.
void Zorvan_Reverb_Panel::setEditorTransform(juce::AffineTransform transform)
{
    presetDisplay.itemHeight = popupItemHeight(transform);
}
