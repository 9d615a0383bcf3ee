/*
 * Routes a voice's mixer, filter and amplifier parameters to two helpers: mixer, which makes the
 * sound, and modulation, which gathers the amounts that move the filter's cutoff. Parameter
 * callbacks only store settings in the helpers; applyFilterModulation then combines the modulation
 * amounts with the current sources and passes them to the mixer's filter, before process renders.
 * The note's velocity is limited once at note-on and kept, because the envelope's velocity amount
 * may be set later in the note.
 */
#include "TK_MixerStage.h"

#include "parameters/ParameterIDs.h"

#include <algorithm>
#include <cmath>

TK_MixerStage::TK_MixerStage(juce::AudioProcessorValueTreeState& parameterTree, float rate,
                             qelt::TimeUnit& units, MacroManager& manager,
                             TKJuce_UniversalPatchManager* patches)
    : XModdedProcessor(parameterTree, rate, units, manager, patches)
    , cutoff(units, 100, 12, XModParameterType::Exponential)
    , resonance(units, 1, 1, XModParameterType::Additive)
    , hpfCutoff(units, 100, 12, XModParameterType::Exponential)
    , vco1(units)
    , vco2(units)
    , sub(units)
    , noise(units)
    , vcaMod(units, 4, XModParameterType::Exponential)
    , vcaGain(units, 1, 1, XModParameterType::Additive)
    , keyTrack(units, 1, XModParameterType::Additive)
    , lfoMod(units, 1, XModParameterType::Additive)
    , envMod(units, 1, XModParameterType::Additive)
    , vcfVelocity(units, 1, 1, XModParameterType::Additive)
    , vcaVelocity(units, 1, 1, XModParameterType::Additive)
{
    // The base class got the rate through its own constructor, so only the two helpers still need
    // it here.
    mixer.setSampleRate(rate);
    modulation.setSampleRate(rate);
    bindParameters();
}

TK_MixerStage::~TK_MixerStage() = default;

// The last argument of the XMod bindings is a time scale of 1, so these handles count samples at
// the voice's own rate, unlike the generator stage's, which use 2.
void TK_MixerStage::bindParameters()
{
    using namespace ParamIDs;

    initialiseXModParameter(
        cutoff, [this](float v) { mixer.setCutoff(v); }, VCFFreq, 1);
    initialiseXModParameter(
        resonance, [this](float v) { mixer.setResonance(v); }, VCFResonance, 1);
    // Selector values are passed on as raw floats; the receiving setter decides what they select.
    initialiseParameter(
        filterType, [this](float v) { mixer.setFilterType(v); }, FilterType);
    initialiseXModParameter(
        hpfCutoff, [this](float v) { mixer.setHighPassCutoff(v); }, HPFCutoff, 1);

    initialiseParameter(
        vco1.selector, [this](float v) { mixer.setVco1Shape(v); }, VCO1Shape);
    initialiseXModParameter(
        vco1.amount, [this](float v) { mixer.setVco1Level(v); }, VCO1Amp, 1);
    initialiseParameter(
        vco2.selector, [this](float v) { mixer.setVco2Shape(v); }, VCO2Shape);
    initialiseXModParameter(
        vco2.amount, [this](float v) { mixer.setVco2Level(v); }, VCO2Amp, 1);
    initialiseParameter(
        sub.selector, [this](float v) { mixer.setSubShape(v); }, SubOscShape);
    initialiseXModParameter(
        sub.amount, [this](float v) { mixer.setSubLevel(v); }, SubOscAmp, 1);
    // The noise pair's selector switches ring modulation instead of choosing a shape.
    initialiseParameter(
        noise.selector, [this](float v) { mixer.setNoiseRingMod(v); }, NoiseRingMod);
    initialiseXModParameter(
        noise.amount, [this](float v) { mixer.setNoiseLevel(v); }, NoiseAmp, 1);

    initialiseParameter(
        vcaMod.selector,
        [this](float v)
        {
            // The mixer switches before the callback runs, so a listener that looks at the mixer
            // finds the new source set. The callback is looked up at each delivery, so it can be
            // installed after binding; the test is needed because calling an empty std::function
            // throws.
            mixer.setVcaModSource(v);
            if (onVcaModSourceChanged)
                onVcaModSourceChanged(v);
        },
        VCAModSource);
    initialiseXModParameter(
        vcaMod.amount, [this](float v) { mixer.setVcaModAmount(v); }, VCAModAmount, 1);
    initialiseXModParameter(
        vcaGain, [this](float v) { mixer.setVcaGain(v); }, VCAGain, 1);

    // From here the amounts go to modulation, not to the mixer, and act on the cutoff through
    // applyFilterModulation.
    initialiseParameter(
        keyTrack.selector, [this](float v) { modulation.setKeyTrackSwitch(v); }, KeyboardTrackSwitch);
    initialiseXModParameter(
        keyTrack.amount, [this](float v) { modulation.setKeyTrackAmount(v); }, KbrdTrack, 1);
    initialiseParameter(
        lfoMod.selector, [this](float v) { modulation.setLfoSource(v); }, VCFLfoModSource);
    initialiseXModParameter(
        lfoMod.amount, [this](float v) { modulation.setLfoDepth(v); }, VCFLfoModDepth, 1);
    initialiseParameter(
        envMod.selector, [this](float v) { modulation.setEnvSource(v); }, VCFEnvModSource);
    initialiseXModParameter(
        envMod.amount, [this](float v) { modulation.setEnvDepth(v); }, VCFEnvModDepth, 1);

    // The velocity amounts go to the mixer, which receives the velocity itself in noteOn.
    initialiseXModParameter(
        vcfVelocity, [this](float v) { mixer.setFilterVelocityAmount(v); }, VCFVelocity, 1);
    initialiseXModParameter(
        vcaVelocity, [this](float v) { mixer.setVcaVelocityAmount(v); }, VCAVelocity, 1);
}

void TK_MixerStage::setSampleRate(float newSampleRate)
{
    mixer.setSampleRate(newSampleRate);
    modulation.setSampleRate(newSampleRate);
    XModdedProcessor::setSampleRate(newSampleRate);
}

void TK_MixerStage::setSignalBuses(SignalBuses* buses)
{
    XModdedProcessor::setSignalBuses(buses);
    // A null block reaches the base class only; the mixer keeps the buses it was last given.
    if (buses != nullptr)
        mixer.setSignalBuses(buses->front().data());
}

void TK_MixerStage::setModulationInput(float value)
{
    XModdedProcessor::setModulationInput(value);
    modulation.setModulationInput(value);
}

void TK_MixerStage::noteOnAllModulators(int noteNumber, float noteVelocity)
{
    // Velocity outside 0..2 (or not a number) must not reach the filter law or the VCA factor.
    velocity = std::isfinite(noteVelocity) ? std::clamp(noteVelocity, 0.0f, 2.0f) : 1.0f;
    // Mixer and modulators both get the limited value: 2.5 arrives as 2, -1 as 0, and a NaN or an
    // infinity as 1. The finite check must precede the clamp, which would let a NaN through. The
    // filter's envelope amount is not updated here but through setEnvVelocity or
    // setEnvVelocityAmount.
    mixer.noteOn(velocity);
    XModdedProcessor::noteOnAllModulators(noteNumber, velocity);
}

void TK_MixerStage::process(int start, int n)
{
    mixer.process(start, n);
}

void TK_MixerStage::reset()
{
    // Clears the mixer alone: modulation and the kept velocity survive, unlike in startAfresh.
    mixer.reset();
}

void TK_MixerStage::setTuning(const Tuning& tuning)
{
    mixer.getFilter().setTuning(tuning);
}

void TK_MixerStage::applyFilterModulation(const FilterModulation::Sources& sources, int n)
{
    // Here the two helpers meet: modulation is lent the mixer's filter for the length of the call.
    modulation.applyIfDue(mixer.getFilter(), sources, n);
}

void TK_MixerStage::startAfresh()
{
    // At 1 the velocity terms cancel, giving a cutoff shift of 0 and an output factor of 1, until
    // the next note-on.
    velocity = 1.0f;
    mixer.startAfresh();
    modulation.startAfresh();
    startModulatorsAfresh();
}

// Belongs after the new note's velocity has been handed over, since a value set later would glide
// again.
void TK_MixerStage::settleNoteValues()
{
    mixer.getFilter().settleVelocityOffset();
    mixer.settleHighPass();
    modulation.settle();
}

void TK_MixerStage::setCutoffPressureAmount(float amount)
{
    modulation.setCutoffPressureAmount(amount);
}

// Sets how far pressure reaches the LFO depth; the pressure itself comes in through
// setModulationInput.
void TK_MixerStage::setLfoPressureAmount(float amount)
{
    modulation.setLfoPressureAmount(amount);
}

void TK_MixerStage::setEnvVelocityAmount(float amount)
{
    // The offset follows the velocity of the present note.
    modulation.setEnvVelocity(velocity);
    // Follows the velocity, so the new amount is not paired with that of an earlier note.
    modulation.setEnvVelocityAmount(amount);
}

void TK_MixerStage::setEnvVelocity(float noteVelocity)
{
    // Passed on as given and not stored in velocity, so a later setEnvVelocityAmount puts the
    // note-on velocity back in its place.
    modulation.setEnvVelocity(noteVelocity);
}

void TK_MixerStage::setVcaModSourceCallback(std::function<void(float)> callback)
{
    // Replaces any earlier callback, and an empty one switches the notification off. Nothing is
    // called here; the first call comes with the selector's next delivery.
    onVcaModSourceChanged = std::move(callback);
}
