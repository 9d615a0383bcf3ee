/*
 * Shows the envelope sliders and their switches, and lets one velocity slider and one aftertouch
 * slider each serve several parameters. A change of a destination parameter reaches a listener,
 * which looks up the matching amount ID in a table; bindAmount then moves the slider onto that
 * parameter and gives it a new travel. Changing the destination thus changes what the slider
 * edits, not the amounts themselves.
 */
#include "gui/editor/Zorvan_Env_Panel.h"

#include "gui/editor/PanelLayouts.h"
#include "gui/foundation/DataArchive.h"

#include <cmath>

namespace
{
juce::Image envelopeThumb(const char* colour)
{
    return DataArchive::shared().getImage(juce::String("Slider Tops/") + colour + " slider top.png");
}

juce::Point<int> envelopeCentre(const char* key)
{
    const auto& c = PanelLayout::envelopes[key];
    return {c.x, c.y};
}

// The IDs are the parameters' own, irregular spellings included ("VCO1FMAThAmount", "macro1ATAmount").
const char* const aftertouchAmountIDs[] = {
    "VCFATAmount",    "VCFModDepthATAmount", "VCO2FreqATAmount", "VCO1FMAThAmount",
    "VCO2FMATAmount", "LFOATAmount",         "PPCBendATAmount",  "PPCLfoDepthATAmount",
    "macro1ATAmount", "macro2ATAmount",      "macro3ATAmount",   "macro4ATAmount",
};
// Both tables are indexed by the destination's value, so their order has to match the label lists
// in the constructor: velocity destination 1 reads "VCF ENV" and edits "VCFEnvModVelocity".
const char* const velocityAmountIDs[] = {
    "VCFVelocity",    "VCFEnvModVelocity", "VCAVelocity",    "Macro1Velocity",
    "Macro2Velocity", "Macro3Velocity",    "Macro4Velocity",
};

// N is taken from the array, so the bound follows the table. With the seven velocity IDs, index 6
// gives "Macro4Velocity", while 7 or -1 gives an empty string, which bindAmount ignores.
template <size_t N> juce::String envelopeAmountAt(const char* const (&ids)[N], int index)
{
    return juce::isPositiveAndBelow(index, static_cast<int>(N))
               ? juce::String(ids[static_cast<size_t>(index)])
               : juce::String();
}
} // namespace

Zorvan_Env_Panel::AR::AR()
    : attack(envelopeThumb("Red"))
    , release(envelopeThumb("Red"))
{
}

Zorvan_Env_Panel::AR::~AR() = default;

Zorvan_Env_Panel::ADSR::ADSR()
    : decay(envelopeThumb("Red"))
    , sustain(envelopeThumb("Red"))
{
}

juce::String Zorvan_Env_Panel::aftertouchAmountID(int destination)
{
    return envelopeAmountAt(aftertouchAmountIDs, destination);
}

juce::String Zorvan_Env_Panel::velocityAmountID(int destination)
{
    return envelopeAmountAt(velocityAmountIDs, destination);
}

Zorvan_Env_Panel::Zorvan_Env_Panel(juce::AudioProcessorValueTreeState& parametersToUse,
                                   juce::Component& editor, Zorvan_XMod_Panel& xmodPanelToUse)
    : Zorvan_Panel_With_Modded_Params(parametersToUse, editor, xmodPanelToUse)
    , velocityAmount(envelopeThumb("White"))
    , aftertouchAmount(envelopeThumb("White"))
    , aftertouchDestination(
          {"VCF", "VCFM", "V2FRQ", "V1FM", "V2FM", "LFOR", "PPCB+", "PPCM", "M1", "M2", "M3", "M4"},
          {"VCF", "VCF MOD", "VCO2 FRQ", "VCO1 FM", "VCO2 FM", "LFO RATE", "PPC BEND+", "PPC MOD", "MACRO 1",
           "MACRO 2", "MACRO 3", "MACRO 4"})
    , velocityDestination({"VCF", "VCFE", "VCA", "M1", "M2", "M3", "M4"},
                          {"VCF", "VCF ENV", "VCA", "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4"})
{
    adsr.sustain.setIsDecibelSlider();

    initialiseSlider(ar.attack, "ARAttack");
    initialiseSlider(ar.release, "ARRelease");
    initialiseSlider(adsr.attack, "ADSRAttack");
    initialiseSlider(adsr.decay, "ADSRDecay");
    initialiseSlider(adsr.sustain, "ADSRSustain");
    initialiseSlider(adsr.release, "ADSRRelease");
    // Both amount sliders start on entry 0 of their tables and are set up before followDestination
    // attaches the callbacks that re-bind them.
    initialiseSlider(velocityAmount, velocityAmountID(0));
    initialiseSlider(aftertouchAmount, aftertouchAmountID(0));

    addRockerSwitch(adsrTriggerSource, "ADSREnvTriggerSource", false);
    addRockerSwitch(adsrAutoRepeat, "ADSRAutoRepeat", false);
    addRockerSwitch(arTriggerSource, "AREnvTriggerSource", false);

    followDestination(aftertouchDestination, "ATDestination", aftertouchAmount, &aftertouchAmountID);
    followDestination(velocityDestination, "VelocityDestination", velocityAmount, &velocityAmountID);
}

Zorvan_Env_Panel::~Zorvan_Env_Panel()
{
    // The destinations stop re-binding before anything they re-bind goes.
    velocityDestination.listener.detach();
    aftertouchDestination.listener.detach();
    for (auto* slider : registeredSliders)
        slider->setLookAndFeel(nullptr);
    // The rocker switches are named one by one, so a new one has to be added to this list as well.
    for (auto* s : {&arTriggerSource, &adsrAutoRepeat, &adsrTriggerSource})
        s->imageSwitch.setLookAndFeel(nullptr);
}

// Ties a destination display to its choice parameter and listens to the same parameter, so a
// change from elsewhere re-binds the amount slider just as a turn of the display does. The ID
// lookup comes in as a plain function pointer, which lets one routine serve velocity and
// aftertouch.
void Zorvan_Env_Panel::followDestination(AttachedChoiceDisplay& destination,
                                         const juce::String& destinationID, TK_ModdedComponentWrapper& amount,
                                         juce::String (*amountID)(int))
{
    addSliderWithAttachment(destination.display, destination.attachment, destinationID);
    // The value is cut down to a whole index: 3.0 on the aftertouch side picks "VCO1FMAThAmount".
    // The callback holds the amount slider by reference, so the slider must outlive the
    // attachment.
    destination.listener.attachToParameter(
        parameters->getParameter(destinationID),
        [this, &amount, amountID](float value) { bindAmount(amount, amountID(static_cast<int>(value))); },
        true);
}

void Zorvan_Env_Panel::bindAmount(TK_ModdedComponentWrapper& amount, const juce::String& parameterID)
{
    // An index outside the list names nothing: the slider keeps the parameter it has.
    auto* parameter = parameterID.isNotEmpty() ? parameters->getParameter(parameterID) : nullptr;
    if (parameter == nullptr)
        return;

    // When the slider already carries this ID, its binding and listeners are left alone. The
    // travel below is still set, so a slider that starts on the right parameter gets its skew too.
    if (amount.slider.getName() != parameterID)
    {
        amount.rebindToParameter(*parameters, parameterID);
        amount.parameterID = parameterID;
        // Coronas and the modulation ring are drawn for the parameter the slider moves now.
        amount.initialiseMacroListeners(*parameters);
        amount.setXModParamListeners(*parameters);
    }

    // The travel puts a quarter of the range's unit at its middle, whatever the range.
    const auto range = parameter->getNormalisableRange();
    // Where the value 0.25 lies as a proportion of the range: 0.25 for a range of 0 to 1, 0.625
    // for -1 to 1.
    const auto quarter =
        (0.25 - static_cast<double>(range.start)) / static_cast<double>(range.end - range.start);
    // The slider's range raises the proportion to the power of the skew, so this skew sends 0.25
    // to the middle: 0.5 for a range of 0 to 1, about 1.47 for -1 to 1. If 0.25 is at an end or
    // outside, as in 0.5 to 1, the logarithms give no usable skew and the travel stays linear.
    const auto skew = quarter > 0.0 && quarter < 1.0 ? std::log(0.5) / std::log(quarter) : 1.0;
    // The skew shapes the slider alone; the parameter's own range is copied and left as it is.
    amount.slider.setNormalisableRange({static_cast<double>(range.start), static_cast<double>(range.end),
                                        static_cast<double>(range.interval), skew});
    // The same value stands elsewhere on the new travel; the framework repaints a slider for a new value
    // only.
    amount.slider.repaint();
}

void Zorvan_Env_Panel::setEditorTransform(juce::AffineTransform transform)
{
    // The row height is worked out from this transform and stored, so a new window scale needs
    // another call.
    for (auto* destination : {&aftertouchDestination, &velocityDestination})
        destination->display.itemHeight = popupItemHeight(transform);
}

void Zorvan_Env_Panel::resized()
{
    const auto slider = [this](TK_ModdedComponentWrapper& w, const char* key)
    { w.slider.setBounds(getCentredArea73x340(envelopeCentre(key))); };
    slider(ar.attack, "ARAttack");
    slider(ar.release, "ARRelease");
    // The amount sliders are placed by fixed layout keys rather than by the parameter they edit,
    // so they stay put when a destination changes.
    slider(velocityAmount, "VelocityAmount");
    slider(aftertouchAmount, "AftertouchAmount");
    slider(adsr.attack, "ADSRAttack");
    slider(adsr.decay, "ADSRDecay");
    slider(adsr.sustain, "ADSRSustain");
    slider(adsr.release, "ADSRRelease");
    adsrTriggerSource.imageSwitch.setBounds(getCentredArea41x61(envelopeCentre("ADSREnvTriggerSource")));
    adsrAutoRepeat.imageSwitch.setBounds(getCentredArea41x61(envelopeCentre("ADSRAutoRepeat")));
    arTriggerSource.imageSwitch.setBounds(getCentredArea41x61(envelopeCentre("AREnvTriggerSource")));
    velocityDestination.display.setBounds(getCentredArea77x61(envelopeCentre("VelocityDestination")));
    aftertouchDestination.display.setBounds(getCentredArea77x61(envelopeCentre("ATDestination")));
}
