/*
 * Builds the synthesiser's list of host parameters, group by group, with their ranges, defaults
 * and value texts. create copies the caller's Context into a shared object and hands it to a
 * LayoutMaker, which fills one GroupBuilder per group and adds the finished groups to the layout
 * in a fixed order. Modulatable parameters come from the generator as lists; the plain ones are
 * made here. Texts that depend on tempo, time mode or a switch hold the shared Context and ask it
 * at each call, so they go on working after the LayoutMaker is gone.
 */
#include "ParameterLayout.h"

#include "DecibelTexts.h"
#include "TK_ProcessorParameterBool.h"
#include "parameters/NumberTexts.h"
#include "parameters/ParameterIDs.h"
#include "parameters/RangeMappings.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "parameters/TK_ProcessorParameterFloat.h"
#include "parameters/TK_ProcessorParameterInt.h"
#include "parameters/TempoSyncTables.h"
#include "parameters/TimeUnit.h"
#include "parameters/XModProcessorParameterGenerator.h"

#include <cmath>
#include <memory>

namespace
{
using Context = Zorvan3ParameterLayout::Context;
using SharedContext = std::shared_ptr<const Context>;
using ParameterList = XModProcessorParameterGenerator::ParameterList;
using Group = juce::AudioProcessorParameterGroup;

// Typed times of the tempo-based parameters are limited to their ranges, in beats.
constexpr double ppcRateLowest = 0.015625, ppcRateHighest = 256.0;
// Used both for the range of the delay times and for the limits of typed text, so the two cannot
// drift apart. 0.03125 is 1/32 of a beat.
constexpr float delayTimeLowest = 0.03125f, delayTimeHighest = 2.0f;
// These two are in hertz, unlike the limits above. They repeat the range given to "LFOFreq" in
// shLfo and have to change with it; at 120 bpm they are periods of 10 and 0.1 beats.
constexpr double lfoFreqLowest = 0.2, lfoFreqHighest = 20.0;

//==============================================================================
// Value-text functions of individual parameters. Each reads the processor's state at the moment of the call,
// so the same value may show differently after a tempo or mode change.

const char* timeUnitSuffix(int mode)
{
    // Milliseconds mode gets " S" too, since ppcRateText brings its number to seconds in that
    // mode.
    return mode == qelt::TimeUnit::beatsMode ? " Beats" : " S";
}

// "PPCLfoRate": a period in beats, shown as a beat fraction in beats mode and in seconds otherwise.
juce::String ppcRateText(const Context& context, float beats)
{
    const auto& timeUnit = *context.timeUnit;
    const int mode = timeUnit.getMode();
    if (mode == qelt::TimeUnit::beatsMode)
        return qelt::TimeUnit::getBeatText((double)beats, 6) + timeUnitSuffix(mode);

    // One beat lasts 60 / bpm seconds: 0.5 beats at 120 bpm give 0.25.
    auto seconds = (float)((double)beats * 60.0 / timeUnit.getBpm());

    // The time unit shows milliseconds in that mode; dividing first keeps the number shown in seconds.
    if (mode == qelt::TimeUnit::millisecondsMode)
        seconds /= 1000.0f;

    char buffer[16] = {};
    timeUnit.formatTime(buffer, seconds, 6);
    return juce::String(buffer) + timeUnitSuffix(mode);
}

// The result is in beats whatever the mode. At 60 bpm, where beats equal seconds, 99.772 becomes
// about 99.77175; the bias lifts that to about 99.77275, and cutting shows 99.772 again.
float ppcRateValue(const Context& context, const juce::String& text)
{
    const auto beats = context.timeUnit->readBeats(text, ppcRateLowest, ppcRateHighest);
    // The seconds text is of the time times 1.00001, cut: a number read as it stands would show one digit
    // higher where the bias nearly fills the last digit (99.772 S as 99.773 S). A quarter of the bias lower
    // stands well inside what the text names.
    if (context.timeUnit->getMode() != qelt::TimeUnit::beatsMode && std::isfinite(beats) && beats > 0.0f)
        return (float)((double)beats / (1.0 + 0.25 * (qelt::TimeUnit::displayBias - 1.0)));
    // Beats mode skips the correction, which concerns times shown in seconds. A result that is not
    // finite or not above zero is passed back as it came.
    return beats;
}

// "LFOFreq": hertz, or while "LFOSync" is on the period counted in beats of a 120 bpm tempo, which is what
// the synced LFO runs at whatever the host tempo.
juce::String lfoFreqText(const Context& context, float hertz)
{
    // Without an lfoSyncValue function the LFO counts as unsynced.
    const float sync = context.lfoSyncValue ? context.lfoSyncValue() : 0.0f;

    // The negated comparison catches NaN as well as zero and negative values, none of which has a
    // period to show.
    if (sync == 0.0f || !(hertz > 0.0f))
        return juce::String((double)hertz);

    // 120 bpm is two beats a second, so the period in beats is 2 / hertz: 4 Hz gives 0.5 beats,
    // 0.5 Hz gives 4.
    return qelt::TimeUnit::getBeatText(2.0 / (double)hertz, 10) + " Beats";
}

// Reads back what lfoFreqText shows: hertz, or while "LFOSync" is on a period in beats of 120 bpm ("1/4",
// "1 1/2 Beats", "0.13042"); a period typed in seconds or milliseconds is read as such.
float lfoFreqValue(const Context& context, const juce::String& text)
{
    const float sync = context.lfoSyncValue ? context.lfoSyncValue() : 0.0f;
    if (sync != 0.0f)
    {
        // Lower case lets the tests below match "S", "MS" and "Beats" as well. "beats" itself
        // contains an "s", so a lone "s" means seconds only when "beat" does not occur.
        const auto lower = text.toLowerCase();
        bool ok = false;
        double period = 0.0;
        if (lower.contains("ms") || (lower.contains("s") && !lower.contains("beat")))
        {
            double number = 0.0;
            ok = qelt::readLeadingNumber(text, number) && std::isfinite(number) && number > 0.0;
            // Doubling turns seconds into beats at 120 bpm: "500 ms" is 500 * 0.001 * 2 = 1 beat,
            // which comes out as 2 Hz below.
            period = ok ? number * (lower.contains("ms") ? 0.001 : 1.0) * 2.0 : 0.0;
        }
        else
        {
            period = qelt::TimeUnit::readBeatCount(text, ok);
        }
        // Dividing 2 by the period leads back to hertz: "1/4" gives 8 Hz. The limits hold extreme
        // periods within the range: 100 beats would be 0.02 Hz and becomes 0.2.
        if (ok && period > 0.0)
            return (float)juce::jlimit(lfoFreqLowest, lfoFreqHighest, 2.0 / period);
    }
    // Reached with sync off, and also with sync on when no positive period could be read; the text
    // then counts as hertz. No limits are applied here.
    return (float)text.getDoubleValue();
}

// "SHOutputLag": seconds, never shown as plain 0 so the display keeps its width; rounded within five
// characters (cut, 0.010742 showed as 0.010 and played 6.9 % shorter typed back).
juce::String outputLagText(float seconds)
{
    // The floor of 0.0001 changes only the text; the parameter itself can still be 0.
    return number_texts::generalWithin((double)juce::jmax(seconds, 0.0001f), 5, true) + " S";
}

// "ReverbPredelay": seconds to the millisecond.
juce::String predelayText(float seconds)
{
    // Rounds in whole milliseconds: 0.12345 becomes 123.45, then 123, and ends as 0.123 seconds.
    const float rounded = std::round(seconds * 1000.0f) / 1000.0f;
    return juce::String((double)rounded) + "s";
}

float predelayValue(const juce::String& text)
{
    // Reading stops at the first character that does not belong to the number, so the "s" that
    // predelayText appends does not disturb it. A text without a number gives 0.
    return (float)text.getDoubleValue();
}

// "DelayTimeL", "DelayTimeR": a length in beats, shown as seconds to 0.1 ms while times show in seconds, and
// otherwise as the division the tempo-synced delay offers. A length between two divisions (a host's, or one a
// project kept) plays as it is, and shows as the length it is (see TimeUnit::getBeatText).
juce::String delayTimeText(const Context& context, float beats)
{
    // Without a timeDisplaySwitch function the length shows in beats.
    const float inSeconds = context.timeDisplaySwitch ? context.timeDisplaySwitch() : 0.0f;

    if (inSeconds != 0.0f)
    {
        // Counts in steps of 0.1 ms, so that rounding falls on the fourth decimal: a third of a
        // beat at 120 bpm is 0.16667 s or 1666.7 steps, which rounds to 1667 and shows as 0.1667.
        const auto tenthsOfMilliseconds =
            (float)((double)beats * 60.0 / context.timeUnit->getBpm() * 10000.0);
        return juce::String((double)(std::round(tenthsOfMilliseconds) / 10000.0f)) + " S";
    }

    // The comparison below is relative to the division: around 0.5 beats, a length up to 0.000005
    // away still counts as that division and gets its name.
    const float division = snapToNearestTableValue(TempoSync::delayBeats, beats);
    // A division stored as a position comes back within a few float steps of itself.
    if (std::abs(beats - division) > 1.0e-5f * division)
        return qelt::TimeUnit::getBeatText((double)beats, 10) + " Beats";

    auto name = TempoSync::getDivisionName(division);

    // A division without a name of its own shows as its plain number.
    if (name.isEmpty())
        name = juce::String((double)division);

    return name + " Beats";
}

// The counterpart of delayTimeText. It leaves the units to readBeats and passes the ends of the
// parameter's range as limits.
float delayTimeValue(const Context& context, const juce::String& text)
{
    return context.timeUnit->readBeats(text, delayTimeLowest, delayTimeHighest);
}

//==============================================================================
// Two-choice switches and lists show fixed names.

std::unique_ptr<TK_ProcessorParameterBool> makeSwitch(const juce::String& id, const juce::String& name,
                                                      bool defaultValue)
{
    // Null text functions leave the wording of both states to the parameter class, unlike the
    // overload below.
    return std::make_unique<TK_ProcessorParameterBool>(id, name, defaultValue, juce::String(), nullptr,
                                                       nullptr);
}

// The lambda keeps the two pointers, not copies of the texts, so the texts must stay valid as long
// as the parameter does. The callers here pass string literals, which last for the whole run.
std::unique_ptr<TK_ProcessorParameterBool> makeSwitch(const juce::String& id, const juce::String& name,
                                                      bool defaultValue, const char* offText,
                                                      const char* onText)
{
    return std::make_unique<TK_ProcessorParameterBool>(
        id, name, defaultValue, juce::String(),
        [offText, onText](bool on, int) { return juce::String(on ? onText : offText); }, nullptr);
}

// Values outside the list show its last name; the ranges keep them from occurring.
std::unique_ptr<TK_ProcessorParameterInt> makeList(const juce::String& id, const juce::String& name,
                                                   const juce::StringArray& names)
{
    // The position in the list is the value: three names give the range 0 to 2, with 0 as the
    // default. Inserting or reordering names therefore changes what a stored value means, and the
    // list must hold at least one name. The lambda has its own copy of the names.
    return std::make_unique<TK_ProcessorParameterInt>(
        id, name, 0, names.size() - 1, 0, juce::String(),
        [names](int value, int)
        { return juce::isPositiveAndBelow(value, names.size()) ? names[value] : names[names.size() - 1]; },
        nullptr);
}

std::unique_ptr<TK_ProcessorParameterInt> makeInt(const juce::String& id, const juce::String& name,
                                                  int minimum, int maximum, int defaultValue)
{
    return std::make_unique<TK_ProcessorParameterInt>(id, name, minimum, maximum, defaultValue,
                                                      juce::String(), nullptr, nullptr);
}

// Text functions that are left out stay null, which leaves showing and reading the value to the
// parameter class.
std::unique_ptr<TK_ProcessorParameterFloat>
makeFloat(const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
          float defaultValue, TK_ProcessorParameterFloat::ValueToText valueToText = nullptr,
          TK_ProcessorParameterFloat::TextToValue textToValue = nullptr)
{
    return std::make_unique<TK_ProcessorParameterFloat>(
        id, name, std::move(range), defaultValue, juce::String(),
        juce::AudioProcessorParameter::genericParameter, std::move(valueToText), std::move(textToValue));
}

// A range without step or skew, so half way along it is the mean of the two ends.
juce::NormalisableRange<float> linear(float start, float end)
{
    return {start, end};
}

//==============================================================================
// Builds one group: the plain parameters first, then every modulatable parameter with its settings.
class GroupBuilder
{
public:
    // The blank is the separator JUCE puts between group names when it joins nested ones.
    GroupBuilder(const juce::String& id, const juce::String& name)
        : group(std::make_unique<Group>(id, name, " "))
    {
    }

    // The group takes ownership. The returned pointer keeps the concrete type, so a caller can
    // still set members such as patchable; it stays valid as long as the parameter lives, also
    // after the group has moved into the layout.
    template <typename Parameter> Parameter* add(std::unique_ptr<Parameter> parameter)
    {
        jassert(!modulatableAdded); // the host order puts plain parameters first
        auto* raw = parameter.get();
        group->addChild(std::move(parameter));
        return raw;
    }

    // Takes over a modulatable parameter together with its settings, in the generator's order.
    // Even an empty list ends the plain part: a single parameter added later trips the assertion
    // above in debug builds.
    void add(ParameterList parameters)
    {
        modulatableAdded = true;

        for (auto& parameter : parameters)
            group->addChild(std::move(parameter));
    }

    // Leaves the builder without a group, so this has to be the last call; another add would
    // dereference null.
    std::unique_ptr<Group> release() { return std::move(group); }

private:
    std::unique_ptr<Group> group;
    bool modulatableAdded = false;
};

// Exists only while create runs. Each group function returns a finished group, and make alone
// decides the order in which they reach the host.
class LayoutMaker
{
public:
    // The generator is set up through the member, not the argument, which has been moved from by
    // then.
    explicit LayoutMaker(SharedContext contextToUse)
        : context(std::move(contextToUse))
        , generator(context->timeUnit)
    {
    }

    juce::AudioProcessorValueTreeState::ParameterLayout make()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // One at a time: the host order is the order in which the groups are added.
        layout.add(global());
        layout.add(subOscPanel());
        layout.add(vco1());
        layout.add(vco2());
        layout.add(shLfo());
        layout.add(mixer());
        layout.add(envelopes());
        layout.add(output());
        layout.add(reverb());
        layout.add(distortion());
        layout.add(macros());
        return layout;
    }

private:
    // Must be declared before the generator: members are initialised in the order of declaration,
    // and the generator's time unit is read through this pointer.
    SharedContext context;
    XModProcessorParameterGenerator generator;

    TK_ProcessorParameterFloat::ValueToText decibelText() const { return gainToDecibelText; }
    TK_ProcessorParameterFloat::TextToValue decibelValue() const { return decibelTextToGain; }

    // Value and default are linear gains from 0 to 1; only the text is in decibels. The reading
    // function goes with the showing one, so typed decibels are turned back into a gain.
    ParameterList gainParameter(const juce::String& id, const juce::String& name, float defaultValue)
    {
        return generator.makeParameter(id, name, RangeMappings::gainTaper(0.0f, 1.0f), defaultValue, {},
                                       decibelText(), decibelValue());
    }

    ParameterList delayTimeParameter(const juce::String& id, const juce::String& name)
    {
        // A copy of the shared pointer for the lambdas to keep. Capturing this instead would leave
        // them pointing at the LayoutMaker, which is gone once create returns, while the host goes
        // on asking for texts.
        auto shared = context;
        return generator.makeTimebaseParameter(
            id, name, RangeMappings::delayCurve(delayTimeLowest, delayTimeHighest), delayTimeLowest, {},
            [shared](float beats, int) { return delayTimeText(*shared, beats); },
            [shared](const juce::String& text) { return delayTimeValue(*shared, text); });
    }

    std::unique_ptr<Group> global()
    {
        using namespace ParamIDs;
        GroupBuilder g("Global", "Global");
        // The reference tuning is a setting of the player's set-up, not of a sound: patches leave it alone.
        g.add(makeInt(GlobalA440, "Global A440", 430, 450, 440))->patchable = false;
        // A list starts at its first name, so the default is "Mono" with the value 0, and "Poly"
        // is 3.
        g.add(makeList(KeyboardMode, "Keyboard Mode", {"Mono", "Legato", "Duo", "Poly"}));
        g.add(makeInt(Polyphony, "Polyphony", 1, 16, 8));
        // The ID is phrased as a negative, so on means that the tempo is not followed: off shows
        // "BEATS" and on shows "MS".
        g.add(makeSwitch(DontTrackHostTempo, "MS/BEATS", false, "BEATS", "MS"));
        g.add(makeSwitch(Hold, "Hold", false, "OFF", "ON"));
        g.add(std::make_unique<TK_ProcessorParameterFloat>(Vintage, "Vintage", 0.0f, 1.0f, 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> subOscPanel()
    {
        using namespace ParamIDs;
        auto shared = context;
        GroupBuilder g("SubOscPanelGroup", "Sub Osc Panel");
        g.add(makeSwitch(PortamentoState, "Portamento State", true, "Off", "On"));
        g.add(makeSwitch(NoiseType, "Noise Type", false, "Pink", "White"));
        g.add(makeInt(OctaveShift, "Octave Shift", -2, 2, 0));
        // The ends repeat ppcRateLowest and ppcRateHighest, which limit typed text, so both pairs
        // have to change together. 0.015625 is 1/64 of a beat and also the default.
        g.add(makeFloat(
            PPCLfoRate, "PPC LFO Rate", RangeMappings::periodCurve(0.015625f, 256.0f), 0.015625f,
            [shared](float beats, int) { return ppcRateText(*shared, beats); },
            [shared](const juce::String& text) { return ppcRateValue(*shared, text); }));
        g.add(makeInt(BendRange, "Bend Range", 1, 48, 2));
        // The bend amount follows the player's controller, not the sound: patches leave it alone.
        g.add(std::make_unique<TK_ProcessorParameterFloat>(PPCBendAmount, "PPC Bend Amount", -1.0f, 1.0f,
                                                           0.0f))
            ->patchable = false;
        g.add(std::make_unique<TK_ProcessorParameterFloat>(PPCLfoDepth, "PPC Lfo Depth", 0.0f, 1.0f, 0.0f));

        // The skew puts 0.4 at the middle of the travel and so gives short glides more room: 0.4 /
        // 3 is 0.1333, which makes a skew of about 0.344. Values move in steps of 0.001.
        g.add(generator.makeParameter(
            Portamento, "Glide",
            juce::NormalisableRange<float>(0.0f, 3.0f, 0.001f,
                                           Zorvan3ParameterLayout::skewForCentre(0.4f, 0.0f, 3.0f)),
            0.0f));
        // Linear and half as long as "Glide", so equal positions do not mean equal values: half
        // way is 0.75 here and 0.4 there.
        g.add(generator.makeParameter(VCO2Portamento, "VCO2 Glide", linear(0.0f, 1.5f), 0.0f));
        g.add(generator.makeParameter(SubOscFreqCoarse, "Sub Osc Freq Coarse", linear(-36.0f, 36.0f), 0.0f,
                                      "ST"));
        g.add(generator.makeParameter(SubOscFreqFine, "Sub Osc Freq Fine", linear(-1.0f, 1.0f), 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> vco1()
    {
        using namespace ParamIDs;
        GroupBuilder g("VCO1", "VCO 1");
        // The first text stands for false, the default in this group: the FM LFO starts as
        // "Square" and both modulation sources start as "ADSR".
        g.add(makeSwitch(VCO1FmLfoShape, "VCO1 FM LFO Shape", false, "Square", "Sine"));
        g.add(makeSwitch(VCO1FmEnvSource, "VCO1 FM Env Source", false, "ADSR", "S/H"));
        g.add(makeSwitch(VCO1PwmSource, "VCO1 PW Mod Source", false, "ADSR", "LFO Sine"));

        g.add(generator.makeParameter(VCO1FreqCoarse, "VCO1 Freq Coarse", linear(-36.0f, 36.0f), 0.0f, "ST"));
        g.add(generator.makeParameter(VCO1FreqFine, "VCO1 Freq Fine", linear(-1.0f, 1.0f), 0.0f));
        g.add(generator.makeUnitParameter(VCO1FmLfoDepth, "VCO1 FM LFO Depth", 0.0f));
        g.add(generator.makeUnitParameter(VCO1FmEnvDepth, "VCO1 FM Env Depth", 0.0f));
        g.add(generator.makeParameter(VCO1PulseWidth, "VCO1 Pulse Width", linear(0.0f, 0.45f), 0.0f));
        g.add(generator.makeUnitParameter(VCO1PwmDepth, "VCO1 PW Mod Depth", 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> vco2()
    {
        using namespace ParamIDs;
        GroupBuilder g("VCO2", "VCO 2");
        // The same position reads differently from the switch of VCO1: off is "S/H Mixer" here and
        // "Square" there, while the sine is the on side in both.
        g.add(makeSwitch(VCO2FmLfoShape, "VCO2 FM LFO Shape", false, "S/H Mixer", "LFO Sine"));
        g.add(makeSwitch(VCO2FmEnvSource, "VCO2 FM Env Source", false, "ADSR", "S/H"));
        g.add(makeSwitch(VCO2PwmSource, "VCO2 PW Mod Source", false, "ADSR", "LFO Sine"));
        g.add(makeSwitch(VCOSync, "VCO Sync", false, "Off", "On"));
        // Given no texts, so the parameter class words its two states.
        g.add(makeSwitch(VCOLfoMode, "VCO LFO Mode", false));

        g.add(generator.makeParameter(VCO2FreqCoarse, "VCO2 Freq Coarse", linear(-36.0f, 36.0f), 0.0f, "ST"));
        g.add(generator.makeParameter(VCO2FreqFine, "VCO2 Freq Fine", linear(-1.0f, 1.0f), 0.0f));
        g.add(generator.makeUnitParameter(VCO2FmLfoDepth, "VCO2 FM LFO Depth", 0.0f));
        g.add(generator.makeUnitParameter(VCO2FmEnvDepth, "VCO2 FM Env Depth", 0.0f));
        g.add(generator.makeParameter(VCO2PulseWidth, "VCO2 Pulse Width", linear(0.0f, 0.45f), 0.0f));
        g.add(generator.makeUnitParameter(VCO2PwmDepth, "VCO2 PW Mod Depth", 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> shLfo()
    {
        using namespace ParamIDs;
        auto shared = context;
        GroupBuilder g("SH/LFO", "SH/LFO");
        g.add(makeSwitch(LFOSync, "LFO Sync", false, "Off", "On"));
        g.add(makeSwitch(LFORetrigger, "LFO Retrigger", false, "Off", "On"));
        g.add(makeSwitch(SHSource1, "Sample Hold Source 1", false, "VCO1 Square", "VCO1 Saw"));
        g.add(makeSwitch(SHSource2, "Sample Hold Source 2", false, "VCO2 Square", "Noise Gen"));
        g.add(makeSwitch(SHTriggerSource, "Sample Hold Trigger Source", false, "Keyboard", "LFO"));

        // The ends match lfoFreqLowest and lfoFreqHighest, which limit typed periods. The text
        // asks for "LFOSync" at each call, so the default of 0.2 Hz shows as hertz with sync off
        // and as a period of about 10 beats with it on.
        g.add(generator.makeParameter(
            LFOFreq, "LFO Freq", RangeMappings::hundredfoldSweep(0.2f, 20.0f), 0.2f, {},
            [shared](float hertz, int) { return lfoFreqText(*shared, hertz); },
            [shared](const juce::String& text) { return lfoFreqValue(*shared, text); }));
        g.add(gainParameter(SHLevel1, "Sample Hold Input 1", 0.0f));
        g.add(gainParameter(SHLevel2, "Sample Hold Input 2", 0.0f));
        // No reading function is given, so typed text is left to the parameter class. The default
        // of 0 is shown as 0.0001 because of the floor in outputLagText.
        g.add(generator.makeParameter(SHOutputLag, "Output Lag", RangeMappings::cubic(0.0f, 2.0f), 0.0f, {},
                                      [](float seconds, int) { return outputLagText(seconds); }));
        return g.release();
    }

    std::unique_ptr<Group> mixer()
    {
        using namespace ParamIDs;
        GroupBuilder g("Mixer", "Mixer");
        // The value counts through the names as listed, so 0 is "7150" and 2 is "7120": the
        // numbers in the names fall while the value rises.
        g.add(makeList(FilterType, "VCF Type", {"7150", "7130", "7120"}));
        g.add(makeSwitch(NoiseRingMod, "Noise/Ring Mod", false, "Ring Mod", "Noise"));
        g.add(makeSwitch(VCO1Shape, "VCO 1 Shape", false, "Square", "Saw"));
        g.add(makeSwitch(VCO2Shape, "VCO 2 Shape", false, "Square", "Saw"));
        g.add(makeSwitch(SubOscShape, "Sub Osc Shape", false, "Square", "Saw"));
        g.add(makeSwitch(KeyboardTrackSwitch, "Keyboard Track Source", false, "S/H Mixer", "Keyboard"));
        g.add(makeSwitch(VCFLfoModSource, "VCF LFO Mod Source", false, "LFO Sine", "S/H"));
        g.add(makeSwitch(VCFEnvModSource, "VCF Env Mod Source", false, "AR", "ADSR"));
        g.add(makeSwitch(VCAModSource, "VCA Mod Source", false, "AR", "ADSR"));

        g.add(gainParameter(NoiseAmp, "Noise Amp", 0.0f));
        g.add(gainParameter(VCO1Amp, "VCO 1 Amp", 0.0f));
        g.add(gainParameter(VCO2Amp, "VCO 2 Amp", 0.0f));
        g.add(gainParameter(SubOscAmp, "Sub Osc Amp", 0.0f));
        // Starts at the bottom of the sweep, while "VCF Cutoff" below covers the same 16 to 16000
        // and starts at the top. The ends are a factor of 1000 apart, as the name of the mapping
        // says.
        g.add(generator.makeParameter(HPFCutoff, "HPF Cutoff",
                                      RangeMappings::thousandfoldSweep(16.0f, 16000.0f), 16.0f));
        g.add(gainParameter(VCAGain, "VCA Gain", 0.0f));
        // The one gain in this group that starts at 1; the others start at 0.
        g.add(gainParameter(VCAModAmount, "VCA Env Depth", 1.0f));
        g.add(generator.makeParameter(KbrdTrack, "VCF Key Tracking", linear(0.0f, 1.0f), 0.0f));
        g.add(generator.makeParameter(VCFLfoModDepth, "VCF LFO Mod Depth", linear(0.0f, 1.0f), 0.0f));
        g.add(generator.makeParameter(VCFEnvModDepth, "VCF ENV Mod Depth", linear(0.0f, 1.0f), 0.0f));
        g.add(generator.makeParameter(VCFFreq, "VCF Cutoff",
                                      RangeMappings::thousandfoldSweep(16.0f, 16000.0f), 16000.0f, "Hz"));
        g.add(generator.makeUnitParameter(VCFResonance, "VCF Resonance", 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> envelopes()
    {
        using namespace ParamIDs;
        GroupBuilder g("Envelopes", "Envelopes");
        g.add(makeSwitch(AREnvTriggerSource, "AR Env Trigger Source", false, "Keyboard Gate", "LFO Repeat"));
        g.add(makeSwitch(ADSREnvTriggerSource, "ADSR Env Trigger Source", false, "Keyboard Gate",
                         "LFO Repeat"));
        g.add(makeSwitch(ADSRAutoRepeat, "ADSR Auto Repeat", false, "Off", "On"));
        // These seven choices are not in the order of the velocity amounts below: value 1 is "VCF
        // Envelope" here, while the second amount is "VCA Velocity". A destination number
        // therefore cannot serve as an index into that table.
        g.add(makeList(VelocityDestination, "Velocity Destination",
                       {"VCF", "VCF Envelope", "VCA", "Macro 1", "Macro 2", "Macro 3", "Macro 4"}));
        // The twelve names follow the same order as the twelve aftertouch amounts below, from "VCF
        // Cutoff" to "Macro 4".
        g.add(makeList(ATDestination, "Aftertouch Destination",
                       {"VCF Cutoff", "VCF Mod", "VCO2 Freq", "VCO1 FM1", "VCO2 FM1", "LFO Rate", "PPC Bend",
                        "PPC LFO Depth", "Macro 1", "Macro 2", "Macro 3", "Macro 4"}));

        g.add(generator.makeTimeParameter(ARAttack, "AR Env Attack", 0.005f));
        g.add(generator.makeTimeParameter(ARRelease, "AR Env Release", 0.005f));
        g.add(generator.makeTimeParameter(ADSRAttack, "ADSR Env Attack", 0.005f));
        g.add(generator.makeTimeParameter(ADSRDecay, "ADSR Env Decay", 0.005f));
        // Sustain is a level and not a time, so it is made as a gain and starts at 1, between time
        // parameters that start at 0.005.
        g.add(gainParameter(ADSRSustain, "ADSR Env Sustain", 1.0f));
        g.add(generator.makeTimeParameter(ADSRRelease, "ADSR Env Release", 0.005f));

        // Velocity and aftertouch amounts. The names and IDs are irregular on purpose ("Macro 1 Velocity"
        // with a blank, "Macro1 Aftertouch" without; "Macro1Velocity" beside "macro1ATAmount"): hosts and
        // patches already know them.
        const std::pair<const juce::String*, const char*> amounts[] = {
            {&VCFVelocity, "VCF Velocity"},
            {&VCAVelocity, "VCA Velocity"},
            {&VCFEnvModVelocity, "VCF Env Velocity"},
            {&Macro1Velocity, "Macro 1 Velocity"},
            {&Macro2Velocity, "Macro 2 Velocity"},
            {&Macro3Velocity, "Macro 3 Velocity"},
            {&Macro4Velocity, "Macro 4 Velocity"},
            {&VCFATAmount, "VCF Aftertouch"},
            {&VCFModDepthATAmount, "VCF Mod Aftertouch"},
            {&VCO2FreqATAmount, "VCO2 Freq Aftertouch"},
            {&VCO1FMAThAmount, "VCO1 FM Aftertouch"},
            {&VCO2FMATAmount, "VCO2 FM Aftertouch"},
            {&LFOATAmount, "LFO Aftertouch"},
            {&PPCBendATAmount, "PPC Bend Aftertouch"},
            {&PPCLfoDepthATAmount, "PPC Mod Aftertouch"},
            {&macro1ATAmount, "Macro1 Aftertouch"},
            {&macro2ATAmount, "Macro2 Aftertouch"},
            {&macro3ATAmount, "Macro3 Aftertouch"},
            {&macro4ATAmount, "Macro4 Aftertouch"},
        };

        // The order of the table is the order the host sees, so moving an entry moves its
        // parameter. The table holds pointers to the IDs, which saves copying the strings. All
        // amounts start at 0.
        for (const auto& [id, name] : amounts)
            g.add(generator.makeUnitParameter(*id, name, 0.0f));

        return g.release();
    }

    std::unique_ptr<Group> output()
    {
        using namespace ParamIDs;
        GroupBuilder g("Output", "Output");
        g.add(makeSwitch(PanMode, "Pan Mode", false, "Centre", "Random"));
        g.add(makeFloat(PanSpread, "Pan Spread", linear(0.0f, 1.0f), 0.0f));
        g.add(makeSwitch(DelayPPMode, "Delay Mode", false, "Normal", "Crossover"));
        g.add(makeSwitch(DelayState, "Delay State", true, "Off", "On"));
        g.add(makeSwitch(DelayTimeSync, "Delay Time Sync", false, "Off", "On"));

        g.add(gainParameter(OutputAmp, "Amp", 1.0f));
        // Has the same taper as gainParameter but no decibel functions, so showing and reading its
        // value is left to the defaults. It starts at 1.
        g.add(
            generator.makeParameter(DelayAmount, "Delay Amount", RangeMappings::gainTaper(0.0f, 1.0f), 1.0f));
        g.add(generator.makeUnitParameter(DelayFeedback, "Delay Feedback", 0.0f));
        // Left and right share curve, range and default, so both start at 1/32 of a beat.
        g.add(delayTimeParameter(DelayTimeL, "Delay Time L"));
        g.add(delayTimeParameter(DelayTimeR, "Delay Time R"));
        return g.release();
    }

    std::unique_ptr<Group> reverb()
    {
        using namespace ParamIDs;
        GroupBuilder g("Reverb", "Reverb");
        // Starts switched on, while "Reverb Mix" below starts at 0.
        g.add(makeSwitch(ReverbState, "Reverb State", true));
        g.add(makeFloat(ReverbSize, "Reverb Size", linear(0.0f, 2.0f), 1.0f));
        // Neither text function needs the Context, so nothing is captured, and the time shows in
        // seconds whatever the time mode is.
        g.add(makeFloat(
            ReverbPredelay, "Reverb Pre Delay", linear(0.0f, 1.0f), 0.1f,
            [](float seconds, int) { return predelayText(seconds); }, predelayValue));

        g.add(generator.makeParameter(ReverbDamping, "Reverb Damping", linear(-1.0f, 1.0f), 0.0f));
        g.add(generator.makeUnitParameter(ReverbDecay, "Reverb Decay", 0.4f));
        g.add(generator.makeParameter(ReverbModFreq, "Reverb Mod Freq", linear(0.05f, 5.0f), 1.0f));
        g.add(generator.makeParameter(ReverbModDepth, "Reverb Mod Depth", linear(0.0f, 1.0f), 0.3f));
        g.add(generator.makeUnitParameter(ReverbMix, "Reverb Mix", 0.0f));
        return g.release();
    }

    std::unique_ptr<Group> distortion()
    {
        using namespace ParamIDs;
        GroupBuilder g("Distortion", "Distortion");
        // Chosen by number, 0 to 2; unlike "VCF Type", the types get no names here.
        g.add(makeInt(DistortionType, "Distortion Type", 0, 2, 0));
        g.add(makeSwitch(DistState, "Distortion State", false));
        // Saved and automatable like the others, though nothing reads it yet.
        g.add(makeFloat(Zorvan3ParameterLayout::compThresholdID, "Comp Threshold",
                        RangeMappings::gainTaper(0.0f, 1.0f), 1.0f));

        g.add(generator.makeParameter(DistGain, "Distortion Gain", RangeMappings::driveTaper(0.0f, 1.0f),
                                      0.0f));
        // The value 0.2 sits at the middle of the travel: ln 0.5 / ln 0.2 gives a skew of about
        // 0.431, so the lowest fifth of the range takes half of it.
        g.add(generator.makeParameter(
            DistTone, "Distortion Tone",
            juce::NormalisableRange<float>(0.0f, 1.0f, 0.00001f,
                                           Zorvan3ParameterLayout::skewForCentre(0.2f, 0.0f, 1.0f)),
            0.0f));
        return g.release();
    }

    std::unique_ptr<Group> macros()
    {
        // The group's ID and name differ ("Macros", "Macro"); hosts already show the name.
        GroupBuilder g("Macros", "Macro");

        // The index passed for the ID counts from 0 and the name from 1, so index 0 makes "Macro
        // 1". Macros are added singly as plain parameters, without settings from the generator,
        // and each gets the undo manager of the Context.
        for (int index = 0; index < 4; ++index)
            g.add(std::make_unique<TK_MacroProcessorParameter>(
                getMacroParameterID(index), "Macro " + juce::String(index + 1),
                juce::NormalisableRange<float>(0.0f, 1.0f), 0.0f, context->undoManager));
        return g.release();
    }
};
} // namespace

// The Context is copied, so the caller's object may go away after the call. Its functions are
// copied with it and may be called for as long as the parameters exist, so whatever they refer to
// has to live that long.
juce::AudioProcessorValueTreeState::ParameterLayout Zorvan3ParameterLayout::create(const Context& context)
{
    // The tempo texts dereference timeUnit without a test of their own. lfoSyncValue and
    // timeDisplaySwitch are tested before each call and may be empty.
    jassert(context.timeUnit != nullptr);
    return LayoutMaker(std::make_shared<const Context>(context)).make();
}

// JUCE raises the position p = (value - start) / (end - start) to the power of the skew, so this
// solves p ^ skew = 0.5 for the centre. For 0.4 in 0 to 3, p is 0.1333 and the skew is -0.693 /
// -2.015, about 0.344; a centre exactly half way gives 1, a linear range. The centre must lie
// strictly between the ends: at the start the logarithm of 0 is infinite, and at the end the
// divisor is 0.
float Zorvan3ParameterLayout::skewForCentre(float centre, float start, float end)
{
    return std::log(0.5f) / std::log((centre - start) / (end - start));
}
