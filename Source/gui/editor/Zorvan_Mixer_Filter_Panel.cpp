/*
 * Binds the mixer, filter and amplifier controls to their parameters and places them on the panel.
 * Two constant tables drive the work: entry i describes slider i or rocker i, so table order and
 * array order must stay the same. Each entry's ID string serves three times, as parameter ID, as
 * key into the layout table and as the name that sliderFor() and rockerFor() search for. The
 * filter type lever stands outside the tables and is bound, skinned and placed by itself.
 */
#include "gui/editor/Zorvan_Mixer_Filter_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"

namespace
{
// One row per slider; the row number is the slider's index in the panel's array.
struct MixerSliderSpec
{
    const char* id;
    // Path of the thumb image, which the constructor fetches from the shared archive.
    const char* thumb;
};

// In binding order.
constexpr MixerSliderSpec mixerSliderSpecs[Zorvan_Mixer_Filter_Panel::numSliders] = {
    {"VCFFreq", "Slider Tops/Dark Green slider top.png"},
    {"VCFResonance", "Slider Tops/Dark Green slider top.png"},
    {"HPFCutoff", "Slider Tops/Black slider top.png"},
    {"VCAGain", "Slider Tops/Black slider top.png"},
    {"NoiseAmp", "Slider Tops/White slider top.png"},
    {"SubOscAmp", "Slider Tops/Orange slider top.png"},
    {"VCO1Amp", "Slider Tops/Blue slider top.png"},
    {"VCO2Amp", "Slider Tops/Light Green slider top.png"},
    {"KbrdTrack", "Slider Tops/Black slider top.png"},
    {"VCFLfoModDepth", "Slider Tops/Yellow slider top.png"},
    {"VCFEnvModDepth", "Slider Tops/Red slider top.png"},
    {"VCAModAmount", "Slider Tops/Red slider top.png"},
};

// The gains, shown in decibels.
constexpr const char* mixerDecibelSliders[] = {"NoiseAmp", "SubOscAmp",    "VCO1Amp",
                                               "VCO2Amp",  "VCAModAmount", "VCAGain"};

struct MixerRockerSpec
{
    const char* id;
    bool inverted;
};

// Value 1 up on all but the VCA modulation source, which shows "ADSR" (1) down beside the filter's
// envelope source showing "ADSR" (1) up: the two are read by their printed texts, not by their values.
constexpr MixerRockerSpec mixerRockerSpecs[Zorvan_Mixer_Filter_Panel::numRockers] = {
    {"NoiseRingMod", true},    {"SubOscShape", true},         {"VCO1Shape", true},
    {"VCO2Shape", true},       {"KeyboardTrackSwitch", true}, {"VCFLfoModSource", true},
    {"VCFEnvModSource", true}, {"VCAModSource", false},
};

// The key must be an entry of the mixer and filter layout table; the tables' IDs and "FilterType"
// are used as keys here.
juce::Point<int> mixerCentre(const char* key)
{
    const auto& c = PanelLayout::mixerFilter[key];
    return {c.x, c.y};
}
} // namespace

Zorvan_Mixer_Filter_Panel::Zorvan_Mixer_Filter_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                                     juce::Component& editor,
                                                     Zorvan_XMod_Panel& xmodPanelToUse)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmodPanelToUse)
{
    // The array starts out with null pointers, so this loop has to finish before the binding loop
    // and sliderFor() dereference them.
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i] = std::make_unique<TK_ModdedComponentWrapper>(
            DataArchive::shared().getImage(mixerSliderSpecs[i].thumb));

    filterTypeSwitch.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);

    for (size_t i = 0; i < sliders.size(); ++i)
        initialiseSlider(*sliders[i], mixerSliderSpecs[i].id);
    // Found by ID rather than by index: "NoiseAmp", for example, is row 4, so sliders[4] gets the
    // decibel display.
    for (const auto* id : mixerDecibelSliders)
        sliderFor(id).setIsDecibelSlider();

    for (size_t i = 0; i < rockers.size(); ++i)
        addRockerSwitch(rockers[i], mixerRockerSpecs[i].id, mixerRockerSpecs[i].inverted);

    // The lever is one edit per press and, like every other control, one undo step.
    addAndMakeVisible(filterTypeSwitch);
    filterTypeSwitch.setName("FilterType");
    if (midiCCManager != nullptr)
        filterTypeSwitch.setMidiCCManager(*midiCCManager);
    // Without such a parameter the lever stays visible but unattached.
    if (auto* type = findParameter("FilterType"))
        filterTypeAttachment =
            std::make_unique<SliderAttachment>(type, filterTypeSwitch, getUndoManager(), false, true);
}

// JUCE requires that no component still refers to a look-and-feel when that object is destroyed,
// so the references are dropped here, while the controls still exist.
Zorvan_Mixer_Filter_Panel::~Zorvan_Mixer_Filter_Panel()
{
    for (auto* slider : registeredSliders)
        slider->setLookAndFeel(nullptr);
    for (auto& rocker : rockers)
        rocker.imageSwitch.setLookAndFeel(nullptr);
}

// Linear search over the table. An unknown ID asserts in debug builds and otherwise yields the
// first slider, "VCFFreq", so that a reference can be returned at all.
TK_ModdedComponentWrapper& Zorvan_Mixer_Filter_Panel::sliderFor(const juce::String& parameterID)
{
    for (size_t i = 0; i < sliders.size(); ++i)
        if (parameterID == mixerSliderSpecs[i].id)
            return *sliders[i];
    jassertfalse;
    return *sliders[0];
}

// Same search as sliderFor(); an unknown ID falls back to the "NoiseRingMod" rocker after the
// assertion.
AttachedImageSwitch& Zorvan_Mixer_Filter_Panel::rockerFor(const juce::String& parameterID)
{
    for (size_t i = 0; i < rockers.size(); ++i)
        if (parameterID == mixerRockerSpecs[i].id)
            return rockers[i];
    jassertfalse;
    return rockers[0];
}

// The argument is ignored: the lever takes its look from the panel's current style sheet.
void Zorvan_Mixer_Filter_Panel::updateSkin(StyleSheet2::Skin)
{
    filterTypeSwitch.setSkin(getStyleSheet());
}

void Zorvan_Mixer_Filter_Panel::resized()
{
    for (size_t i = 0; i < sliders.size(); ++i)
        sliders[i]->slider.setBounds(getCentredArea73x340(mixerCentre(mixerSliderSpecs[i].id)));
    for (size_t i = 0; i < rockers.size(); ++i)
        rockers[i].imageSwitch.setBounds(getCentredArea41x61(mixerCentre(mixerRockerSpecs[i].id)));
    filterTypeSwitch.setBounds(getCentredLocalArea(mixerCentre("FilterType"), 41, 147));
}
