/*
 * Turns a voice's envelope, LFO and macro parameters into settings of one ControlStage, dsp. The
 * callbacks set up by bindParameters write each delivered value into dsp or a macro, so the owner
 * only has to drive the parameter queue and dsp itself. The LFO rate has two sources, the
 * parameter and aftertouch pressure, which meet in applyLfoRate. Changes of a trigger switch are
 * also passed on to a callback of the owner, and a tempo change announces itself to the owner
 * before it takes effect.
 */
#include "TK_ControlStage.h"

#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"

namespace
{
// Only an exact zero is off, so a switch value of 0.5 counts as on.
bool isOn(float v)
{
    return v != 0.0f;
}
} // namespace

TK_ControlStage::TK_ControlStage(juce::AudioProcessorValueTreeState& parameterTree, int voiceIndex,
                                 float rate, qelt::TimeUnit& units, MacroManager& manager,
                                 TKJuce_UniversalPatchManager* patches)
    : XModdedProcessor(parameterTree, rate, units, manager, patches)
    , arPair(units)
    , adsrPair(units)
    , adsrDecay(units, 4, 1, XModParameterType::Exponential)
    , adsrSustain(units, 4, 1, XModParameterType::Exponential)
    , macros{{{manager, voiceIndex, parameterTree},
              {manager, voiceIndex, parameterTree},
              {manager, voiceIndex, parameterTree},
              {manager, voiceIndex, parameterTree}}}
    , lfoFreq(units, 4, 1, XModParameterType::Exponential)
{
    // The envelopes and the LFO start at the rate and tempo the handles are bound with; the voice sets
    // both again at every preparation.
    dsp.setSampleRate(rate);
    dsp.setTempo(static_cast<float>(units.getBpm()));
    dsp.setAutoRepeat(false);
    // Binding comes last, so that a callback finds dsp with its rate and tempo already set.
    bindParameters();
}

TK_ControlStage::~TK_ControlStage() = default;

void TK_ControlStage::bindParameters()
{
    using namespace ParamIDs;
    // The setters below capture references into dsp, so they hold only while this object stays
    // where it was built.
    auto& adsr = dsp.getAdsr();
    auto& ar = dsp.getAr();

    initialiseXModParameter(
        adsrPair.attack, [&adsr](float v) { adsr.setAttack(v); }, ADSRAttack, 1);
    initialiseXModParameter(
        adsrDecay, [&adsr](float v) { adsr.setDecay(v); }, ADSRDecay, 1);
    initialiseXModParameter(
        adsrSustain, [&adsr](float v) { adsr.setSustainLevel(v); }, ADSRSustain, 1);
    initialiseXModParameter(
        adsrPair.release, [&adsr](float v) { adsr.setRelease(v); }, ADSRRelease, 1);
    // The flag is stored in dsp before the owner is told, so the owner's callback already finds
    // the new setting there. The other trigger switches keep the same order.
    initialiseParameter(
        adsrPair.triggerSource,
        [this](float v)
        {
            dsp.setAdsrLfoTrigger(isOn(v));
            triggerSettingChanged(v);
        },
        ADSREnvTriggerSource);
    initialiseParameter(
        adsrAutoRepeat,
        [this](float v)
        {
            dsp.setAutoRepeat(isOn(v));
            triggerSettingChanged(v);
        },
        ADSRAutoRepeat);
    initialiseXModParameter(
        arPair.attack, [&ar](float v) { ar.setAttack(v); }, ARAttack, 1);
    initialiseXModParameter(
        arPair.release, [&ar](float v) { ar.setRelease(v); }, ARRelease, 1);
    initialiseParameter(
        arPair.triggerSource,
        [this](float v)
        {
            dsp.setArLfoTrigger(isOn(v));
            triggerSettingChanged(v);
        },
        AREnvTriggerSource);
    // The rate takes the detour through applyLfoRate because dsp must receive it with the pressure
    // offset added.
    initialiseXModParameter(
        lfoFreq, [this](float v) { applyLfoRate(v); }, LFOFreq, 1);
    initialiseParameter(
        lfoRetrigger, [this](float v) { dsp.setRetrigger(isOn(v)); }, LFORetrigger);
    initialiseParameter(
        lfoSync, [this](float v) { dsp.setSync(isOn(v)); }, LFOSync);

    // Binding a macro handle also makes it listen to that macro's mapping tree.
    for (int n = 0; n < numMacros; ++n)
    {
        // The callback holds a reference to the array element, not the loop counter, so it still
        // reaches its own macro after the loop has ended.
        auto& macro = macros[static_cast<size_t>(n)];
        initialiseParameter(
            macro, [&macro](float v) { macro.setMacroValue(v); }, getMacroParameterID(n));
    }
}

void TK_ControlStage::startAfresh()
{
    dsp.startAfresh();
    startModulatorsAfresh();
    pressure = 0.0f;
    // The amount survives a restart, so the offset is computed again instead of being zeroed: by
    // the header's formula, zero pressure with an amount of 0.5 still adds 0.1 Hz.
    lfoPressureOffset = ControlStage::lfoPressureOffset(pressure, lfoPressureAmount);
    applyLfoRate(lfoFreq.getNextValue());
    for (auto& macro : macros)
    {
        macro.setAftertouchValue(0.0f);
        macro.setVelocityValue(0.0f);
        macro.applyMappings();
    }
}

void TK_ControlStage::setSampleRate(float newSampleRate)
{
    // The handles must follow too: XMod modulators count their times in samples of this rate.
    XModdedProcessor::setSampleRate(newSampleRate);
    dsp.setSampleRate(newSampleRate);
}

void TK_ControlStage::setSignalBuses(SignalBuses* buses)
{
    XModdedProcessor::setSignalBuses(buses);
    // Null reaches the base class only; dsp keeps the buses it was last given.
    if (buses != nullptr)
        dsp.setSignalBuses(buses->front().data());
}

void TK_ControlStage::tempoChanged(float bpm)
{
    // This must run before dsp sees the new tempo, or LFO steps the voice has let wait would be
    // taken at the new rate.
    if (beforeTempoChange)
        beforeTempoChange();
    XModdedProcessor::tempoChanged(bpm);
    // The tempo is read from the time unit, as in the constructor, and not from the argument.
    dsp.setTempo(static_cast<float>(timeUnit->getBpm()));
}

void TK_ControlStage::setBeforeTempoChangeCallback(std::function<void()> callback)
{
    beforeTempoChange = std::move(callback);
}

void TK_ControlStage::setFreeRunningCallback(std::function<void(float)> callback)
{
    freeRunningCallback = std::move(callback);
}

void TK_ControlStage::triggerSettingChanged(float value)
{
    // A setting delivered before the owner has installed its callback changes dsp alone.
    if (freeRunningCallback)
        freeRunningCallback(value);
}

void TK_ControlStage::applyLfoRate(float hertz)
{
    dsp.setRate(hertz + lfoPressureOffset);
}

void TK_ControlStage::setLfoRatePressure(float newPressure)
{
    pressure = newPressure;
    lfoPressureOffset = ControlStage::lfoPressureOffset(pressure, lfoPressureAmount);
    // The base rate comes from the handle, not from dsp, so repeated pressure messages replace the
    // offset and never pile up. With an amount of 1, a pressure of 0.5 adds 2 Hz and full pressure
    // 20 Hz.
    applyLfoRate(lfoFreq.getNextValue());
}

void TK_ControlStage::setLfoRatePressureAmount(float amount)
{
    lfoPressureAmount = amount;
    // Running the stored pressure through again lets a new amount act on a key that is already
    // pressed, without waiting for the next aftertouch message.
    setLfoRatePressure(pressure);
}

void TK_ControlStage::setMacroAftertouchAmount(int n, float amount)
{
    auto& stored = macroAftertouchAmounts[static_cast<size_t>(n)];
    // An unchanged amount skips the mapping work. The stored amounts start at 0, so a first amount
    // of 0 changes nothing either. The index n must lie in 0..3.
    if (amount == stored)
        return;
    stored = amount;
    auto& macro = macros[static_cast<size_t>(n)];
    macro.setAftertouchAmount(amount);
    macro.applyMappings();
}

void TK_ControlStage::setMacroAftertouchValue(int n, float value)
{
    auto& macro = macros[static_cast<size_t>(n)];
    macro.setAftertouchValue(value);
    macro.applyMappings();
}

void TK_ControlStage::setMacroVelocityAmount(int n, float amount)
{
    auto& stored = macroVelocityAmounts[static_cast<size_t>(n)];
    if (amount == stored)
        return;
    stored = amount;
    auto& macro = macros[static_cast<size_t>(n)];
    macro.setVelocityAmount(amount);
    macro.applyMappings();
}

void TK_ControlStage::setMacroVelocityValue(int n, float velocity)
{
    // The voice's velocity runs 0..2; a macro takes 0..1.
    auto& macro = macros[static_cast<size_t>(n)];
    // A velocity of 1.5 reaches the macro as 0.75.
    macro.setVelocityValue(velocity * 0.5f);
    macro.applyMappings();
}
