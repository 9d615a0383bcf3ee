/*
 * Binds a sub-panel's controls to the settings of the selected parameter and keeps its read-out in
 * step. Registering a control attaches its slider and puts its wrapper on a list; re-binding and
 * collecting then walk that list in order of registration. The display may be absent, and code
 * that uses it checks for that.
 */
#include "gui/editor/Zorvan_XMod_Panel_Base.h"

#include "gui/editor/Zorvan_XMod_Panel.h"

#include "parameters/ParameterIDs.h"

// Keeps a reference to the selected ID, not a copy: the string must outlive the panel, and a later
// change to it is seen here at once.
Zorvan_XMod_Panel_Base::Zorvan_XMod_Panel_Base(juce::AudioProcessorValueTreeState& parametersToUse,
                                               juce::Component& editor, const juce::String& selected)
    : Zorvan_GUI_Base(parametersToUse, editor)
    , selectedParameter(selected)
{
}

// The controls are the sub-panel's members and are gone before the display they report to.
Zorvan_XMod_Panel_Base::~Zorvan_XMod_Panel_Base() = default;

void Zorvan_XMod_Panel_Base::addXModSlider(TK_XModComponentWrapper& wrapper, const juce::String& prefix,
                                           juce::String suffix)
{
    auto* parameter = findParameter(prefix + suffix);
    // A control without a parameter stays off the list, so it is neither re-bound nor collected.
    if (parameter == nullptr)
        return;

    auto& slider = wrapper.slider;
    slider.setVisible(true);
    addAndMakeVisible(slider);
    // Releases the old attachment first; the assignment alone would build the new one while the
    // old was still bound to the slider.
    wrapper.attachment.reset();
    wrapper.attachment = std::make_unique<SliderAttachment>(parameter, slider, getUndoManager(), false, true);
    // The name doubles as the parameter ID: collectControlSettings and the display's
    // sliderMouseDown both look the setting up by it.
    slider.setName(prefix + suffix);
    slider.setValueTreeState(parameters);
    if (midiCCManager != nullptr)
        slider.setMidiCCManager(*midiCCManager);
    wrapper.initialiseMacroListeners(*parameters);
    if (&slider.getLookAndFeel() != &xModSliderLookAndFeel)
        slider.setLookAndFeel(&xModSliderLookAndFeel);
    wrapper.suffix = std::move(suffix);
    registeredSliders.push_back(&slider);
    // A listener list holds each listener once.
    if (display != nullptr)
        slider.addListener(static_cast<TKJuce_Slider::Listener*>(display.get()));
    controls.push_back(&wrapper);
}

void Zorvan_XMod_Panel_Base::addXModKnob(TK_XModComponentWrapper& wrapper, const juce::String& prefix,
                                         juce::String suffix)
{
    // Goes first because it installs the slider look, which the knob look below then replaces.
    addXModSlider(wrapper, prefix, std::move(suffix));
    wrapper.slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    if (&wrapper.slider.getLookAndFeel() != &smallKnobLookAndFeel)
        wrapper.slider.setLookAndFeel(&smallKnobLookAndFeel);
}

void Zorvan_XMod_Panel_Base::reattachControls()
{
    for (auto* wrapper : controls)
        wrapper->attachToParameter(*parameters, selectedParameter);

    if (display == nullptr)
        return;
    const auto depthID = lfoDepthParameterID(selectedParameter);
    // showTargetName reads the current setting, so this comes before it. It also hides the value
    // label, so the 0.5 is not on show at rest.
    display->setCurrentSetting(parameters->getParameter(depthID), 0.5);
    display->setTargetSetting(depthID);
    display->showTargetName();
    display->dimLabels();
}

// The entries need room for all controls from start on: with start 7 and three controls, 7 to 9
// are written and 10 is returned. A setting that is not found is stored as 0, which keeps the
// later entries in place.
int Zorvan_XMod_Panel_Base::collectControlSettings(XModClipboard::Entries& entries, int start) const
{
    for (auto* wrapper : controls)
    {
        auto* setting = parameters->getParameter(wrapper->slider.getName());
        entries[static_cast<size_t>(start++)] = {wrapper->suffix,
                                                 setting != nullptr ? setting->getValue() : 0.0f};
    }
    return start;
}

void Zorvan_XMod_Panel_Base::mouseEnter(const juce::MouseEvent&)
{
    if (display == nullptr)
        return;
    display->brightenLabels();
    // When the time is up, the display's timerCallback dims the labels again.
    display->startTimer(hoverShowTime);
}

void Zorvan_XMod_Panel_Base::updateSkin(StyleSheet2::Skin)
{
    if (display != nullptr)
        display->dimLabels();
}
