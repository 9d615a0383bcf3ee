#include "engine/SignalAnalysis.h"
#include "engine/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// When a voice stops: it stays active while a key is held, its amplifier is open, a glide runs or a
// modulator moves its amplifier, and resets itself (freeing its framework voice) once none of that holds.
namespace
{
using test::VoiceRig;

struct IdleCase
{
    std::string name;
    std::function<void(VoiceRig&)> setUp;
    std::function<void(VoiceRig&)> afterRelease; // optional
    double activeAt;                             // seconds after the release
    std::optional<double> idleBy;                // seconds after the release; none: never
};

class VoiceIdle : public ::testing::TestWithParam<IdleCase>
{
};

TEST_P(VoiceIdle, VoiceStopsOnlyWhenNothingKeepsItSounding)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.plainTone();
    c.setUp(rig);
    rig.render(256);
    rig.noteOn(57);
    rig.renderSeconds(0.2);
    ASSERT_TRUE(rig.voice(0).active);
    rig.noteOff(57);
    rig.render(256);
    if (c.afterRelease)
        c.afterRelease(rig);

    rig.renderSeconds(c.activeAt);
    EXPECT_TRUE(rig.voice(0).active);
    EXPECT_NE(rig.rig.voice(0).getCurrentlyPlayingNote(), -1);

    rig.renderSeconds((c.idleBy ? *c.idleBy : 3.0) - c.activeAt);
    EXPECT_EQ(rig.voice(0).active, !c.idleBy);
    // The framework voice is free once the voice has reset.
    EXPECT_EQ(rig.rig.voice(0).getCurrentlyPlayingNote() == -1, c.idleBy.has_value());
}

// After the release: the drone sounds on, then its "VCAGain" is turned down.
std::function<void(VoiceRig&)> droneTurnedDownTo(float gain)
{
    return [gain](VoiceRig& r)
    {
        r.renderSeconds(0.3);
        EXPECT_TRUE(r.voice(0).active);
        r.set(ParamIDs::VCAGain, gain);
    };
}

const IdleCase idleCases[] = {
    {"ReleaseEnds", [](VoiceRig& r) { r.set(ParamIDs::ARRelease, 0.2f); }, {}, 0.1, 0.3},
    {"AdsrDrivesTheAmplifier",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::VCAModSource, 1.0f);
         r.set(ParamIDs::ADSRRelease, 0.5f);
     },
     {},
     0.3,
     0.6},
    {"DroneWithoutEnvelope", [](VoiceRig& r) { r.set(ParamIDs::VCAGain, 0.5f); }, {}, 1.0, std::nullopt},
    // A drone whose amplifier is closed lets its voice go; so does one turned down below what the amplifier
    // lets through (-60 dB), whose sub-blocks are then skipped: a skipped sub-block counts as closed,
    // whatever level the last rendered one ended at.
    {"DroneClosed", [](VoiceRig& r) { r.set(ParamIDs::VCAGain, 0.5f); }, droneTurnedDownTo(0.0f), 0.0, 0.1},
    {"DroneTurnedDownBelowHearing", [](VoiceRig& r) { r.set(ParamIDs::VCAGain, 0.5f); },
     droneTurnedDownTo(0.001f), 0.0, 0.1},
    {"GlideRunning",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::Portamento, 2.0f);
         r.set(ParamIDs::PortamentoState, 1.0f);
     },
     [](VoiceRig& r)
     {
         // A new key and its release: the voice glides on towards it after the release.
         r.noteOn(93);
         r.render(256);
         r.noteOff(93);
         r.render(256);
     },
     1.0, 2.2},
    {"LfoOnTheAmplifier",
     [](VoiceRig& r) { r.set(ParamIDs::VCAGain + XModSuffixes::LfoDepth, 0.5f); },
     {},
     1.0,
     std::nullopt},
    {"EnvelopeOnTheAmplifier",
     [](VoiceRig& r)
     {
         const auto id = ParamIDs::VCAGain;
         r.set(id + XModSuffixes::EnvAttack, 0.0f);
         r.set(id + XModSuffixes::EnvDecay, 0.0f);
         r.set(id + XModSuffixes::EnvSusLvl, 1.0f);
         r.setNormalised(id + XModSuffixes::EnvSusTime, 1.0f);
         r.set(id + XModSuffixes::EnvRelease, 1.0f); // half a second at 120 beats per minute
         r.set(id + XModSuffixes::EnvAmp, 1.0f);
     },
     {},
     0.3,
     0.7},
};

INSTANTIATE_TEST_SUITE_P(Voice, VoiceIdle, ::testing::ValuesIn(idleCases),
                         [](const ::testing::TestParamInfo<IdleCase>& p) { return p.param.name; });

// Sixteen notes released at different samples, so their envelopes end at every position within a
// sub-block: every voice falls idle, none stays stuck.
TEST(VoiceIdleChord, EveryReleasedVoiceFallsIdle)
{
    VoiceRig rig(512);
    rig.set(ParamIDs::KeyboardMode, 3.0f);
    rig.set(ParamIDs::Polyphony, 16.0f);
    rig.plainTone();
    rig.set(ParamIDs::VCO1Amp, 0.1f);
    rig.render(512);
    for (int round = 0; round < 4; ++round)
    {
        for (int key = 48; key < 64; ++key)
            rig.noteOn(key);
        rig.render(512 * (1 + round));
        ASSERT_EQ(rig.activeVoices(), 16);
        for (int key = 48; key < 64; ++key)
            rig.send(juce::MidiMessage::noteOff(1, key), (key - 48) * 29 + round * 7);
        rig.renderSeconds(0.05);
        EXPECT_EQ(rig.activeVoices(), 0) << "round " << round;
    }
}

// A note on a voice that played and fell idle starts as on a voice never played: every modulated value starts
// from what its modulators give at the note's start, not from where the last note's left it (a source level
// heads there along its ramp). Per case, what the modulated value drives (the filter's cutoff, a source
// level) over the first sub-blocks of the note, on a rested voice and on a fresh instance.
struct RestCase
{
    std::string name;
    std::function<void(VoiceRig&)> setUp;
    bool observeLevel = false; // VCO1's level instead of the cutoff
};

class VoiceRestingStart : public ::testing::TestWithParam<RestCase>
{
};

std::vector<float> overTheFirstSubBlocks(VoiceRig& rig, bool level)
{
    std::vector<float> values;
    rig.noteOn(57);
    for (int block = 0; block < 16; ++block)
    {
        rig.render(32);
        auto& mixer = rig.voice(0).mixer.getMixerStage();
        values.push_back(level ? mixer.getLevel(MixerStage::vco1Slot) : mixer.getFilter().getCutoff());
    }
    return values;
}

TEST_P(VoiceRestingStart, ANoteOnARestedVoiceStartsAsOnAFreshOne)
{
    auto prepared = [](const RestCase& c)
    {
        auto rig = std::make_unique<VoiceRig>(256);
        rig->plainTone();
        rig->set(ParamIDs::VCFFreq, 200.0f);
        c.setUp(*rig);
        rig->render(256);
        return rig;
    };

    auto fresh = prepared(GetParam());
    const auto expected = overTheFirstSubBlocks(*fresh, GetParam().observeLevel);

    auto rested = prepared(GetParam());
    rested->noteOn(57);
    rested->renderSeconds(0.3);
    rested->noteOff(57);
    rested->renderSeconds(0.1);
    ASSERT_FALSE(rested->voice(0).active);
    const auto played = overTheFirstSubBlocks(*rested, GetParam().observeLevel);

    // A level starts where its ramp stood and moves at one full scale per 5 ms: once the ramps had time to
    // get there, both voices follow what the modulators give. The cutoff starts there at once.
    const size_t rampedBy = GetParam().observeLevel ? 8 : 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (i >= rampedBy)
        {
            EXPECT_NEAR(played[i], expected[i], 1.0e-3f * expected[i])
                << "after " << 32 * (i + 1) << " samples";
            continue;
        }
        const float fullScalePerSubBlock = 32.0f / (0.005f * static_cast<float>(VoiceRig::sampleRate));
        for (const auto* values : {&played, &expected})
        {
            if (i > 0)
            {
                EXPECT_LE(std::abs((*values)[i] - (*values)[i - 1]), fullScalePerSubBlock * 1.0001f)
                    << "after " << 32 * (i + 1) << " samples";
            }
        }
    }
}

// An X-mod envelope that rises over the attack to a level it holds, and falls over a release of 32 s:
// released with the key, it stands still near the top while the voice rests.
void holdingEnvelope(VoiceRig& r, const juce::String& id, float attackBeats, float amount)
{
    r.set(id + XModSuffixes::EnvAttack, attackBeats);
    r.set(id + XModSuffixes::EnvSusLvl, 1.0f);
    r.setNormalised(id + XModSuffixes::EnvSusTime, 1.0f);
    r.set(id + XModSuffixes::EnvRelease, 64.0f);
    r.set(id + XModSuffixes::EnvAmp, amount);
}

// An X-mod LFO that every note restarts at the given part of its cycle.
void resynchronisedLfo(VoiceRig& r, const juce::String& id, float rateBeats, float depth, float resync)
{
    r.set(id + XModSuffixes::LfoRate, rateBeats);
    r.set(id + XModSuffixes::LfoDepth, depth);
    r.set(id + XModSuffixes::LfoResync, resync);
}

const RestCase restCases[] = {
    {"EnvelopeReleasingFromTheTop", [](VoiceRig& r) { holdingEnvelope(r, ParamIDs::VCFFreq, 0.5f, 1.0f); }},
    {"EnvelopeDownwards",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::VCFFreq, 8000.0f);
         holdingEnvelope(r, ParamIDs::VCFFreq, 0.0f, -0.5f);
     }},
    // An LFO that starts each note at the top of its cycle, and stood still elsewhere when the voice fell
    // idle.
    {"LfoResynchronised", [](VoiceRig& r) { resynchronisedLfo(r, ParamIDs::VCFFreq, 3.0f, 0.3f, 0.25f); }},
    {"LfoFadingIn",
     [](VoiceRig& r)
     {
         resynchronisedLfo(r, ParamIDs::VCFFreq, 0.25f, 0.5f, 0.2f);
         r.set(ParamIDs::VCFFreq + XModSuffixes::LfoFadeIn, 1.0f);
     }},
    // The mixer's levels move 5 ms per full scale towards the note's level.
    {"LevelEnvelope",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::VCO1Amp, 0.3f);
         holdingEnvelope(r, ParamIDs::VCO1Amp, 0.5f, 0.5f);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Voice, VoiceRestingStart, ::testing::ValuesIn(restCases),
                         [](const ::testing::TestParamInfo<RestCase>& p) { return p.param.name; });

// "ADSR Auto Repeat" with the ADSR on the amplifier: the last allocated voice plays without a key, and
// stops when the repeat is switched off.
TEST(VoiceFreeRunning, LastAllocatedVoiceSoundsWithoutAKey)
{
    VoiceRig rig;
    rig.plainTone();
    rig.set(ParamIDs::LFOFreq, 4.0f);
    rig.set(ParamIDs::VCAModSource, 1.0f);
    rig.set(ParamIDs::ADSREnvTriggerSource, 1.0f);
    rig.set(ParamIDs::ADSRAutoRepeat, 1.0f);
    rig.renderSeconds(1.0);

    EXPECT_TRUE(rig.voice(0).active);
    EXPECT_EQ(rig.activeVoices(), 1);
    EXPECT_GT(measure::rms(rig.left, 24000, 48000), 0.01);

    rig.set(ParamIDs::ADSRAutoRepeat, 0.0f);
    rig.renderSeconds(0.5);
    EXPECT_EQ(rig.activeVoices(), 0);
}
} // namespace
