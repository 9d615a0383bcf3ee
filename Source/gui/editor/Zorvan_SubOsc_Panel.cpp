/*
 * Binds the sub-oscillator, glide and performance controls to their parameters and paints two live
 * bars, for the bend and the modulation depth. The parameter listeners call repaintBarsThatMoved,
 * which works out both bar areas from the listeners' last values and the pads' bounds, and asks
 * for a repaint only where an area changed. paint works the same areas out again, so the drawing
 * and the repaint requests must go on using the same two functions.
 */
#include "gui/editor/Zorvan_SubOsc_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"
#include "parameters/TempoSyncTables.h"

namespace
{
juce::Image subOscThumb(const char* colour)
{
    return DataArchive::shared().getImage(juce::String("Slider Tops/") + colour + " slider top.png");
}

juce::Point<int> subOscCentre(const char* key)
{
    const auto& c = PanelLayout::subOsc[key];
    return {c.x, c.y};
}

constexpr int octaveStripFrames = 99;
} // namespace

Zorvan_SubOsc_Panel::Zorvan_SubOsc_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                         juce::Component& editor, Zorvan_XMod_Panel& xmod)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmod)
    , subOscCoarse(subOscThumb("Orange"))
    , subOscFine(subOscThumb("Orange"))
    , portamento(subOscThumb("Black"))
    , vco2Portamento(subOscThumb("Light Green"))
    , ppcLfoRate(subOscThumb("Black"))
    , octaveShift(DataArchive::shared().getImage("Octave-rocker-3D.png"), octaveStripFrames, true)
{
    noiseSwitchLookAndFeel.setImages(DataArchive::shared().getImage("Noise_switch-white-41x61.png"),
                                     DataArchive::shared().getImage("Noise_switch-pink-41x61.png"));
    addImageSwitch(noiseSwitch, "NoiseType", false);
    noiseSwitch.imageSwitch.setLookAndFeel(&noiseSwitchLookAndFeel);

    initialiseSlider(subOscCoarse, "SubOscFreqCoarse");
    subOscCoarse.slider.enableSteppedTune();
    initialiseSlider(subOscFine, "SubOscFreqFine");
    initialiseSlider(portamento, "Portamento");
    // Gives the values below 0.4 half of the slider's travel. The skew is worked out from the
    // range the slider has at this moment, hence the call after initialiseSlider.
    portamento.slider.setSkewFactorFromMidPoint(0.4);
    initialiseSlider(vco2Portamento, "VCO2Portamento");

    // The modulation rate is a performance control, not a sound parameter: it has no X-mod of its own.
    Zorvan_GUI_Base::initialiseSlider(ppcLfoRate, "PPCLfoRate");
    ppcLfoRate.slider.setSkewFactorFromMidPoint(2.0);
    ppcLfoRate.slider.setIsTimebaseSlider(true, TempoSync::rateBeats, true);

    // The value passed in is ignored: both areas are read back from the listeners, so one callback
    // serves both parameters.
    const auto repaintBars = [this](float) { repaintBarsThatMoved(); };
    // Both bend pads work on one parameter. The sign of its value decides beside which pad the bar
    // is drawn.
    bindPad(bendDownPad, "PPCBendAmount");
    bindPad(bendUpPad, "PPCBendAmount");
    bendListener.attachToParameter(findParameter("PPCBendAmount"), repaintBars, false);
    bindPad(lfoDepthPad, "PPCLfoDepth");
    if (midiCCManager != nullptr)
        lfoDepthPad.pad.setMidiCCManager(*midiCCManager);
    lfoDepthListener.attachToParameter(findParameter("PPCLfoDepth"), repaintBars, false);

    addSliderWithAttachment(bendRange.display, bendRange.attachment, "BendRange");

    auto& strip = octaveShift.filmStrip;
    strip.setSliderStyle(juce::Slider::LinearVertical);
    initialiseMappableSlider(octaveShift, "OctaveShift");
    // The strip's first frame shows the rocker at its top: the highest octave.
    strip.setInverted(true);
    strip.setScrollWheelEnabled(false);
}

Zorvan_SubOsc_Panel::~Zorvan_SubOsc_Panel()
{
    // noiseSwitchLookAndFeel is declared after noiseSwitch and so is destroyed before it. The
    // switch has to let go of it here, as JUCE asserts when a look is deleted while a component
    // still uses it.
    noiseSwitch.imageSwitch.setLookAndFeel(nullptr);
    for (auto* slider : getRegisteredSliders())
        slider->setLookAndFeel(nullptr);
    octaveShift.filmStrip.setLookAndFeel(nullptr);
}

void Zorvan_SubOsc_Panel::bindPad(AttachedPPCSlider& pad, const juce::String& parameterID)
{
    auto* parameter = findParameter(parameterID);
    // An unknown ID leaves the pad without an attachment and out of the panel.
    if (parameter == nullptr)
        return;
    addAndMakeVisible(pad.pad);
    pad.pad.setName(parameterID);
    // A performance gesture, not an edit of the sound: no undo step.
    pad.attachment = std::make_unique<GUIAttachment>(parameter, pad.pad, nullptr, false);
}

// The bar lies under the pads and grows to both sides from the middle of the span between the left
// edge of the bend-down pad and the right edge of the bend-up pad. With a span of 300 pixels and a
// depth of 0.5, half is 75 and the bar is 150 wide. No parameter, or a depth of 0, gives an empty
// area.
juce::Rectangle<int> Zorvan_SubOsc_Panel::getLfoDepthBarArea() const
{
    auto* parameter = lfoDepthListener.getParameter();
    if (parameter == nullptr)
        return {};
    const auto& range = parameter->getNormalisableRange();
    // Snapping brings the value into the parameter's range and onto its steps before it is turned
    // into a share from 0 to 1.
    const auto depth = range.convertTo0to1(range.snapToLegalValue(lfoDepthListener.getLastValue()));
    if (depth == 0.0f)
        return {};
    const auto left = bendDownPad.pad.getX();
    const auto span = bendUpPad.pad.getRight() - left;
    const auto centre = left + span / 2;
    const auto half = static_cast<int>(static_cast<float>(span) * 0.5f * depth);
    return {centre - half, bendDownPad.pad.getBottom() + barThickness, 2 * half, barThickness};
}

// The bend is used directly as a share of the pad's height: on a pad 100 pixels high, 0.25 gives a
// bar of 25 pixels rising from the bottom edge, and -0.25 one of the same length hanging from the
// top edge of the other pad. A bend of 0 gives an empty area.
juce::Rectangle<int> Zorvan_SubOsc_Panel::getBendBarArea() const
{
    const auto bend = bendListener.getLastValue();
    if (bend > 0.0f)
    {
        const auto& pad = bendUpPad.pad;
        const auto h = static_cast<int>(bend * static_cast<float>(pad.getHeight()));
        // The 10 is the bar's thickness of 8 plus a gap of 2, which matches the gap beside the
        // bend-down pad.
        return {pad.getX() - 10, pad.getBottom() - h, barThickness, h};
    }
    if (bend < 0.0f)
    {
        const auto& pad = bendDownPad.pad;
        const auto h = static_cast<int>(-bend * static_cast<float>(pad.getHeight()));
        return {pad.getRight() + 2, pad.getY(), barThickness, h};
    }
    return {};
}

void Zorvan_SubOsc_Panel::repaintBarsThatMoved()
{
    // Only where a bar was and where it is now: a host that moves the two values all the time would
    // otherwise have the whole panel drawn again each time.
    for (auto& [shown, now] :
         {std::pair{&shownBendBar, getBendBarArea()}, {&shownLfoDepthBar, getLfoDepthBarArea()}})
    {
        if (*shown == now)
            continue;
        // The old area is redrawn to wipe the bar away and the new one to show it. Either may be
        // empty, when a bar appears or vanishes.
        repaint(*shown);
        repaint(now);
        *shown = now;
    }
}

void Zorvan_SubOsc_Panel::paint(juce::Graphics& g)
{
    // The base paints first, so that the bars lie over what it draws.
    Zorvan_Panel_With_Modded_Params::paint(g);
    g.setColour(juce::Colour(barColour));
    for (const auto& bar : {getLfoDepthBarArea(), getBendBarArea()})
        if (!bar.isEmpty())
            g.fillRect(bar);
}

void Zorvan_SubOsc_Panel::resized()
{
    noiseSwitch.imageSwitch.setBounds(getCentredArea41x61(subOscCentre("NoiseType")));
    subOscCoarse.slider.setBounds(getCentredArea73x340(subOscCentre("SubOscFreqCoarse")));
    subOscFine.slider.setBounds(getCentredArea73x340(subOscCentre("SubOscFreqFine")));
    octaveShift.filmStrip.setBounds(getCentredLocalArea(subOscCentre("OctaveShift"), 37, 205));
    bendRange.display.setBounds(getCentredArea77x61(subOscCentre("BendRange")));
    portamento.slider.setBounds(getCentredArea73x340(subOscCentre("Portamento")));
    vco2Portamento.slider.setBounds(getCentredArea73x340(subOscCentre("VCO2Portamento")));
    ppcLfoRate.slider.setBounds(getCentredArea73x340(subOscCentre("PPCLfoRate")));
    bendDownPad.pad.setBounds(getCentredArea89x101(subOscCentre("PPCBendDown")));
    lfoDepthPad.pad.setBounds(getCentredArea89x101(subOscCentre("PPCLfoDepth")));
    bendUpPad.pad.setBounds(getCentredArea89x101(subOscCentre("PPCBendUp")));
    // The areas follow from the pads' bounds, so they are taken after the pads are placed.
    // Otherwise the next change would be compared with places from the former layout.
    shownBendBar = getBendBarArea();
    shownLfoDepthBar = getLfoDepthBarArea();
}
