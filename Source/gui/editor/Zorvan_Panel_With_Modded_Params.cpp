/*
 * Adds the X-mod link to the ordinary binding of a slider: the base class binds it first, then a
 * drag callback and the X-mod listeners are attached. Knobs take the same path and afterwards get
 * their rotary style and look.
 */
#include "gui/editor/Zorvan_Panel_With_Modded_Params.h"

#include "gui/editor/Zorvan_XMod_Panel.h"

Zorvan_Panel_With_Modded_Params::Zorvan_Panel_With_Modded_Params(
    juce::AudioProcessorValueTreeState& parametersToUse, juce::Component& editor,
    Zorvan_XMod_Panel& xmodPanelToUse)
    : Zorvan_GUI_Base(parametersToUse, editor)
    , xmodPanel(xmodPanelToUse)
{
}

Zorvan_Panel_With_Modded_Params::~Zorvan_Panel_With_Modded_Params() = default;

void Zorvan_Panel_With_Modded_Params::initialiseSlider(TK_ModdedComponentWrapper& wrapper,
                                                       const juce::String& parameterID)
{
    Zorvan_GUI_Base::initialiseSlider(wrapper, parameterID);
    // A missing parameter leaves the wrapper with the base's handling only: no drag selection and
    // no listeners.
    if (parameters->getParameter(parameterID) == nullptr)
        return;

    auto& slider = wrapper.slider;
    // The name, not the ID bound now: a later re-binding renames the slider.
    slider.onDragStart = [this, &slider] { xmodPanel.setSelectedParameter(slider.getName()); };
    wrapper.setXModParamListeners(*parameters);
}

void Zorvan_Panel_With_Modded_Params::initialiseModulatableKnob(TK_ModdedComponentWrapper& wrapper,
                                                                juce::String parameterID)
{
    // A virtual call, so a derived panel's own initialiseSlider() takes effect for knobs too.
    initialiseSlider(wrapper, parameterID);
    auto& slider = wrapper.slider;
    slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    if (&slider.getLookAndFeel() != &smallKnobLookAndFeel)
        slider.setLookAndFeel(&smallKnobLookAndFeel);
}
