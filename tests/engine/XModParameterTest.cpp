#include "XModRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace
{
using namespace XModSuffixes;
using test::XModRig;

constexpr int squareShape = 2; // +1 for the first half of the cycle, -1 for the second

/** Sets up a held square LFO of the given signed depth: +1 x depth after a note-on, or -1 x depth when the
    LFO restarts at half a cycle. */
void holdSquareModulation(XModRig& rig, const juce::String& id, float modulation)
{
    rig.set(id + LfoShape, squareShape);
    rig.set(id + LfoRate, 256.0f);
    rig.set(id + LfoDepth, std::fabs(modulation));
    rig.set(id + LfoResync, modulation < 0.0f ? 0.5f : 0.0f);
}

struct HandleCombineCase
{
    const char* id;
    XModParameterType type;
    int numerator;
    int denominator;
    float value;
    float modulation;
};

void PrintTo(const HandleCombineCase& c, std::ostream* os)
{
    *os << c.id << " rule " << static_cast<int>(c.type) << " ratio " << c.numerator << "/" << c.denominator
        << " v " << c.value << " m " << c.modulation;
}

double expectedCombination(const HandleCombineCase& c, double v, double start, double end)
{
    const double r = static_cast<double>(c.numerator) / c.denominator;
    const double m = c.modulation;
    if (m == 0.0)
        return v;
    double result = v + r * m;
    if (c.type == XModParameterType::Exponential)
        result = v * std::exp2(r * m);
    else if (c.type == XModParameterType::Proportional)
        result = v * (1.0 + r * m);
    return std::max(start, std::min(end, result));
}

class XModCombineThroughTheHandle : public ::testing::TestWithParam<HandleCombineCase>
{
};

TEST_P(XModCombineThroughTheHandle, ModulatedValueFollowsTheRuleAndStaysInTheRange)
{
    const HandleCombineCase c = GetParam();
    XModRig rig;
    rig.set(c.id, c.value);
    holdSquareModulation(rig, c.id, c.modulation);
    XModParameter handle(rig.host.timeUnit, c.numerator, c.denominator, c.type);
    rig.bind(handle, c.id);
    rig.run(64);

    rig.owner.noteOnAllModulators(60, 1.0f);
    rig.pass(32);

    const auto& range = rig.host.parameter(c.id).getNormalisableRange();
    const double v = rig.valueOf(c.id);
    const double expected = expectedCombination(c, v, range.start, range.end);
    EXPECT_NEAR(rig.lastValue, expected, 1e-5 * std::max(1.0, std::fabs(expected)))
        << c.id << " v " << v << " m " << c.modulation;
    EXPECT_GE(rig.lastValue, range.start);
    EXPECT_LE(rig.lastValue, range.end);
    if (c.modulation == 0.0f)
    {
        EXPECT_EQ(rig.lastValue, static_cast<float>(v));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, XModCombineThroughTheHandle,
    ::testing::Values(
        // additive: 0.5 + 4 x 0.25 is clamped to the range end, 0.5 - 4 x 0.25 to its start
        HandleCombineCase{"VCFResonance", XModParameterType::Additive, 4, 1, 0.5f, 0.25f},
        HandleCombineCase{"VCFResonance", XModParameterType::Additive, 4, 1, 0.5f, -0.25f},
        HandleCombineCase{"VCFResonance", XModParameterType::Additive, 1, 1, 0.25f, 0.5f},
        // no modulation: the value passes untouched
        HandleCombineCase{"VCFResonance", XModParameterType::Additive, 4, 1, 0.3f, 0.0f},
        // exponential, 100/12 octaves per unit: a full unit overshoots the cutoff range, -0.12 halves
        HandleCombineCase{"VCFFreq", XModParameterType::Exponential, 100, 12, 1000.0f, 1.0f},
        HandleCombineCase{"VCFFreq", XModParameterType::Exponential, 100, 12, 1000.0f, -0.12f},
        HandleCombineCase{"VCAGain", XModParameterType::Exponential, 4, 1, 0.25f, 0.25f},
        // proportional: r x m = -1 gives 0, or the range start when that is above 0
        HandleCombineCase{"VCFResonance", XModParameterType::Proportional, 1, 1, 0.5f, -1.0f},
        HandleCombineCase{"LFOFreq", XModParameterType::Proportional, 2, 1, 1.0f, -0.5f},
        HandleCombineCase{"LFOFreq", XModParameterType::Proportional, 1, 1, 1.0f, 0.5f}));

//==============================================================================
class XModFadeThroughTheHandle : public ::testing::TestWithParam<float>
{
};

TEST_P(XModFadeThroughTheHandle, OneBeatFadeAt120BpmLastsExactlyOneBeatOfSamples)
{
    const float sampleRate = GetParam();
    const juce::String id = "VCFResonance";
    XModRig rig(sampleRate);
    rig.set(id, 0.0f);
    holdSquareModulation(rig, id, 1.0f);
    rig.set(id + LfoFadeIn, 1.0f);
    ASSERT_NEAR(rig.valueOf(id + LfoFadeIn), 1.0f, 1e-6f); // the fade curve's nearest value to one beat
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, id);
    rig.run(64);

    rig.owner.noteOnAllModulators(60, 1.0f);
    const int beat = static_cast<int>(sampleRate * 0.5f);
    int elapsed = 0;
    int reached = -1;
    double levelHalfway = 0.0;
    int halfway = 0;
    while (elapsed < 2 * beat && reached < 0)
    {
        const int step = elapsed < beat - 64 ? 32 : 1;
        rig.pass(step);
        elapsed += step;
        if (halfway == 0 && elapsed >= beat / 2)
        {
            halfway = elapsed;
            levelHalfway = rig.lastValue;
        }
        if (rig.lastValue >= 1.0f - 1e-5f)
            reached = elapsed;
    }
    EXPECT_EQ(reached, beat) << sampleRate;
    // From -60 dB, linearly in decibels.
    EXPECT_NEAR(20.0 * std::log10(levelHalfway), -60.0 + 60.0 * halfway / beat, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, XModFadeThroughTheHandle, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

//==============================================================================
struct EnvelopeCase
{
    int noteOffAt; // samples after the note-on; -1: no note-off
};

void PrintTo(const EnvelopeCase& c, std::ostream* os)
{
    *os << "note-off at " << c.noteOffAt;
}

class XModEnvelopeThroughTheHandle : public ::testing::TestWithParam<EnvelopeCase>
{
};

/** The envelope's shape at 48 kHz and 120 bpm for attack 1/4, decay 1/4, slope 1 beat from 0.5,
    release 1/8 beat: rise to 1 in 6000 samples, fall to 0.5 in 6000 more, slope to 0 in 24000; a
    note-off starts a 3000-sample fall to 0 from wherever the level stands. */
double expectedEnvelope(int t, int noteOffAt)
{
    const auto held = [](int s)
    {
        if (s <= 6000)
            return s / 6000.0;
        if (s <= 12000)
            return 1.0 - 0.5 * (s - 6000) / 6000.0;
        if (s <= 36000)
            return 0.5 * (1.0 - (s - 12000) / 24000.0);
        return 0.0;
    };
    if (noteOffAt < 0 || t <= noteOffAt)
        return held(t);
    return std::max(0.0, held(noteOffAt) * (1.0 - (t - noteOffAt) / 3000.0));
}

TEST_P(XModEnvelopeThroughTheHandle, StagesAndReleaseFollowTheSettings)
{
    const int noteOffAt = GetParam().noteOffAt;
    const juce::String id = "VCFResonance";
    XModRig rig;
    rig.set(id, 0.0f);
    rig.set(id + EnvAmp, 1.0f);
    rig.set(id + EnvAttack, 0.25f);
    rig.set(id + EnvDecay, 0.25f);
    rig.set(id + EnvSusLvl, 0.5f);
    rig.set(id + EnvSusTime, 1.0f);
    rig.set(id + EnvRelease, 0.125f);
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, id);
    rig.run(64);

    rig.owner.noteOnAllModulators(60, 1.0f);
    const int subBlock = 100;
    for (int t = subBlock; t <= 40000; t += subBlock)
    {
        rig.pass(subBlock);
        ASSERT_NEAR(rig.lastValue, expectedEnvelope(t, noteOffAt), 5e-4) << "at sample " << t;
        if (t == noteOffAt)
            rig.owner.noteOffAllModulators();
    }

    // Come to rest, the envelope leaves the handle alone: no more queue entries, no more deliveries.
    const int deliveries = rig.deliveries;
    rig.run(3200);
    EXPECT_TRUE(rig.queuesEmpty());
    EXPECT_EQ(rig.deliveries, deliveries);
    EXPECT_EQ(rig.lastValue, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(NoteOff, XModEnvelopeThroughTheHandle,
                         ::testing::Values(EnvelopeCase{-1}, EnvelopeCase{3000}, EnvelopeCase{9000},
                                           EnvelopeCase{20000}));

//==============================================================================
/** Period in samples of the modulation around centre, from its rising crossings, read every 32 samples. */
double measuredPeriod(XModRig& rig, float centre, int totalSamples)
{
    std::vector<double> crossings;
    float previous = rig.lastValue - centre;
    for (int t = 32; t <= totalSamples; t += 32)
    {
        rig.pass(32);
        const float now = rig.lastValue - centre;
        if (previous < 0.0f && now >= 0.0f)
            crossings.push_back(t - 32 + 32.0 * (-previous / (now - previous)));
        previous = now;
    }
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

TEST(XModParameter, TempoChangeConvertsTheBeatTimesAgain)
{
    XModRig rig;
    const juce::String lfoId = "VCFResonance";
    const juce::String envId = "VCAGain";
    rig.set(lfoId, 0.5f);
    rig.set(lfoId + LfoRate, 1.0f);
    rig.set(lfoId + LfoDepth, 0.25f);
    rig.set(envId + EnvAmp, 1.0f);
    rig.set(envId + EnvAttack, 1.0f);
    XModParameter lfoHandle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    XModParameter envHandle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    float envValue = 0.0f;
    rig.bind(lfoHandle, lfoId);
    rig.owner.initialiseXModParameter(
        envHandle, [&](float v) { envValue = v; }, envId, 1);
    rig.run(64);

    for (const double bpm : {120.0, 90.0, 60.0})
    {
        rig.host.timeUnit.setBpm(bpm);
        const double beat = 60.0 / bpm * 48000.0;
        rig.owner.noteOnAllModulators(60, 1.0f);
        rig.run(8000);
        EXPECT_NEAR(envValue, 8000.0 / beat, 1e-4) << bpm; // the attack lasts one beat
        EXPECT_NEAR(measuredPeriod(rig, 0.5f, static_cast<int>(beat * 4.5)), beat, beat * 1e-3) << bpm;
    }
}

TEST(XModParameter, TimeScaleAdvancesTheModulatorsByTheScaledSubBlock)
{
    for (const int timeScale : {1, 2})
    {
        XModRig rig;
        const juce::String id = "VCFResonance";
        rig.set(id + EnvAmp, 1.0f);
        rig.set(id + EnvAttack, 1.0f); // 24000 samples at 48 kHz and 120 bpm
        XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
        rig.bind(handle, id, timeScale);
        rig.run(64);
        rig.owner.noteOnAllModulators(60, 1.0f);
        rig.run(3200);
        EXPECT_NEAR(rig.lastValue, 3200.0 * timeScale / 24000.0, 1e-5) << timeScale;
    }
}
} // namespace

// Re-notifying every modulator setting with the value it holds (as a patch load does) queues only the rate,
// whose setter restarts the chaotic shape's idle count; the others' setters would receive what they have.
TEST(XModParameter, RepeatedSettingValuesQueueOnlyTheRate)
{
    test::XModRig rig;
    XModParameter handle(rig.host.timeUnit, 1, 1, XModParameterType::Additive);
    rig.bind(handle, ParamIDs::VCFResonance);
    for (int i = 0; i < 8; ++i)
        rig.owner.processQueuedParameters(32);
    ASSERT_EQ(rig.owner.getFirstQueue().getNumReady() + rig.owner.getSecondQueue().getNumReady(), 0);

    const auto notifyEverySetting = [&handle]
    {
        for (auto* setting : handle.getModulatorParameters())
        {
            auto* host = setting->getHostParameter();
            host->setValueNotifyingHost(host->getValue());
        }
    };
    // The first round may still carry a value the binding snapped to the range's step.
    notifyEverySetting();
    for (int i = 0; i < 8; ++i)
        rig.owner.processQueuedParameters(32);

    notifyEverySetting();
    EXPECT_EQ(rig.owner.getFirstQueue().getNumReady(), 1);
    EXPECT_EQ(rig.owner.getSecondQueue().getNumReady(), 0);
}
