/*
 * Builds a main parameter together with the LFO and envelope settings that modulate it, and
 * returns them as one flat list. The public make functions choose a range and a parameter type and
 * end in the make template, which creates the wrapper and asks it for its settings. Time settings
 * hold beats and are shown and read through the shared time unit. Their text functions capture the
 * object that created them, so that object must outlive any use of those texts.
 */
#include "XModProcessorParameterGenerator.h"

#include "NumberTexts.h"
#include "ParameterIDs.h"
#include "RangeMappings.h"

#include <algorithm>

namespace
{
// These limits equal the ends of the snapping tables for rates, fades and envelope times; only the
// rate has a lowest length above zero.
constexpr float longestBeats = 256.0f;
constexpr float shortestRateBeats = 1.0f / 64.0f;

juce::NormalisableRange<float> linear(float start, float end)
{
    return {start, end};
}
} // namespace

using Generator = XModProcessorParameterGenerator;

// The time unit is held as a plain pointer and used without a null test by timeText and timeValue,
// so it must be valid and outlive this object.
Generator::ParameterBase::ParameterBase(const juce::String& id, const juce::String& name,
                                        qelt::TimeUnit* timeUnitToUse)
    : parentID(id)
    , parentName(name)
    , timeUnit(timeUnitToUse)
{
}

// Has to run before getLfoParameters and getAdsrParameters, which pick identifiers by position.
// Reordering the suffixes here would attach identifiers to the wrong settings.
void Generator::ParameterBase::buildIDLists()
{
    using namespace XModSuffixes;

    for (const auto& suffix : {LfoRate, LfoDepth, LfoShape, LfoSnH, LfoSmooth, LfoResync, LfoFadeIn})
        lfoIDs.add(parentID + suffix);

    for (const auto& suffix : {EnvAttack, EnvDecay, EnvSusTime, EnvSusLvl, EnvRelease, EnvAmp, EnvVelo})
        envelopeIDs.add(parentID + suffix);

    // The position of a name is the value of the shape setting, so these ten names belong to its
    // range 0..9.
    lfoShapeNames = {"Sine",      "Triangle", "Square", "Ramp Up",   "Cos Up",
                     "Ramp Down", "Cos Down", "Random", "Red Noise", "Brown Noise"};
}

juce::String Generator::ParameterBase::timeText(float beats) const
{
    const auto mode = timeUnit->getMode();
    // Beats skip formatTime because it writes the closest fraction even when that is noticeably
    // off, whereas getBeatText falls back to the number.
    if (mode == qelt::TimeUnit::beatsMode)
        return qelt::TimeUnit::getBeatText((double)beats, 7) + " Beats";

    // At 120 BPM one beat is 0.5 s and shows as "0.50000 S" in both remaining modes: the bias
    // makes it 0.500005, which is then cut to seven characters.
    const auto seconds = (double)beats * 60.0 / timeUnit->getBpm();

    // The time unit shows milliseconds mode in thousands; dividing first makes the number shown seconds, to
    // match the " S". Zero is raised so that the text never reads as nothing.
    const auto t = mode == qelt::TimeUnit::millisecondsMode ? std::max(0.0001, seconds) / 1000.0 : seconds;

    // Seven characters and the terminator, matching the width passed below.
    char buffer[8];
    timeUnit->formatTime(buffer, t, 7);

    return juce::String(buffer) + (mode == qelt::TimeUnit::beatsMode ? " Beats" : " S");
}

float Generator::ParameterBase::timeValue(const juce::String& text, float lowestBeats) const
{
    // Valid times are limited to the setting's own range, so that a setting that starts at 0 reads its own
    // "0 Beats" back as 0.
    return timeUnit->readBeats(text, lowestBeats, longestBeats);
}

juce::String Generator::ParameterBase::shapeName(float value) const
{
    // The cast drops any fraction, and an index outside the list gives an empty text instead of a
    // read past its end.
    const auto index = (int)value;
    return juce::isPositiveAndBelow(index, lfoShapeNames.size()) ? lfoShapeNames[index] : juce::String();
}

// The seven settings follow the order of lfoIDs, from rate to fade-in. Rate and fade-in share one
// text function but not one reader, since their lowest lengths differ.
Generator::ParameterList Generator::ParameterBase::getLfoParameters()
{
    const auto generic = juce::AudioProcessorParameter::genericParameter;

    const auto rateText = [this](float v, int) { return timeText(v); };
    const auto rateValue = [this](const juce::String& t) { return timeValue(t, shortestRateBeats); };
    const auto fadeValue = [this](const juce::String& t) { return timeValue(t, 0.0f); };
    // Rounded within five characters, but never to the "1" that "Off" stands for.
    const auto resyncText = [](float v, int)
    {
        // An exact comparison, so that values merely close to 1 still show as numbers.
        if (v == 1.0f)
            return juce::String("Off");
        // If a value such as 0.99999 rounds to 1 within five characters, its digits are cut
        // instead, which gives "0.999".
        const auto text = number_texts::generalWithin((double)v, 5);
        return text.getDoubleValue() == 1.0 ? juce::String((double)v).substring(0, 5) : text;
    };
    // "Off" stands for 1 (free-running): typed back it must give 1, not the leading number 0.
    const auto resyncValue = [](const juce::String& t)
    { return t.trim().equalsIgnoreCase("Off") ? 1.0f : (float)t.getDoubleValue(); };

    ParameterList list;
    // The rate is a length in beats, not a frequency: it starts at one beat and can go down to
    // 1/64 but not to zero.
    list.push_back(std::make_unique<ModulatorParameterFloat>(
        lfoIDs[0], parentName, "LFO Rate", RangeMappings::periodCurve(shortestRateBeats, longestBeats), 1.0f,
        juce::String(), generic, rateText, rateValue));
    list.push_back(std::make_unique<ModulatorParameterFloat>(lfoIDs[1], parentName, "LFO Depth",
                                                             linear(0.0f, 1.0f), 0.0f, juce::String(),
                                                             generic, nullptr, nullptr));
    // The upper limit is the last index of lfoShapeNames, so a new shape needs both changed
    // together.
    list.push_back(std::make_unique<ModulatorParameterInt>(
        lfoIDs[2], parentName, "LFO Shape", 0, 9, 0, juce::String(),
        [this](float v, int) { return shapeName(v); }, nullptr));
    list.push_back(std::make_unique<ModulatorParameterFloat>(lfoIDs[3], parentName, "LFO Sample Hold",
                                                             linear(0.0f, 1.0f), 0.0f, juce::String(),
                                                             generic, nullptr, nullptr));
    list.push_back(std::make_unique<ModulatorParameterFloat>(lfoIDs[4], parentName, "LFO Smoothing",
                                                             linear(0.0f, 1.0f), 0.0f, juce::String(),
                                                             generic, nullptr, nullptr));
    list.push_back(std::make_unique<ModulatorParameterFloat>(lfoIDs[5], parentName, "LFO Resync",
                                                             linear(0.0f, 1.0f), 0.0f, juce::String(),
                                                             generic, resyncText, resyncValue));
    // Uses fadeValue because this range starts at 0, its default; rateValue would raise a typed 0
    // to 1/64.
    list.push_back(std::make_unique<ModulatorParameterFloat>(
        lfoIDs[6], parentName, "LFO Fade In", RangeMappings::fadeCurve(0.0f, longestBeats), 0.0f,
        juce::String(), generic, rateText, fadeValue));
    return list;
}

// The settings follow the order of envelopeIDs. Two shown names differ from their suffixes:
// EnvSusTime appears as "Env Slope Time" and EnvSusLvl as "Env Slope Start".
Generator::ParameterList Generator::ParameterBase::getAdsrParameters()
{
    const auto generic = juce::AudioProcessorParameter::genericParameter;

    // The text functions made here outlive this call, so they capture only the object and none of
    // the local names.
    const auto envelopeTime = [this](const juce::String& id, const juce::String& settingName)
    {
        return std::make_unique<ModulatorParameterFloat>(
            id, parentName, settingName, RangeMappings::envelopeTimeCurve(0.0f, longestBeats), 0.0f,
            juce::String(), juce::AudioProcessorParameter::genericParameter,
            [this](float v, int) { return timeText(v); },
            [this](const juce::String& t) { return timeValue(t, 0.0f); });
    };

    // For settings that are not times: they start at 0 and pass no text functions of their own, so
    // only the range varies.
    const auto plain = [this, generic](const juce::String& id, const juce::String& settingName,
                                       juce::NormalisableRange<float> range)
    {
        return std::make_unique<ModulatorParameterFloat>(id, parentName, settingName, std::move(range), 0.0f,
                                                         juce::String(), generic, nullptr, nullptr);
    };

    ParameterList list;
    list.push_back(envelopeTime(envelopeIDs[0], "Env Attack"));
    list.push_back(envelopeTime(envelopeIDs[1], "Env Decay"));
    list.push_back(envelopeTime(envelopeIDs[2], "Env Slope Time"));
    list.push_back(plain(envelopeIDs[3], "Env Slope Start", RangeMappings::bipolar(-1.0f, 1.0f)));
    list.push_back(envelopeTime(envelopeIDs[4], "Env Release"));
    list.push_back(plain(envelopeIDs[5], "Env Amp", linear(-1.0f, 1.0f)));
    list.push_back(plain(envelopeIDs[6], "Env Velo", linear(-1.0f, 1.0f)));
    return list;
}

template <typename T>
Generator::ParameterList Generator::make(const juce::String& id, const juce::String& name,
                                         juce::NormalisableRange<float> range, float defaultValue,
                                         const juce::String& label, ValueToText valueToText,
                                         TextToValue textToValue)
{
    // The wrapper comes first because it creates the settings under its own identifier and name.
    // Both lists are fetched while this pointer still holds it, as moving it into the list below
    // leaves the pointer empty.
    auto wrapper =
        std::make_unique<ParameterWrapper<T>>(id, name, std::move(range), defaultValue, timeUnit, label,
                                              std::move(valueToText), std::move(textToValue));
    auto lfo = wrapper->getLfoParameters();
    auto envelope = wrapper->getAdsrParameters();

    ParameterList list;
    // One main parameter and seven settings of each kind make 15 entries: index 0 is the main
    // parameter, 1 to 7 the LFO and 8 to 14 the envelope.
    list.reserve(1 + lfo.size() + envelope.size());
    // Only ownership moves; the object keeps its address, so the pointers captured by the
    // settings' text functions stay valid.
    list.push_back(std::move(wrapper));

    for (auto* settings : {&lfo, &envelope})
        for (auto& p : *settings)
            list.push_back(std::move(p));

    return list;
}

Generator::ParameterList Generator::makeParameter(const juce::String& id, const juce::String& name,
                                                  juce::NormalisableRange<float> range, float defaultValue,
                                                  const juce::String& label, ValueToText valueToText,
                                                  TextToValue textToValue)
{
    return make<TK_ProcessorParameterFloat>(id, name, std::move(range), defaultValue, label,
                                            std::move(valueToText), std::move(textToValue));
}

Generator::ParameterList Generator::makeUnitParameter(const juce::String& id, const juce::String& name,
                                                      float defaultValue)
{
    return makeParameter(id, name, linear(0.0f, 1.0f), defaultValue);
}

// The main value is a time from 0.005 to 20 labelled "S", not a length in beats; the time settings
// added with it are still in beats.
Generator::ParameterList Generator::makeTimeParameter(const juce::String& id, const juce::String& name,
                                                      float defaultValue)
{
    return makeParameter(id, name, RangeMappings::logTime(0.005f, 20.0f), defaultValue, "S");
}

// Differs from makeParameter only in the wrapped type, which lets other code recognise a
// tempo-based time. The caller supplies the range and the text functions.
Generator::ParameterList Generator::makeTimebaseParameter(const juce::String& id, const juce::String& name,
                                                          juce::NormalisableRange<float> range,
                                                          float defaultValue, const juce::String& label,
                                                          ValueToText valueToText, TextToValue textToValue)
{
    return make<TimebaseProcessorParameterFloat>(id, name, std::move(range), defaultValue, label,
                                                 std::move(valueToText), std::move(textToValue));
}
