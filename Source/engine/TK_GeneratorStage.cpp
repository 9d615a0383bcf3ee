/*
 * Turns tuning, pulse-width and FM settings into semitones, offsets and integer pitch words for
 * signal, which renders the oscillators. The tuning and FM callbacks ignore the value delivered to
 * them and recompute from all their inputs, so a host parameter, the analogue variation and a
 * performance source may change in any order. FM works in two halves: the depth methods store
 * words per unit of source and arm a count, and the modulation setters later multiply the source
 * values in. The last performance input, modulationInput, is shared by VCO2's pitch and the LFO FM
 * depths of both oscillators.
 */
#include "TK_GeneratorStage.h"

#include "engine/PatchManagerOf.h"
#include "engine/VintageMod.h"
#include "parameters/ParameterIDs.h"

#include <cmath>

namespace
{
// The XMod handles count samples at the oscillators' rate, twice the voice's.
constexpr int timeScale = 2;

// Pitch words per unit of modulation source.
constexpr float octaveWords = 65536.0f;
constexpr float halfOctaveWords = 32768.0f;
// 65536 x 19 / 12, since an octave of 65536 words holds twelve semitones.
constexpr float nineteenSemitoneWords = 103765.336f;
constexpr float sevenAndAHalfOctaveWords = 491520.0f;

// A modulation word from a float; what is no number or out of reach of an int becomes 0 or the nearest
// end, never undefined behaviour.
int toWord(double value)
{
    // Lies below the largest 32-bit int, 2147483647, so the cast of an accepted value cannot
    // overflow.
    constexpr double limit = 2.0e9;
    // The negated comparison also catches a NaN, for which every ordered comparison is false: it
    // then fails both sign tests and gives 0. Positive infinity gives 2000000000, negative
    // infinity the same with a minus sign.
    if (!(std::abs(value) < limit))
        return value > 0.0 ? static_cast<int>(limit) : (value < 0.0 ? -static_cast<int>(limit) : 0);
    return static_cast<int>(value);
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. VCO1's modulation uses this
// rounding, VCO2's uses nearestWord, so the two are not interchangeable without shifting pitch
// words by one.
int truncatedWord(float value)
{
    return toWord(static_cast<double>(value));
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The rounding happens before
// toWord, whose cast then has no fraction left to drop.
int nearestWord(float value)
{
    return toWord(std::round(static_cast<double>(value)));
}
} // namespace

TK_GeneratorStage::VcoParameters::VcoParameters(qelt::TimeUnit& timeUnit)
    : coarse(timeUnit, 50, 1, XModParameterType::Additive)
    , fine(timeUnit, 1, 1, XModParameterType::Additive)
    , fmLfo(timeUnit, 1, XModParameterType::Additive)
    , fmEnv(timeUnit, 1, XModParameterType::Additive)
    , pulseWidth(timeUnit, 1, 2, XModParameterType::Additive)
    , pwm(timeUnit, 1, XModParameterType::Additive)
{
}

// The analogue variation is held by reference and must outlive the stage, because the destructor
// still calls into it.
TK_GeneratorStage::TK_GeneratorStage(juce::AudioProcessorValueTreeState& parameterTree, MacroManager& macros,
                                     float rate, qelt::TimeUnit& units, VintageMod& vintageMod)
    : XModdedProcessor(parameterTree, rate, units, macros, patchManagerOf(parameterTree))
    , vco{{VcoParameters(units), VcoParameters(units)}}
    , subCoarse(units, 50, 1, XModParameterType::Additive)
    , subFine(units, 1, 1, XModParameterType::Additive)
    , vintage(vintageMod)
{
    // The same slot numbers as index(k) gives; VcoParameters cannot set them itself, as it does
    // not know which oscillator it serves.
    vco[0].fmLfo.index = vco[0].fmEnv.index = vco[0].pwm.index = 0;
    vco[1].fmLfo.index = vco[1].fmEnv.index = vco[1].pwm.index = 1;

    // The callbacks capture this, so the stage must stay at its address for as long as its handles
    // can deliver.
    bindParameters();

    // The voice registers the stage too; the list takes no duplicates.
    vintage.amount.addListener(this);
}

// Besides the signal and the modulators, this withdraws the performance input. The input setters
// come last because they recompute VCO2's pitch and the FM depths with an input of 0; that also
// sets the counts again, so an FM depth of zero ends with a count of 1 rather than -1. The input
// amounts set by the voice's mappers are kept.
void TK_GeneratorStage::startAfresh()
{
    signal.startAfresh();
    startModulatorsAfresh();
    for (auto& v : vco)
    {
        v.fmUpdateCount = -1;
        v.fmEnvUpdateCount = -1;
    }
    setVco2PitchInput(0.0f);
    setFmLfoInput(0, 0.0f);
    setFmLfoInput(1, 0.0f);
}

TK_GeneratorStage::~TK_GeneratorStage()
{
    vintage.amount.removeListener(this);
}

void TK_GeneratorStage::bindParameters()
{
    using namespace ParamIDs;

    // Coarse and fine share one update: the tuning is their sum, so a change of either needs the
    // present value of both.
    initialiseXModParameter(
        vco[0].coarse, [this](float) { updateVcoPitch(0); }, VCO1FreqCoarse, timeScale);
    initialiseXModParameter(
        vco[1].coarse, [this](float) { updateVcoPitch(1); }, VCO2FreqCoarse, timeScale);
    initialiseXModParameter(
        vco[0].fine, [this](float) { updateVcoPitch(0); }, VCO1FreqFine, timeScale);
    initialiseXModParameter(
        vco[1].fine, [this](float) { updateVcoPitch(1); }, VCO2FreqFine, timeScale);

    // The parameter counts down from a half-wide pulse: a delivered 0.1 sets a base of 0.4, and 0
    // sets 0.5.
    initialiseXModParameter(
        vco[0].pulseWidth, [this](float v) { signal.setPulseWidthBase(0, 0.5f - v); }, VCO1PulseWidth,
        timeScale);
    initialiseXModParameter(
        vco[1].pulseWidth, [this](float v) { signal.setPulseWidthBase(1, 0.5f - v); }, VCO2PulseWidth,
        timeScale);

    initialiseXModParameter(
        vco[0].pwm.amount, [this](float v) { updatePwmDepth(0, v); }, VCO1PwmDepth, timeScale);
    initialiseXModParameter(
        vco[1].pwm.amount, [this](float v) { updatePwmDepth(1, v); }, VCO2PwmDepth, timeScale);

    // The selectors also set the scale of their depths: a switch must act without the depth being moved.
    initialiseParameter(
        vco[0].pwm.selector, [this](float) { updatePwmDepth(0, vco[0].pwm.amount.getNextValue()); },
        VCO1PwmSource);
    initialiseParameter(
        vco[1].pwm.selector, [this](float) { updatePwmDepth(1, vco[1].pwm.amount.getNextValue()); },
        VCO2PwmSource);

    initialiseXModParameter(
        vco[0].fmLfo.amount, [this](float) { updateVco1FmDepths(); }, VCO1FmLfoDepth, timeScale);
    initialiseXModParameter(
        vco[0].fmEnv.amount, [this](float) { updateVco1FmDepths(); }, VCO1FmEnvDepth, timeScale);
    // Each selector picks the full-scale word of its depth, so it runs the same update as the
    // depth and takes effect while the depth stands still.
    initialiseParameter(
        vco[0].fmLfo.selector, [this](float) { updateVco1FmDepths(); }, VCO1FmLfoShape);
    initialiseParameter(
        vco[0].fmEnv.selector, [this](float) { updateVco1FmDepths(); }, VCO1FmEnvSource);

    initialiseXModParameter(
        vco[1].fmLfo.amount, [this](float) { updateVco2FmDepths(); }, VCO2FmLfoDepth, timeScale);
    initialiseXModParameter(
        vco[1].fmEnv.amount, [this](float) { updateVco2FmDepths(); }, VCO2FmEnvDepth, timeScale);
    initialiseParameter(
        vco[1].fmLfo.selector, [this](float) { updateVco2FmDepths(); }, VCO2FmLfoShape);
    initialiseParameter(
        vco[1].fmEnv.selector, [this](float) { updateVco2FmDepths(); }, VCO2FmEnvSource);

    initialiseXModParameter(
        subCoarse, [this](float) { updateSubPitch(); }, SubOscFreqCoarse, timeScale);
    initialiseXModParameter(
        subFine, [this](float) { updateSubPitch(); }, SubOscFreqFine, timeScale);

    initialiseParameter(
        sync, [this](float v) { signal.setSyncOn(v != 0.0f); }, VCOSync);
    // The test is inverted compared with the switches around it: the value 0 passes true, anything
    // else false.
    initialiseParameter(
        noiseType, [this](float v) { signal.setNoiseColour(v == 0.0f); }, NoiseType);
    initialiseParameter(
        lfoMode, [this](float v) { signal.setVco1LfoMode(v != 0.0f); }, VCOLfoMode);
    initialiseParameter(
        a440, [this](float v) { setReferenceA4(v); }, GlobalA440);

    // The switches deliver their first values on the first queue pass, as the XMod handles do.
    for (auto* handle :
         {&vco[0].pwm.selector, &vco[1].pwm.selector, &vco[0].fmLfo.selector, &vco[0].fmEnv.selector,
          &vco[1].fmLfo.selector, &vco[1].fmEnv.selector, &sync, &noiseType, &lfoMode, &a440})
        firstQueue.push(handle);
}

// Folds the handle's float into the 0 or 1 that the depth methods compare against; any non-zero
// value, such as 0.5, counts as 1.
int TK_GeneratorStage::selectorValue(StaticParameter& selector)
{
    return selector.getNextValue() != 0.0f ? 1 : 0;
}

//==============================================================================
void TK_GeneratorStage::setSampleRate(float rate)
{
    // The constructor hands its rate to the base class only, so this is where the stage first
    // gives signal one. The rate is not doubled here; the caller has done that.
    signal.setSampleRate(rate);
    AudioProcessorBase::setSampleRate(rate);
}

void TK_GeneratorStage::setSignalBuses(SignalBuses* buses)
{
    AudioProcessorBase::setSignalBuses(buses);
    // Without a block, signal is given a null pointer instead of keeping the address of the
    // previous one.
    signal.setSignalBuses(buses != nullptr ? (*buses)[0].data() : nullptr);
}

void TK_GeneratorStage::valueChanged(TK_Value<float>& value)
{
    // The listener interface identifies a value by its name, so values with another name are
    // ignored.
    if (value.getName() != "Vintage")
        return;
    if (value.getValue() == 0.0f)
        signal.requestSyncRealign();
    updateVcoPitch(0);
    updateVcoPitch(1);
    updateSubPitch();
}

//==============================================================================
void TK_GeneratorStage::setNotePitch(int word)
{
    // The copy serves getNotePitch; the tuning is sent separately as semitones, so a new note
    // needs no call of updateVcoPitch.
    vco[0].noteWord = word;
    signal.setNoteWord(word);
}

void TK_GeneratorStage::setVco2NotePitch(int word)
{
    vco[1].noteWord = word;
    signal.setVco2NoteWord(word);
}

void TK_GeneratorStage::setVco1Modulation(float lfo, float env)
{
    // Both sources are summed before the one truncation. With depth words 16384 and 51882.668, an
    // LFO of 0.5 and an envelope of 0.25 give 8192 + 12970.667, hence the word 21162.
    signal.setVco1ModWord(truncatedWord(lfo * vco[0].fmLfoDepthWord + env * vco[0].fmEnvDepthWord));
}

// VCO2 keeps its LFO and envelope words apart, so the LFO word can be rewritten per sample while
// the envelope word stands.
void TK_GeneratorStage::setVco2LfoModulation(float x)
{
    signal.setVco2LfoModWord(nearestWord(x * vco[1].fmLfoDepthWord));
}

void TK_GeneratorStage::setVco2EnvModulation(float x)
{
    // With a depth word of 51882.668, a source of 0.25 gives 12970.667 and so the word 12971.
    signal.setVco2EnvModWord(nearestWord(x * vco[1].fmEnvDepthWord));
}

void TK_GeneratorStage::setPwmOffset(int k, float offset)
{
    signal.setPulseWidthOffset(oscillator(k), offset);
}

void TK_GeneratorStage::setVco2PitchInput(float m)
{
    // Stored unscaled, so that setVco2PitchInputAmount can later apply a new amount to the same
    // input.
    modulationInput = m;
    updateVcoPitch(1);
}

void TK_GeneratorStage::setVco2PitchInputAmount(float amount)
{
    vco[1].pitchInputAmount = amount;
    updateVcoPitch(1);
}

void TK_GeneratorStage::setFmLfoInput(int k, float m)
{
    auto& v = vco[index(k)];
    // This is the value VCO2's pitch reads too. The last setter called determines it, and the
    // pitch takes it up at its next update, not here.
    modulationInput = m;
    v.fmLfoInputOffset = m * v.fmLfoInputAmount;
    updateFmDepths(oscillator(k));
}

void TK_GeneratorStage::setFmLfoInputAmount(int k, float amount)
{
    auto& v = vco[index(k)];
    v.fmLfoInputAmount = amount;
    // The product is refreshed at once, so a new amount acts without waiting for the next input.
    // An input of 0.5 and an amount of 0.4 add 0.2 to the LFO depth.
    v.fmLfoInputOffset = amount * modulationInput;
    updateFmDepths(oscillator(k));
}

//==============================================================================
void TK_GeneratorStage::updateVcoPitch(int k)
{
    auto& v = vco[index(k)];
    const float c = v.coarse.getNextValue();
    const float f = v.fine.getNextValue();

    // The voice's analogue variation shifts the tuning and stretches it around a pivot key.
    const bool first = index(k) == 0;
    const float o = first ? vintage.getVco1Offset() : vintage.getVco2Offset();
    const float s = first ? vintage.getVco1Scale() : vintage.getVco2Scale();
    const float p = first ? vintage.getPivotNote1() : vintage.getPivotNote2();

    // Equals t + s x (t - p) with t = c + f + o, so a tuning at the pivot is not stretched. With t
    // = 12, s = 0.01 and p = 2 the result is 12.12 - 0.02 = 12.1 semitones.
    float semitones = (c + f + o) * (1.0f + s) - s * p;
    if (first)
    {
        signal.setVco1TuneSemitones(semitones);
        return;
    }
    // Added after the stretch, so the analogue variation does not scale it. An input of 0.5 with
    // an amount of 0.1 raises VCO2 by 1.8 semitones; VCO1 has returned before this and takes no
    // such input.
    semitones += modulationInput * 36.0f * v.pitchInputAmount;
    signal.setVco2TuneSemitones(semitones);
}

void TK_GeneratorStage::updateSubPitch()
{
    // The detune is multiplied by the variation's amount here, so an amount of 0 leaves plain
    // coarse plus fine. The sub-oscillator has no stretch and no pivot.
    signal.setSubTuneSemitones(vintage.amount.getValue() * vintage.getSubDetune() + subCoarse.getNextValue() +
                               subFine.getNextValue());
}

void TK_GeneratorStage::updatePwmDepth(int k, float depth)
{
    auto& v = vco[index(k)];
    // The selector sets sign as well as size: a depth of 0.5 becomes 0.15 with the selector at 1
    // and -0.4 at 0. A depth of 0 may give -0.0, which still equals 0.0f in the test below.
    v.pwmDepth = depth * (selectorValue(v.pwm.selector) != 0 ? 0.3f : -0.8f);
    // A switched-off PWM leaves no offset behind.
    if (v.pwmDepth == 0.0f)
        signal.setPulseWidthOffset(oscillator(k), 0.0f);
}

void TK_GeneratorStage::updateFmDepths(int k)
{
    if (k == 0)
        updateVco1FmDepths();
    else
        updateVco2FmDepths();
}

void TK_GeneratorStage::updateVco1FmDepths()
{
    auto& v = vco[0];
    // The performance offset joins the depth before the selector's scale. A total of 0.25 gives
    // 16384 words at selector 0 and 8192 at 1.
    const float d = v.fmLfo.amount.getNextValue() + v.fmLfoInputOffset;
    const float e = v.fmEnv.amount.getNextValue();
    v.fmLfoDepthWord = d * (selectorValue(v.fmLfo.selector) == 0 ? octaveWords : halfOctaveWords);
    v.fmEnvDepthWord =
        e * (selectorValue(v.fmEnv.selector) == 0 ? sevenAndAHalfOctaveWords : nineteenSemitoneWords);
    // One count covers both depths because setVco1Modulation writes them as a single word, so it
    // may run out only when both are zero. The 1 allows one last write, which puts 0 over the old
    // word; at 0 straight away, the last modulation would stay in the pitch.
    v.fmUpdateCount = v.fmLfoDepthWord == 0.0f && v.fmEnvDepthWord == 0.0f ? 1 : -1;
}

void TK_GeneratorStage::updateVco2FmDepths()
{
    auto& v = vco[1];
    const float d = v.fmLfo.amount.getNextValue() + v.fmLfoInputOffset;
    const float e = v.fmEnv.amount.getNextValue();
    // Selector 0 means nineteen semitones here but an octave on VCO1, so a depth of 0.25 gives
    // about 25941 words instead of 16384.
    v.fmLfoDepthWord = d * (selectorValue(v.fmLfo.selector) == 0 ? nineteenSemitoneWords : halfOctaveWords);
    v.fmUpdateCount = v.fmLfoDepthWord == 0.0f ? 1 : -1;
    v.fmEnvDepthWord =
        e * (selectorValue(v.fmEnv.selector) == 0 ? sevenAndAHalfOctaveWords : nineteenSemitoneWords);
    // The envelope has its own count, so it can stop being applied while the LFO FM runs on, and
    // the other way round.
    v.fmEnvUpdateCount = v.fmEnvDepthWord == 0.0f ? 1 : -1;
}

void TK_GeneratorStage::setReferenceA4(float hz)
{
    // Whole hertz, as the analogue variation's pivots count them.
    const int wholeHz = std::isfinite(hz) ? static_cast<int>(juce::jlimit(1.0f, 100000.0f, hz)) : 440;
    // Signal and the variation receive the same whole number, so oscillators and pivots agree on
    // the reference. Both are set before the updates below, as updateVcoPitch reads the pivots.
    signal.setReferenceA4(static_cast<float>(wholeHz));
    vintage.setA4(wholeHz);
    // The pivots moved with the reference: held notes take the new tuning at once.
    updateVcoPitch(0);
    updateVcoPitch(1);
    updateSubPitch();
}
