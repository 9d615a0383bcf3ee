/*
 * Checks the generator that makes a modulatable parameter together with its fourteen LFO and
 * envelope settings. The fixture builds one such list for a filter cutoff, and the tests look
 * settings up by ID suffix, then go back and forth between normalised positions, values and texts.
 * The time settings hold beats but show beats or seconds according to the shared time unit, so
 * tests change its mode or tempo before asking for a text. The last test covers the other makers
 * and their ranges.
 */
#include "TimeTextRoundTrip.h"
#include "parameters/ModulatorParameters.h"
#include "parameters/ParameterIDs.h"
#include "parameters/RangeMappings.h"
#include "parameters/XModProcessorParameterGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Generator = XModProcessorParameterGenerator;

// The members depend on their order: the generator takes the address of the time unit, and the
// cutoff list is made by calling the generator, so each must be declared after what it uses.
// GoogleTest builds a new fixture for every test, so mode, tempo and values set in one do not
// reach the next.
struct Fixture : ::testing::Test
{
    qelt::TimeUnit timeUnit;
    Generator generator{&timeUnit};
    // The front element is the parameter itself, followed by its settings at indices 1 to 14.
    Generator::ParameterList cutoff = generator.makeParameter(
        "VCFFreq", "VCF Cutoff", RangeMappings::thousandfoldSweep(16.0f, 16000.0f), 16000.0f, "Hz");

    // A missing setting marks the test as failed but does not stop it, so the front element is
    // returned to give the caller a valid reference.
    juce::RangedAudioParameter& setting(const char* suffix)
    {
        for (auto& p : cutoff)
            if (p->getParameterID() == juce::String("VCFFreq") + suffix)
                return *p;

        ADD_FAILURE() << suffix;
        return *cutoff.front();
    }

    // Position is normalised from 0 to 1. Snapping applies the steps and limits of the range, so
    // the result is a value the parameter can really take.
    float valueOf(juce::RangedAudioParameter& p, float position)
    {
        const auto& range = p.getNormalisableRange();
        return range.snapToLegalValue(range.convertFrom0to1(position));
    }

    // Shows a value of the parameter.
    juce::String textOf(juce::RangedAudioParameter& p, float value)
    {
        // getText expects a normalised position, so the value is converted first.
        return p.getText(p.getNormalisableRange().convertTo0to1(value), 0);
    }

    // Types a text into the parameter as a host does.
    float typed(juce::RangedAudioParameter& p, const juce::String& text)
    {
        // The value is read back from the parameter, not taken from the text, so the limits of the
        // range are included: "-3" typed into the LFO rate gives 1/64.
        p.setValue(p.getValueForText(text));
        return valueOf(p, p.getValue());
    }
};

using XModGenerator = Fixture;

// In the same order as XModSuffixes::getAll(), since the test below pairs the two by index. The
// first seven belong to the LFO and the other seven to the envelope.
const char* const settingNames[] = {"LFO Rate",      "LFO Depth",      "LFO Shape",       "LFO Sample Hold",
                                    "LFO Smoothing", "LFO Resync",     "LFO Fade In",     "Env Attack",
                                    "Env Decay",     "Env Slope Time", "Env Slope Start", "Env Release",
                                    "Env Amp",       "Env Velo"};

// The settings whose values are lengths in beats, and so the ones whose texts depend on the
// display mode.
const char* const timeSuffixes[] = {"LfoRate",  "LfoFadeIn",  "EnvAttack",
                                    "EnvDecay", "EnvSusTime", "EnvRelease"};
} // namespace

TEST_F(XModGenerator, MakesTheParameterAndItsFourteenSettingsInOrder)
{
    // An assertion that ends the test, because the loop below indexes up to element 14.
    ASSERT_EQ(cutoff.size(), 15u);

    auto& parameter = *cutoff.front();
    EXPECT_EQ(parameter.getParameterID(), "VCFFreq");
    EXPECT_EQ(parameter.getName(100), "VCF Cutoff");
    EXPECT_EQ(parameter.getLabel(), "Hz");
    EXPECT_NEAR(valueOf(parameter, parameter.getDefaultValue()), 16000.0f, 0.01f);
    EXPECT_NE(dynamic_cast<Generator::ParameterWrapper<TK_ProcessorParameterFloat>*>(&parameter), nullptr);
    EXPECT_EQ(dynamic_cast<TimebaseProcessorParameterFloat*>(&parameter), nullptr);

    auto* base = dynamic_cast<Generator::ParameterBase*>(&parameter);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->parentID, "VCFFreq");
    EXPECT_EQ(base->parentName, "VCF Cutoff");

    const auto suffixes = XModSuffixes::getAll();
    // Collects the full IDs in list order, i from 0 to 6 under the LFO and 7 to 13 under the
    // envelope. The parent must hold the same two lists in the same order.
    juce::StringArray lfo, envelope;

    for (int i = 0; i < 14; ++i)
    {
        auto& s = *cutoff[(size_t)i + 1];
        EXPECT_EQ(s.getParameterID(), "VCFFreq" + suffixes[i]);
        EXPECT_EQ(s.getName(100), juce::String("VCF Cutoff ") + settingNames[i]);
        EXPECT_EQ(s.getLabel(), "");
        EXPECT_EQ(s.getCategory(), juce::AudioProcessorParameter::genericParameter);

        // The naming and flag bases are reached by dynamic_cast from the parameter's own type,
        // which gives null if the class lacks them; the assertion stops the test before such a
        // pointer is used.
        auto* names = dynamic_cast<ModulatorParameterBase*>(&s);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->parentName, "VCF Cutoff");
        EXPECT_EQ(names->settingName, settingNames[i]);

        auto* flags = dynamic_cast<TK_ProcessorParameterBase*>(&s);
        ASSERT_NE(flags, nullptr);
        EXPECT_TRUE(flags->patchable);
        EXPECT_FALSE(flags->locked);

        (i < 7 ? lfo : envelope).add(s.getParameterID());
    }

    EXPECT_EQ(base->lfoIDs, lfo);
    EXPECT_EQ(base->envelopeIDs, envelope);
    EXPECT_NE(dynamic_cast<ModulatorParameterInt*>(&setting("LfoShape")), nullptr);
}

TEST_F(XModGenerator, SettingsRangesAndDefaults)
{
    struct Case
    {
        const char* suffix;
        float start, end, defaultValue;
    };

    const Case cases[] = {
        {"LfoRate", 1.0f / 64.0f, 256.0f, 1.0f}, {"LfoDepth", 0.0f, 1.0f, 0.0f},
        {"LfoShape", 0.0f, 9.0f, 0.0f},          {"LfoSnH", 0.0f, 1.0f, 0.0f},
        {"LfoSmooth", 0.0f, 1.0f, 0.0f},         {"LfoResync", 0.0f, 1.0f, 0.0f},
        {"LfoFadeIn", 0.0f, 256.0f, 0.0f},       {"EnvAttack", 0.0f, 256.0f, 0.0f},
        {"EnvDecay", 0.0f, 256.0f, 0.0f},        {"EnvSusTime", 0.0f, 256.0f, 0.0f},
        {"EnvSusLvl", -1.0f, 1.0f, 0.0f},        {"EnvRelease", 0.0f, 256.0f, 0.0f},
        {"EnvAmp", -1.0f, 1.0f, 0.0f},           {"EnvVelo", -1.0f, 1.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        auto& p = setting(c.suffix);
        EXPECT_NEAR(valueOf(p, 0.0f), c.start, 1e-6f) << c.suffix;
        // The tolerance grows with the end value, as a float near 256 is coarser than one near 1:
        // 0.00256 for 256 beats, 0.00001 for 1.
        EXPECT_NEAR(valueOf(p, 1.0f), c.end, c.end * 1e-5f) << c.suffix;
        EXPECT_NEAR(valueOf(p, p.getDefaultValue()), c.defaultValue, 1e-5f) << c.suffix;
        // A new setting already stands at its default, before any host has set it.
        EXPECT_FLOAT_EQ(p.getValue(), p.getDefaultValue()) << c.suffix;
    }

    // The curves of the time settings: the midpoint of each.
    EXPECT_NEAR(valueOf(setting("LfoRate"), 0.5f), 2.0f, 1e-5f);                  // 2^(7 - 6)
    // About 3.94 beats at half way. 63 is 2^6 - 1 and 4095 is 2^12 - 1, so the curve is
    // exponential but starts at exactly zero.
    EXPECT_NEAR(valueOf(setting("LfoFadeIn"), 0.5f), 256.0f * 63 / 4095, 1e-4f);  // fade curve
    // Steeper than the fade: 255 is 2^8 - 1 and 65535 is 2^16 - 1, so half the travel covers just
    // under one beat of 256 and leaves fine control for short times.
    EXPECT_NEAR(valueOf(setting("EnvDecay"), 0.5f), 256.0f * 255 / 65535, 1e-5f); // envelope-time curve
}

TEST_F(XModGenerator, TimeTextsFollowTheDisplayMode)
{
    struct Case
    {
        int mode;
        const char* suffix;
        float beats;
        const char* text;
    };

    // Modes other than beats show seconds, even mode 2. At 120 BPM 8 beats are 4 s, shown as
    // "4.00004 S", and a length of zero shows the smallest time, "0.00010 S".
    const Case cases[] = {
        {1, "LfoRate", 1.0f, "1 Beats"},        {1, "LfoRate", 0.125f, "1/8 Beats"},
        {1, "LfoFadeIn", 1.5f, "1 1/2 Beats"},  {1, "EnvAttack", 0.0f, "0 Beats"},
        {1, "EnvRelease", 256.0f, "256 Beats"}, {2, "LfoRate", 1.0f, "0.50000 S"},
        {2, "EnvAttack", 0.0f, "0.00010 S"},    {2, "EnvSusTime", 8.0f, "4.00004 S"},
        {3, "EnvDecay", 2.0f, "1.00001 S"},     {0, "LfoRate", 256.0f, "128.001 S"},
    };

    for (const auto& c : cases)
    {
        timeUnit.setMode(c.mode);
        EXPECT_EQ(textOf(setting(c.suffix), c.beats), c.text) << c.suffix << " " << c.beats;
    }

    timeUnit.setMode(2);
    // At 60 BPM a beat lasts one second. The setting itself is not touched: the text is worked out
    // from the tempo at the moment it is asked for.
    timeUnit.setBpm(60.0);
    EXPECT_EQ(textOf(setting("LfoRate"), 1.0f), "1.00001 S");
}

TEST_F(XModGenerator, TypedTimesAreReadInBeats)
{
    struct Case
    {
        int mode;
        const char* suffix;
        const char* text;
        float beats;
    };

    // A bare number outside beats mode counts as seconds, so "2" becomes 4 beats. Text without a
    // number reads as 0, which each range then limits: 1/64 for the rate, 0 for the attack. "1/0"
    // falls back to its leading number, 1.
    const Case cases[] = {
        {2, "LfoRate", "2", 4.0f},           {2, "LfoRate", "1000", 256.0f},
        {2, "LfoRate", "abc", 1.0f / 64.0f}, {2, "EnvAttack", "abc", 0.0f},
        {3, "EnvDecay", "0.25 S", 0.5f},     {2, "LfoRate", "-3", 1.0f / 64.0f},
        {1, "LfoRate", "1/4", 0.25f},        {1, "LfoRate", "1 1/2", 1.5f},
        {1, "LfoRate", "250ms", 0.5f},       {1, "EnvAttack", "1/8 Beats", 0.125f},
        {1, "EnvAttack", "0 Beats", 0.0f},   {1, "LfoFadeIn", "0", 0.0f},
        {1, "LfoFadeIn", "1/0", 1.0f},
    };

    for (const auto& c : cases)
    {
        timeUnit.setMode(c.mode);
        // The tolerance is absolute up to one beat and relative above it.
        EXPECT_NEAR(typed(setting(c.suffix), c.text), c.beats, 1e-5f * std::max(1.0f, c.beats))
            << c.suffix << " \"" << c.text << "\"";
    }
}

TEST_F(XModGenerator, NonFiniteTextsLeaveTheSettingsAlone)
{
    for (auto mode : {1, 2})
    {
        timeUnit.setMode(mode);

        for (auto* suffix : {"LfoRate", "EnvAttack", "LfoDepth", "EnvSusLvl"})
        {
            auto& p = setting(suffix);
            // Any position away from the default will do. A non-finite text must return this
            // current position, so that a host setting the result changes nothing.
            p.setValue(0.3f);

            for (auto* text : {"inf", "nan", "-inf", "inf Beats", "nan ms"})
                EXPECT_FLOAT_EQ(p.getValueForText(text), 0.3f) << suffix << " \"" << text << "\"";
        }
    }
}

TEST_F(XModGenerator, TimeTextsReadBackInBothModes)
{
    // A beat fraction of at most seven characters is never coarser than ninths (of the length times 1.00001,
    // which the text shows); the seconds texts carry five
    // decimals below 10 s (and six significant digits above), and show at least 0.0001 s.
    const auto maxError = [this](float beats, int mode)
    {
        // Neighbouring ninths are 1/9 apart, so the nearest one is at most 1/18 away.
        if (mode == qelt::TimeUnit::beatsMode)
            return 1.0 / 18.0 + 1.0e-5 * beats;

        // The error is set in seconds, as shown, then converted because the values compared are
        // beats. For 8 beats at 120 BPM it is 0.00012 + 0.00002 * 4 = 0.0002 s, or 0.0004 beats.
        const auto seconds = timeUnit.beatsToSeconds(beats);
        return timeUnit.secondsToBeats(1.2e-4 + 2.0e-5 * seconds);
    };

    // 97 BPM gives beats that are no round number of seconds, so rounding shows up that 120 would
    // hide.
    for (auto bpm : {120.0, 97.0, 180.0})
    {
        timeUnit.setBpm(bpm);

        for (auto* suffix : timeSuffixes)
            test::expectTimeTextsReadBack(
                setting(suffix), {1, 2}, [this](int mode) { timeUnit.setMode(mode); }, maxError);
    }
}

TEST_F(XModGenerator, ResyncAndShapeTexts)
{
    auto& resync = setting("LfoResync");
    EXPECT_EQ(textOf(resync, 1.0f), "Off");
    EXPECT_EQ(textOf(resync, 0.5f), "0.5");
    // At most three decimals are shown, without trailing zeros, as 0.5 above shows.
    EXPECT_EQ(textOf(resync, 0.123456f), "0.123");
    EXPECT_EQ(textOf(resync, 0.0f), "0");
    // "Off" is shown for 1 (free-running) and typed back it gives 1, not its leading number 0.
    EXPECT_EQ(typed(resync, "Off"), 1.0f);
    EXPECT_EQ(typed(resync, "0.5"), 0.5f);
    EXPECT_EQ(typed(resync, "off"), 1.0f);

    const char* const shapes[] = {"Sine",      "Triangle", "Square", "Ramp Up",   "Cos Up",
                                  "Ramp Down", "Cos Down", "Random", "Red Noise", "Brown Noise"};
    auto& shape = setting("LfoShape");

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(textOf(shape, (float)i), shapes[i]);

    // A shape is typed by its number, counted from zero, so 7 is "Random".
    EXPECT_EQ(typed(shape, "7"), 7.0f);

    // The plain settings show the float class's seven decimals.
    EXPECT_EQ(textOf(setting("LfoDepth"), 0.25f), "0.2500000");
    EXPECT_EQ(textOf(setting("EnvSusLvl"), -0.5f), "-0.5000000");
}

TEST_F(XModGenerator, MakersGiveTheirRangesAndClasses)
{
    auto unit = generator.makeUnitParameter("VCFResonance", "VCF Resonance", 0.25f);
    ASSERT_EQ(unit.size(), 15u);
    EXPECT_EQ(valueOf(*unit[0], 0.0f), 0.0f);
    EXPECT_EQ(valueOf(*unit[0], 1.0f), 1.0f);
    // An interval of zero means a continuous range, with no steps to snap to.
    EXPECT_EQ(unit[0]->getNormalisableRange().interval, 0.0f);
    EXPECT_FLOAT_EQ(unit[0]->getDefaultValue(), 0.25f);
    EXPECT_EQ(unit[0]->getLabel(), "");
    EXPECT_EQ(unit[14]->getParameterID(), "VCFResonanceEnvVelo");

    auto time = generator.makeTimeParameter("ADSRAttack", "ADSR Env Attack", 0.005f);
    EXPECT_EQ(time[0]->getLabel(), "S");
    EXPECT_FLOAT_EQ(valueOf(*time[0], 0.0f), 0.005f);
    EXPECT_FLOAT_EQ(valueOf(*time[0], 1.0f), 20.0f);
    // Half way lies the geometric mean of the ends, the square root of 0.005 * 20, about 0.316 s,
    // so equal travel gives equal ratios.
    EXPECT_NEAR(valueOf(*time[0], 0.5f), std::sqrt(0.1f), 1e-5f);
    // This is a normalised position: the default of 0.005 s is the start of the range.
    EXPECT_EQ(time[0]->getDefaultValue(), 0.0f);

    auto delay = generator.makeTimebaseParameter(
        "DelayTimeL", "Delay Time L", RangeMappings::delayCurve(0.03125f, 2.0f), 0.03125f, {},
        [](float v, int) { return juce::String(v) + " b"; },
        [](const juce::String& t) { return t.getFloatValue(); });
    ASSERT_EQ(delay.size(), 15u);
    EXPECT_NE(dynamic_cast<Generator::ParameterWrapper<TimebaseProcessorParameterFloat>*>(delay[0].get()),
              nullptr);
    // The text function receives the value, not the position: position 1 is the end of the range,
    // 2.
    EXPECT_EQ(delay[0]->getText(1.0f, 0), "2 b");
    // The typed value 0.5 is turned into a position by getValueForText, so it has to go back
    // through the range before it can be compared.
    EXPECT_NEAR(valueOf(*delay[0], delay[0]->getValueForText("0.5")), 0.5f, 1e-6f);
    EXPECT_EQ(delay[1]->getParameterID(), "DelayTimeLLfoRate");

    // Without an ID the settings are named by their suffixes alone.
    auto anonymous = generator.makeUnitParameter("", "X", 0.0f);
    EXPECT_EQ(anonymous[1]->getParameterID(), "LfoRate");
}
