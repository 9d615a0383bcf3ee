/*
 * Binds the gain and tone knobs and the bypass light to their parameters and places them at the
 * layout's centres, looked up by parameter ID. The lock is handled by the effect base, which gets
 * the lock's property name and the effect's parameter IDs here. This class adds the base's cover
 * and lock switch as children and sizes them.
 */
#include "gui/editor/Zorvan_Distortion_Panel.h"

#include "gui/editor/LayoutCentre.h"
#include "parameters/ParameterIDs.h"
#include "processor/Zorvan3AudioProcessor.h"

namespace
{
juce::Point<int> distortionCentre(const juce::String& key)
{
    return layoutCentre(PanelLayout::distortion, key);
}
} // namespace

Zorvan_Distortion_Panel::Zorvan_Distortion_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                                 juce::Component& editor, Zorvan_XMod_Panel& xmod,
                                                 juce::ValueTree& effectData)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , Zorvan_Effect_Panel_Base(this, effectData, Zorvan3AudioProcessor::DistortionLock,
                               getDistortionParameterIDs())
{
    initialiseModulatableKnob(gainKnob, ParamIDs::DistGain);
    initialiseModulatableKnob(toneKnob, ParamIDs::DistTone);
    addImageSwitch(onOffSwitch, ParamIDs::DistState, false);
    // Adding the cover this way keeps the visibility the base has already set from the stored
    // lock. The lock switch goes in after it, so it lies above the cover and can still be clicked
    // to unlock.
    addChildComponent(cover);
    addAndMakeVisible(lockSwitch.imageSwitch);
}

Zorvan_Distortion_Panel::~Zorvan_Distortion_Panel()
{
    gainKnob.slider.setLookAndFeel(nullptr);
    toneKnob.slider.setLookAndFeel(nullptr);
}

void Zorvan_Distortion_Panel::resized()
{
    gainKnob.slider.setBounds(getCentredArea91x91(distortionCentre(ParamIDs::DistGain)));
    toneKnob.slider.setBounds(getCentredArea91x91(distortionCentre(ParamIDs::DistTone)));
    onOffSwitch.imageSwitch.setBounds(getCentredArea31x31(distortionCentre(ParamIDs::DistState)));
    lockSwitch.imageSwitch.setBounds(getCentredArea39x39(distortionCentre("DistortionLock")));
    // In reference units the cover spans x 1378 to 1587 and y 29 to 378.
    cover.setBounds(getLocalAreaFromReference(1378, 29, 209, 349));
}

void Zorvan_Distortion_Panel::updateSkin(StyleSheet2::Skin skin)
{
    updateCoverCorners(skin);
    cover.repaint();
}
