/*
 * Shows and edits the LFO that modulates the selected parameter, with sliders for its amounts and
 * times and a group of switches that share one shape parameter. The sliders go through the base
 * class's list of controls, while the shape switches are handled here, beside the base, when
 * attaching, collecting, changing the skin and laying out. reattachControls binds both to the
 * parameter now selected and then renews the rate slider's mapping.
 */
#include "gui/editor/Zorvan_XLFO_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"

namespace
{
juce::Image xlfoSliderThumb()
{
    return DataArchive::shared().getImage("Slider Tops/Black slider top.png");
}

// A slider mapping over the parameter's bounds that puts midPoint at the middle of the travel: a power
// curve, since the parameter's own conversion functions take no skew. Snapping stays the parameter's.
juce::NormalisableRange<double> xlfoRangeWithMidPoint(const juce::NormalisableRange<float>& parameterRange,
                                                      double midPoint)
{
    const auto start = static_cast<double>(parameterRange.start);
    const auto end = static_cast<double>(parameterRange.end);
    // Solves ((midPoint - start) / (end - start)) ^ skew = 0.5. With bounds 0 and 4 and midPoint 1
    // this is log 0.5 / log 0.25 = 0.5, so the value 1 sits at 0.25 ^ 0.5 = 0.5 of the travel.
    // midPoint must lie strictly between the bounds, or the logarithm gives no usable skew.
    const auto skew = std::log(0.5) / std::log((midPoint - start) / (end - start));
    // The first two functions undo each other: in the same example a proportion of 0.5 gives 0.5 ^
    // 2 = 0.25 of the range, which is 1 again. The limits keep pow from a negative base, whose
    // result would not be a number. The parameter's range is captured by copy, as the mapping
    // outlives this call.
    return {start, end,
            [skew](double low, double high, double proportion)
            { return low + (high - low) * std::pow(juce::jlimit(0.0, 1.0, proportion), 1.0 / skew); },
            [skew](double low, double high, double value)
            { return std::pow(juce::jlimit(0.0, 1.0, (value - low) / (high - low)), skew); },
            [parameterRange](double, double, double value)
            { return static_cast<double>(parameterRange.snapToLegalValue(static_cast<float>(value))); }};
}
} // namespace

// Builds one look for each index in the sequence and hands it that index as its shape number; a
// sequence of three gives looks for the shapes 0, 1 and 2.
template <size_t... I>
static std::array<WaveformToggleButtonLookAndFeel, sizeof...(I)> xlfoLooks(std::index_sequence<I...>)
{
    return {WaveformToggleButtonLookAndFeel(static_cast<int>(I))...};
}

Zorvan_XLFO_Panel::Zorvan_XLFO_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                     juce::Component& editor, const juce::String& selected)
    : Zorvan_XMod_Panel_Base(parametersToUse, editor, selected)
    , lfoDepth(xlfoSliderThumb())
    , lfoRate(xlfoSliderThumb())
    , lfoFadeIn(xlfoSliderThumb())
    , lfoSnH(xlfoSliderThumb())
    , lfoSmooth(xlfoSliderThumb())
    , lfoResync(xlfoSliderThumb())
    , shapeLooks(xlfoLooks(std::make_index_sequence<numShapes>()))
{
    display =
        std::make_unique<Zorvan_XMod_Parameter_Display>(*parameters, Zorvan_XMod_Parameter_Display::lfo);
    addAndMakeVisible(*display);

    addXModSlider(lfoDepth, selectedParameter, XModSuffixes::LfoDepth);
    addXModSlider(lfoRate, selectedParameter, XModSuffixes::LfoRate);
    lfoRate.slider.setIsTimebaseSlider(true, TempoSync::rateBeats, true);
    addXModSlider(lfoFadeIn, selectedParameter, XModSuffixes::LfoFadeIn);
    lfoFadeIn.slider.setIsTimebaseSlider(true, TempoSync::fadeBeats, true);
    addXModSlider(lfoSnH, selectedParameter, XModSuffixes::LfoSnH);
    addXModSlider(lfoSmooth, selectedParameter, XModSuffixes::LfoSmooth);
    addXModSlider(lfoResync, selectedParameter, XModSuffixes::LfoResync);

    initialiseLfoWaveSwitches();
    reattachControls();
    display->toFront(false);
}

Zorvan_XLFO_Panel::~Zorvan_XLFO_Panel()
{
    // The group works with pointers to the switches, so it is detached while they still exist. The
    // looks are taken off the buttons for the same reason.
    shapeGroup.detach();
    for (auto& shapeSwitch : shapeSwitches)
        shapeSwitch.imageSwitch.setLookAndFeel(nullptr);
}

void Zorvan_XLFO_Panel::initialiseLfoWaveSwitches()
{
    for (int i = 0; i < numShapes; ++i)
    {
        auto& button = shapeSwitches[static_cast<size_t>(i)].imageSwitch;
        addAndMakeVisible(button);
        if (&button.getLookAndFeel() != &shapeLooks[static_cast<size_t>(i)])
            button.setLookAndFeel(&shapeLooks[static_cast<size_t>(i)]);
        // Named once, after the parameter selected when the panel is built; nothing finds them by name (they
        // have no MIDI learn), so a new selection leaves the names.
        button.setName(selectedParameter);
        // The index is at once the switch's value, the number of its look and part of its layout
        // key, so these numberings have to stay in step.
        shapeSwitches[static_cast<size_t>(i)].value = i;
    }
    attachShapeSwitches();
}

void Zorvan_XLFO_Panel::attachShapeSwitches()
{
    const auto shapeID = selectedParameter + XModSuffixes::LfoShape;
    auto* shape = findParameter(shapeID);
    if (shape == nullptr)
        return;

    // The group receives only pointers; the switches stay members of this panel.
    std::vector<ValuedOnOffSwitch*> members;
    for (auto& shapeSwitch : shapeSwitches)
        members.push_back(&shapeSwitch);
    shapeGroup.attach(*shape, std::move(members), getUndoManager());
}

void Zorvan_XLFO_Panel::reattachControls()
{
    // The base goes first, because the mapping below is built from the rate slider's attachment.
    Zorvan_XMod_Panel_Base::reattachControls();
    attachShapeSwitches();
    // A new attachment brings the parameter's mapping: one beat goes back to the middle.
    if (lfoRate.attachment != nullptr)
        lfoRate.slider.setNormalisableRange(
            xlfoRangeWithMidPoint(lfoRate.attachment->getParameter().getNormalisableRange(), 1.0));
}

int Zorvan_XLFO_Panel::collectSettings(XModClipboard::Entries& entries, int start)
{
    start = collectControlSettings(entries, start);
    auto* shape = parameters->getParameter(selectedParameter + XModSuffixes::LfoShape);
    // The shape takes the first entry after the sliders, and the index returned is the one after
    // it. A missing parameter still fills its entry, with 0, so the number of entries stays the
    // same.
    entries[static_cast<size_t>(start++)] = {XModSuffixes::LfoShape,
                                             shape != nullptr ? shape->getValue() : 0.0f};
    return start;
}

void Zorvan_XLFO_Panel::updateSkin(StyleSheet2::Skin skin)
{
    for (auto& look : shapeLooks)
        look.setSkin(skin);
    // A change inside a look does not redraw the components using it, so the buttons are told to
    // repaint.
    for (auto& shapeSwitch : shapeSwitches)
        shapeSwitch.imageSwitch.repaint();
    Zorvan_XMod_Panel_Base::updateSkin(skin);
}

void Zorvan_XLFO_Panel::resized()
{
    using PanelLayout::xlfo;
    const auto centre = [](const char* key) { return juce::Point<int>(xlfo[key].x, xlfo[key].y); };
    const auto& d = PanelLayout::xlfoDisplay;
    display->setBounds(getLocalAreaFromReference(d.x, d.y, d.w, d.h));

    // The keys are made from the number: shape 2 is looked up as "shape2".
    for (int shape = 0; shape < numShapes; ++shape)
        getShapeSwitch(shape).imageSwitch.setBounds(
            getCentredLocalArea(centre(("shape" + juce::String(shape)).toRawUTF8()), 59, 39));
    // The controls in the base's list are all sliders here, so one size does for them and the
    // table's kind is not asked.
    for (auto* wrapper : controls)
        wrapper->slider.setBounds(getCentredArea73x298(centre(wrapper->suffix.toRawUTF8())));
}
