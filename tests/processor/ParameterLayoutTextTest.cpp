#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using qelt::TimeUnit;

// The state that decides how tempo-based texts read: the time unit's mode and tempo, the processor's
// "DontTrackHostTempo" handle and "LFOSync".
struct Setting
{
    int mode = TimeUnit::beatsMode;
    double bpm = 120.0;
    float secondsDisplay = 0.0f;
    bool lfoSync = false;
};

class ParameterLayoutTextTest : public ::testing::Test
{
protected:
    void apply(const Setting& s)
    {
        host.timeUnit.setMode(s.mode);
        host.timeUnit.setBpm(s.bpm);
        host.timeDisplaySwitch = s.secondsDisplay;
        host.parameter(ParamIDs::LFOSync).setValueNotifyingHost(s.lfoSync ? 1.0f : 0.0f);
    }

    juce::String textOf(const juce::String& id, float value)
    {
        auto& p = host.parameter(id);
        return p.getText(p.convertTo0to1(value), 0);
    }

    float valueOf(const juce::String& id, const juce::String& text)
    {
        auto& p = host.parameter(id);
        return p.convertFrom0to1(p.getValueForText(text));
    }

    test::ParameterLayoutHost host;
};

constexpr Setting beats{};
constexpr Setting milliseconds{TimeUnit::millisecondsMode, 120.0, 1.0f, false};
constexpr Setting synced{TimeUnit::beatsMode, 120.0, 0.0f, true};
constexpr Setting syncedAt90{TimeUnit::beatsMode, 90.0, 0.0f, true};

struct TextCase
{
    const char* id;
    Setting setting;
    float value;
    const char* text;
};

TEST_F(ParameterLayoutTextTest, ValuesShowAsTheirTexts)
{
    const TextCase cases[] = {
        {"Hold", beats, 1.0f, "ON"},
        {"Hold", beats, 0.0f, "OFF"},
        {"VCOSync", beats, 1.0f, "On"},
        {"ReverbState", beats, 1.0f, "On"},
        {"FilterType", beats, 2.0f, "7120"},
        {"KeyboardMode", beats, 3.0f, "Poly"},
        {"DistortionType", beats, 2.0f, "2"},
        {"GlobalA440", beats, 442.0f, "442"},
        // Delay times show the divisions the synced delay offers, or seconds to 0.1 ms. A time between two
        // divisions shows as the beat fraction nearest to what plays, not as a division it does not play.
        {"DelayTimeL", beats, 0.125f, "1/8 Beats"},
        // Between two divisions the length that plays, not the division nearest to it.
        {"DelayTimeL", beats, 0.13f, "0.13 Beats"},
        {"DelayTimeL", beats, 0.1304f, "0.1304 Beats"},
        {"LFOFreq", synced, 15.0f, "0.13333 Beats"},
        {"LFOFreq", synced, 14.0f, "1/7 Beats"},
        {"PPCLfoRate", beats, 0.13f, "0.13 Beats"},
        {"DelayTimeL", beats, 0.2f, "1/5 Beats"},
        {"DelayTimeR", beats, 1.25f, "1 1/4 Beats"},
        {"DelayTimeR", beats, 7.0f / 6.0f, "1 1/6 Beats"},
        {"DelayTimeR", beats, 1.5f, "1 1/2 Beats"},
        {"DelayTimeR", beats, 2.0f, "2 Beats"},
        {"DelayTimeL", milliseconds, 0.125f, "0.0625 S"},
        {"DelayTimeL", {TimeUnit::millisecondsMode, 100.0, 1.0f, false}, 1.0f, "0.6 S"},
        // The display switch alone decides the delay text, not the time unit's mode.
        {"DelayTimeL", {TimeUnit::millisecondsMode, 120.0, 0.0f, false}, 0.25f, "1/4 Beats"},
        // The performance LFO's period: beats, or seconds written through the milliseconds display.
        {"PPCLfoRate", milliseconds, 1.0f, "0.5000 S"},
        {"PPCLfoRate", beats, 1.0f, "1 Beats"},
        {"PPCLfoRate", beats, 0.375f, "3/8 Beats"},
        {"PPCLfoRate", {0, 120.0, 0.0f, false}, 4.0f, "2.0000 S"},
        // The LFO shows hertz, or while synced its period in beats of 120 bpm whatever the tempo.
        {"LFOFreq", beats, 2.0f, "2"},
        {"LFOFreq", beats, 0.2f, "0.2"},
        {"LFOFreq", synced, 4.0f, "1/2 Beats"},
        {"LFOFreq", syncedAt90, 4.0f, "1/2 Beats"},
        {"LFOFreq", synced, 0.2f, "10 Beats"},
        {"SHOutputLag", beats, 0.0f, "0.000 S"},
        {"SHOutputLag", beats, 0.5f, "0.5 S"},
        // Rounded within five characters, not cut: typed back, a cut text plays another time.
        {"SHOutputLag", beats, 1.23456f, "1.235 S"},
        {"SHOutputLag", beats, 0.010742f, "0.011 S"},
        {"SHOutputLag", beats, 0.0102f, "0.01 S"},
        {"ReverbPredelay", beats, 0.1f, "0.1s"},
        {"ReverbPredelay", beats, 0.12345f, "0.123s"},
        // Levels in decibels; "DelayAmount" and "CompThresh" share the taper but not the texts.
        {"VCAGain", beats, 1.0f, "+0.00 dB"},
        {"VCAGain", beats, 0.5f, "-6.02 dB"},
        {"OutputAmp", beats, 0.0f, "-INF dB"},
        {"ADSRSustain", beats, 1.0f, "+0.00 dB"},
        {"SHLevel1", beats, 0.0f, "-INF dB"},
        {"CompThresh", beats, 0.0f, "0.0000000"},
        {"DelayAmount", beats, 0.0f, "0.0000000"},
        {"Vintage", beats, 0.333f, "0.33"},
        {"VCFFreq", beats, 16.0f, "16.0000000"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value));
        apply(c.setting);
        EXPECT_EQ(textOf(c.id, c.value), c.text);
    }
}

TEST_F(ParameterLayoutTextTest, TypedTextsBecomeValues)
{
    const TextCase cases[] = {
        // Times typed in seconds are converted at the tempo and limited to the range.
        {"DelayTimeL", milliseconds, 2.0f, "2.5"},
        {"DelayTimeL", milliseconds, 0.03125f, "-1"},
        {"DelayTimeL", milliseconds, 0.5f, "0.25"},
        {"DelayTimeR", beats, 0.25f, "1/4"},
        {"DelayTimeR", beats, 0.375f, "3/8 Beats"},
        {"PPCLfoRate", milliseconds, 4.0f, "2"},
        {"PPCLfoRate", milliseconds, 256.0f, "1000"},
        {"PPCLfoRate", beats, 0.25f, "1/4"},
        {"PPCLfoRate", beats, 1.5f, "1 1/2"},
        {"PPCLfoRate", beats, 1.0f, "500ms"},
        // A text that is no time reads as its leading number, which the range limits.
        {"PPCLfoRate", milliseconds, 0.015625f, "abc"},
        {"ReverbPredelay", beats, 0.25f, "0.25s"},
        {"ReverbPredelay", beats, 1.0f, "7"},
        {"VCAGain", beats, 0.0f, "-INF dB"},
        {"VCAGain", beats, 0.501187f, "-6 dB"},
        {"ADSRSustain", beats, 1.0f, "+0.00 dB"},
        // Switches and lists read the names they show, in any letter case, and still read digits.
        {"NoiseType", beats, 1.0f, "White"},
        {"NoiseType", beats, 0.0f, "pink"},
        {"NoiseType", beats, 1.0f, "1"},
        {"NoiseType", beats, 0.0f, "0"},
        {"Hold", beats, 1.0f, "on"},
        {"Hold", beats, 0.0f, "OFF"},
        {"DontTrackHostTempo", beats, 1.0f, "ms"},
        {"DontTrackHostTempo", beats, 0.0f, "Beats"},
        {"NoiseRingMod", beats, 0.0f, "RING MOD"},
        {"ReverbState", beats, 0.0f, "off"},
        {"ReverbState", beats, 1.0f, "yes"},
        {"KeyboardMode", beats, 3.0f, "poly"},
        {"KeyboardMode", beats, 1.0f, "LEGATO"},
        {"KeyboardMode", beats, 2.0f, "2"},
        {"FilterType", beats, 1.0f, "7130"},
        {"FilterType", beats, 1.0f, "1"},
        {"ATDestination", beats, 7.0f, "ppc lfo depth"},
        {"ATDestination", beats, 11.0f, "11"},
        {"VelocityDestination", beats, 1.0f, "VCF Envelope"},
        {"OctaveShift", beats, 1.0f, "1.9"},
        {"VCFFreqLfoShape", beats, 5.0f, "ramp down"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " '" + c.text + "'");
        apply(c.setting);
        EXPECT_NEAR(valueOf(c.id, c.text), c.value, 1.0e-4f * std::max(1.0f, std::abs(c.value)));
    }
}

// What a parameter shows must read back as the same value, or a host that stores texts moves the sound.
TEST_F(ParameterLayoutTextTest, TempoTextsReadBackInEveryMode)
{
    struct Case
    {
        const char* id;
        float value;
    };
    const Case cases[] = {{"PPCLfoRate", 1.0f},      {"PPCLfoRate", 0.375f},  {"PPCLfoRate", 96.0f},
                          {"PPCLfoRate", 0.015625f}, {"DelayTimeL", 0.125f},  {"DelayTimeL", 2.0f / 3.0f},
                          {"DelayTimeR", 1.5f},      {"DelayTimeR", 0.03125f}};

    for (const auto& setting : {beats, milliseconds, Setting{TimeUnit::beatsMode, 133.0, 0.0f, false}})
    {
        for (const auto& c : cases)
        {
            apply(setting);
            const auto text = textOf(c.id, c.value);
            SCOPED_TRACE(juce::String(c.id) + " " + juce::String(c.value) + " '" + text + "'");
            EXPECT_NEAR(valueOf(c.id, text), c.value, 2.0e-3f * c.value);
        }
    }
}

TEST_F(ParameterLayoutTextTest, TextsFollowTheirSwitchesWithoutANewValue)
{
    apply(beats);
    auto& lfo = host.parameter(ParamIDs::LFOFreq);
    lfo.setValueNotifyingHost(lfo.convertTo0to1(4.0f));
    EXPECT_EQ(lfo.getCurrentValueAsText(), "4");

    host.parameter(ParamIDs::LFOSync).setValueNotifyingHost(1.0f);
    EXPECT_EQ(lfo.getCurrentValueAsText(), "1/2 Beats");

    auto& delay = host.parameter(ParamIDs::DelayTimeL);
    delay.setValueNotifyingHost(delay.convertTo0to1(0.5f));
    EXPECT_EQ(delay.getCurrentValueAsText(), "1/2 Beats");
    host.timeDisplaySwitch = 1.0f;
    host.timeUnit.setBpm(60.0);
    EXPECT_EQ(delay.getCurrentValueAsText(), "0.5 S");
}
} // namespace

namespace
{
// Every text a parameter shows must read back as the value it stands for: a host that stores or shows texts
// and sends them back, or a user who types what they see, must not move the sound.
TEST_F(ParameterLayoutTextTest, EveryShownTextReadsBackToTheSameValue)
{
    const float positions[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

    for (const auto& setting : {beats, milliseconds})
    {
        apply(setting);
        for (auto* p : host.processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
            ASSERT_NE(parameter, nullptr);
            for (const auto position : positions)
            {
                const auto shown = parameter->getText(position, 0);
                const auto readBack = parameter->getValueForText(shown);
                EXPECT_EQ(parameter->getText(readBack, 0), shown)
                    << parameter->getParameterID() << " at " << position << " in mode " << setting.mode
                    << ": \"" << shown << "\" reads back as " << readBack;
            }
        }
    }
}
} // namespace

namespace
{
// The length in beats a tempo text names ("1/4 Beats", "0.13042 Beats"), or nothing for a text of seconds.
std::optional<double> beatsNamedBy(const juce::String& text)
{
    if (!text.endsWith(" Beats"))
        return std::nullopt;
    bool ok = false;
    const auto count = TimeUnit::readBeatCount(text, ok);
    return ok ? std::optional<double>(count) : std::nullopt;
}

// Every time and rate parameter, at 2000 positions (the XMod settings at 60) and in every mode (beats and
// milliseconds, the delay's seconds display on and off, the LFO's sync on and off, two tempos): the text it
// shows, typed back as a host sends it, gives a value that shows the same text again, and a beat text names
// the length that plays (for the synced LFO, the period of the rate that plays) to five digits.
TEST_F(ParameterLayoutTextTest, EveryTimeAndRateTextReadsBackAndNamesWhatPlays)
{
    std::vector<std::pair<juce::String, int>> times{
        {"LFOFreq", 2000}, {"DelayTimeL", 2000}, {"DelayTimeR", 2000}, {"PPCLfoRate", 2000}};
    for (auto* p : host.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID();
        for (auto* suffix : {"LfoRate", "LfoFadeIn", "EnvAttack", "EnvDecay", "EnvSusTime", "EnvRelease"})
            if (id.endsWith(suffix) && id != ParamIDs::PPCLfoRate)
                times.emplace_back(id, 60);
    }
    ASSERT_EQ(times.size(), 4u + 69u * 6u);

    int betweenBeatValues = 0;
    for (const auto& setting :
         {beats, milliseconds, synced, syncedAt90, Setting{TimeUnit::millisecondsMode, 97.0, 1.0f, true},
          Setting{TimeUnit::beatsMode, 97.0, 1.0f, false}})
    {
        apply(setting);
        for (const auto& [id, steps] : times)
        {
            auto& parameter = host.parameter(id);
            const bool rate = id == ParamIDs::LFOFreq;
            for (int i = 0; i <= steps; ++i)
            {
                const auto position = (float)i / (float)steps;
                const auto plays = parameter.convertFrom0to1(position);
                const auto shown = parameter.getText(position, 0);
                const auto readBack = parameter.getValueForText(shown);
                ASSERT_EQ(parameter.getText(readBack, 0), shown)
                    << id << " at " << position << " in mode " << setting.mode
                    << (setting.lfoSync ? " synced" : "") << ": \"" << shown << "\" reads back as "
                    << parameter.convertFrom0to1(readBack);

                if (const auto named = beatsNamedBy(shown))
                {
                    const auto length = rate ? 2.0 / (double)plays : (double)plays;
                    ASSERT_NEAR(*named, length, 1.1e-4 * length + 1.0e-9)
                        << id << " at " << position << " shows \"" << shown << "\"";
                    if (!shown.containsChar('/') &&
                        !shown.upToFirstOccurrenceOf(" ", false, false).containsOnly("0123456789"))
                        ++betweenBeatValues;
                }
            }
        }
    }
    // The sweeps reach lengths between the fractions, which are named as numbers.
    EXPECT_GT(betweenBeatValues, 1000);
}
} // namespace
