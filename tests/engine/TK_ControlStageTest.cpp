/*
 * Runs the voice's control stage in a rig and checks how long its envelopes and LFO cycles last,
 * how its switches take effect and which parameters it binds. A timing test sets parameters,
 * renders 256 samples so that they settle, and only then lets the gate open. The rig appends each
 * render to its recorded buses, so a bus's size just before a key event is the index of the first
 * sample after it. Searches from that index give durations in samples.
 */
#include "VoiceStagesRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
using test::VoiceStagesRig;
using namespace ParamIDs;

enum class Bus
{
    adsr,
    ar
};

enum class Stretch
{
    attack,        // from the gate-on, 0 up to 1
    decayToZero,   // sustain 0: from 0.99 down to 0 after the gate-on
    releaseToZero, // from 0.99 down to 0 after the gate-off
};

struct EnvelopeCase
{
    const char* id;
    float seconds;
    Bus bus;
    Stretch stretch;
    float sampleRate;
};

std::ostream& operator<<(std::ostream& os, const EnvelopeCase& c)
{
    return os << c.id << " " << c.seconds << " s at " << c.sampleRate;
}

/** First index at or after `from` whose value satisfies the test, or -1. */
template <typename Test> long firstWhere(const std::vector<float>& x, long from, Test test)
{
    // A negative `from`, left by an earlier failed search, becomes a huge unsigned index, so the
    // loop is skipped and -1 is passed on. Chained searches can therefore be checked at the end.
    for (auto i = static_cast<std::size_t>(from); i < x.size(); ++i)
        if (test(x[i]))
            return static_cast<long>(i);
    return -1;
}

class StageEnvelopeTimes : public testing::TestWithParam<EnvelopeCase>
{
};

// Measured on the bus the mixer reads: an attack rises from 0 to 1 in its time; decay and release fall
// exponentially, and take their time to fall from 0.99 to 0 (their goal lies 0.01 beyond).
TEST_P(StageEnvelopeTimes, StretchLastsTheParameterTime)
{
    const auto c = GetParam();
    VoiceStagesRig rig(c.sampleRate);
    rig.set(c.id, c.seconds);
    // Sustain 0 lets the decay run all the way down; sustain 1 holds the top, so that a release
    // starts from full level.
    rig.set(ADSRSustain, c.stretch == Stretch::decayToZero ? 0.0f : 1.0f);
    rig.render(256);

    // Uses the value read back from the rig instead of the one asked for, so rounding inside the
    // parameter doesn't count as a timing error. For 0.1 s at 48000 Hz this is about 4800 samples.
    const double expected = static_cast<double>(rig.valueOf(c.id)) * c.sampleRate;
    // Must stay a reference: the samples searched below are appended by later renders, and a copy
    // taken here would not hold them.
    const auto& bus = c.bus == Bus::adsr ? rig.adsr : rig.ar;
    const long gateOn = static_cast<long>(bus.size());
    rig.noteOn();
    const int length = static_cast<int>(expected * 1.2) + 4096;
    rig.render(length);

    long measured = 0;
    if (c.stretch == Stretch::attack)
    {
        ASSERT_LT(bus[static_cast<std::size_t>(gateOn)], 0.01f);
        measured = firstWhere(bus, gateOn, [](float v) { return v >= 1.0f; }) - gateOn;
    }
    else
    {
        long from = gateOn;
        if (c.stretch == Stretch::releaseToZero)
        {
            from = static_cast<long>(bus.size());
            ASSERT_NEAR(bus.back(), 1.0f, 0.01f) << "sustains at full level before the key goes up";
            rig.noteOff();
            rig.render(length);
        }
        // Finds the top first, because a rising attack also passes through values below 0.99 and
        // would end the search for `start` too soon.
        const long top = firstWhere(bus, from, [](float v) { return v >= 0.999f; });
        ASSERT_GE(top, 0);
        const long start = firstWhere(bus, top, [](float v) { return v <= 0.99f; });
        const long end = firstWhere(bus, start, [](float v) { return v <= 0.0f; });
        ASSERT_GE(start, 0);
        ASSERT_GE(end, 0);
        measured = end - start;
    }
    EXPECT_NEAR(static_cast<double>(measured), expected, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, StageEnvelopeTimes,
    testing::Values(EnvelopeCase{"ADSRAttack", 0.1f, Bus::adsr, Stretch::attack, 48000.0f},
                    EnvelopeCase{"ADSRAttack", 0.5f, Bus::adsr, Stretch::attack, 96000.0f},
                    EnvelopeCase{"ARAttack", 0.25f, Bus::ar, Stretch::attack, 44100.0f},
                    EnvelopeCase{"ADSRDecay", 0.2f, Bus::adsr, Stretch::decayToZero, 48000.0f},
                    EnvelopeCase{"ADSRRelease", 0.3f, Bus::adsr, Stretch::releaseToZero, 44100.0f},
                    EnvelopeCase{"ARRelease", 0.15f, Bus::ar, Stretch::releaseToZero, 96000.0f}));

TEST(TK_ControlStage, AdsrAttackOfATenthOfASecondAt48kHzLasts4801Samples)
{
    VoiceStagesRig rig;
    rig.set(ADSRAttack, 0.1f);
    rig.render(256);
    ASSERT_NEAR(rig.valueOf(ADSRAttack), 0.1f, 1e-6f);
    const long gateOn = static_cast<long>(rig.adsr.size());
    rig.noteOn();
    rig.render(6000);
    const long reached = firstWhere(rig.adsr, gateOn, [](float v) { return v >= 1.0f; });
    // An exact count, where the parameterised test allows 3 samples either way: 0.1 x 48000 is
    // 4800, and the full level is first seen one sample later.
    EXPECT_EQ(reached - gateOn, 4801);
}

struct LfoCase
{
    float rate; // "LFOFreq"
    bool sync;  // "LFOSync"
    double bpm; // host tempo
    float pressureAmount;
    float pressure;
    // Holds for exactly `rate`; the test scales it by the value the parameter really took. With
    // sync on, the rate follows the tempo relative to 120 bpm, so 4 Hz gives 2 cycles at 60 bpm
    // and 6 at 180 bpm.
    double cyclesPerSecond;
};

std::ostream& operator<<(std::ostream& os, const LfoCase& c)
{
    return os << c.rate << " Hz sync " << c.sync << " at " << c.bpm << " bpm, pressure " << c.pressure
              << " x " << c.pressureAmount;
}

class StageLfoPeriods : public testing::TestWithParam<LfoCase>
{
};

// The LFO gates an auto-repeating ADSR, so every cycle shows as one rising edge on the envelope bus.
TEST_P(StageLfoPeriods, EnvelopeRepeatsOncePerLfoCycle)
{
    const auto c = GetParam();
    const float fs = 48000.0f;
    VoiceStagesRig rig(fs);
    rig.set(LFOFreq, c.rate);
    rig.set(LFOSync, c.sync ? 1.0f : 0.0f);
    // No note is played in this test: the LFO alone opens the envelope. Sustain 1 gives a flat
    // top, from which the drop at gate-off is easy to detect.
    rig.set(ADSREnvTriggerSource, 1.0f);
    rig.set(ADSRAutoRepeat, 1.0f);
    rig.set(ADSRSustain, 1.0f);
    rig.host.timeUnit.setBpm(c.bpm);
    rig.render(256);
    if (c.pressureAmount != 0.0f)
    {
        rig.control.setLfoRatePressureAmount(c.pressureAmount);
        rig.control.setLfoRatePressure(c.pressure);
    }
    ASSERT_NEAR(rig.valueOf(LFOFreq), c.rate, 1e-4f * c.rate);

    // At 4 Hz this is 48000 / 4 = 12000 samples. The render then spans 6.5 cycles, which leaves
    // room for the six openings required below.
    const double expected = fs / (c.cyclesPerSecond * rig.valueOf(LFOFreq) / c.rate);
    rig.render(static_cast<int>(expected * 6.5));

    // Gate-on: the envelope leaves 0; gate-off: it starts falling from its sustain.
    std::vector<long> opens, closes;
    for (std::size_t i = 1; i < rig.adsr.size(); ++i)
    {
        if (rig.adsr[i - 1] <= 0.0f && rig.adsr[i] > 0.0f)
            opens.push_back(static_cast<long>(i));
        // A fall can meet this test for several samples in a row, so a cycle may add more than one
        // index. Both lists stay in ascending order, which lower_bound below relies on.
        if (rig.adsr[i - 1] > 0.9f && rig.adsr[i] < rig.adsr[i - 1] - 1e-4f)
            closes.push_back(static_cast<long>(i));
    }
    ASSERT_GE(opens.size(), 6u);
    for (std::size_t e = 2; e < opens.size(); ++e)
    {
        EXPECT_NEAR(static_cast<double>(opens[e] - opens[e - 1]), expected, 1.5) << e;
        // Each cycle opens the envelope for half of it.
        const auto close = std::lower_bound(closes.begin(), closes.end(), opens[e - 1]);
        ASSERT_NE(close, closes.end());
        EXPECT_NEAR(static_cast<double>(*close - opens[e - 1]), expected / 2.0, 1.5) << e;
    }
}

// In the pressure rows, 1 Hz with amount 0.15 at full pressure gives 1 + 20 x 0.15 = 4 cycles; 2
// Hz with amount 0.5 at rest gives 2 + 0.5 / 5 = 2.1.
INSTANTIATE_TEST_SUITE_P(Parameters, StageLfoPeriods,
                         testing::Values(LfoCase{4.0f, false, 120.0, 0.0f, 0.0f, 4.0},
                                         LfoCase{4.0f, true, 120.0, 0.0f, 0.0f, 4.0},
                                         LfoCase{4.0f, true, 60.0, 0.0f, 0.0f, 2.0},
                                         LfoCase{4.0f, false, 60.0, 0.0f, 0.0f, 4.0},
                                         LfoCase{4.0f, true, 180.0, 0.0f, 0.0f, 6.0},
                                         LfoCase{10.0f, false, 120.0, 0.0f, 0.0f, 10.0},
                                         // Aftertouch adds a fifth of the amount at rest, 20 x it at full.
                                         LfoCase{1.0f, false, 120.0, 0.15f, 1.0f, 4.0},
                                         LfoCase{2.0f, false, 120.0, 0.5f, 0.0f, 2.1}));

// XMod times are counted in samples: the handles must follow the rate the voice plays at, not the rate
// they were built with.
TEST(TK_ControlStage, XModEnvelopeOnAnEnvelopeParameterKeepsItsTimeAtEveryRate)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f})
    {
        // Built for 48000 Hz, then played at fs. A beat still counted as 24000 samples would last
        // 0.25 s at 96000 Hz instead of 0.5 s, far outside the tolerance.
        VoiceStagesRig rig(fs, 48000.0f);
        const juce::String id = ADSRSustain;
        rig.set(id, 1.0f);
        rig.set(id + XModSuffixes::EnvAmp, -1.0f);
        rig.set(id + XModSuffixes::EnvAttack, 1.0f); // one beat: 0.5 s at 120 bpm
        rig.render(256);
        const double attackSeconds = rig.valueOf(id + XModSuffixes::EnvAttack) * 60.0 / 120.0;

        const long gateOn = static_cast<long>(rig.adsr.size());
        rig.noteOn();
        // The crossing is due after about 0.25 s, so 0.4 s is enough. The search skips the first
        // 20 ms, where the envelope's own attack may still be below a quarter.
        rig.render(static_cast<int>(0.4 * fs));
        // The sustain level is 2^(4 x -level) of the XMod envelope: a quarter when it is half way up.
        const long quarter =
            firstWhere(rig.adsr, gateOn + static_cast<long>(0.02 * fs), [](float v) { return v < 0.25f; });
        ASSERT_GT(quarter, 0) << fs;
        EXPECT_NEAR(static_cast<double>(quarter - gateOn) / fs, attackSeconds / 2.0, 0.008) << fs;
    }
}

TEST(TK_ControlStage, TriggerSwitchesReachTheStageAndTheFreeRunningCallback)
{
    VoiceStagesRig rig;
    // Changes without a callback installed go through quietly.
    rig.set(ADSRAutoRepeat, 1.0f);
    rig.render(64);
    EXPECT_TRUE(rig.control.getControl().isAutoRepeat());

    std::vector<float> reported;
    rig.control.setFreeRunningCallback([&reported](float v) { reported.push_back(v); });
    rig.set(ADSREnvTriggerSource, 1.0f);
    rig.set(AREnvTriggerSource, 1.0f);
    rig.set(ADSRAutoRepeat, 0.0f);
    rig.set(LFORetrigger, 0.0f);
    rig.set(LFOSync, 1.0f);
    rig.render(64);

    // Five changes give three reports: the two trigger sources and auto-repeat, in the order they
    // were set. Retrigger and sync don't call the callback.
    EXPECT_EQ(reported, (std::vector<float>{1.0f, 1.0f, 0.0f}));
    const auto& c = rig.control.getControl();
    EXPECT_TRUE(c.isAdsrLfoTriggered());
    EXPECT_TRUE(c.isArLfoTriggered());
    EXPECT_FALSE(c.isAutoRepeat());
    EXPECT_FALSE(c.isRetriggered());
    EXPECT_TRUE(c.isSynced());
}

TEST(TK_ControlStage, BindsEveryEnvelopeLfoAndMacroParameter)
{
    VoiceStagesRig rig;
    std::set<juce::String> bound;
    for (auto* handle : rig.control.getRegisteredParameters())
        bound.insert(handle->getParameterID());

    const juce::StringArray modulatable{ADSRAttack, ADSRDecay, ADSRSustain, ADSRRelease,
                                        ARAttack,   ARRelease, LFOFreq};
    std::set<juce::String> expected{ADSREnvTriggerSource,
                                    ADSRAutoRepeat,
                                    AREnvTriggerSource,
                                    LFORetrigger,
                                    LFOSync,
                                    macro1,
                                    macro2,
                                    macro3,
                                    macro4};
    for (const auto& id : modulatable)
    {
        expected.insert(id);
        for (const auto& suffix : XModSuffixes::getAll())
            expected.insert(id + suffix);
    }
    // Comparing sets makes an absent binding and an unexpected one fail alike, whatever the order
    // of registration.
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(rig.control.getXModParameters().size(), static_cast<std::size_t>(modulatable.size()));

    rig.set(macro3, 0.75f);
    rig.render(256);
    EXPECT_FLOAT_EQ(rig.control.getMacro(2).getMacroValue(), rig.valueOf(macro3));
}
} // namespace
