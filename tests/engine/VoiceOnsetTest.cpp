#include "engine/NoteOnset.h"
#include "engine/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

// A voice at rest let nothing through, whatever its filter and high-pass still hold of the last sound: a note
// on it opens the amplifier from closed, along the amplifier's ramp, as on a voice never played. Per case,
// how the voice came to rest before "VCAGain" 0.5 and the note; the note's first millisecond against what the
// ramp allows (engine/NoteOnset.h), with the full sound of the same note on a fresh voice.
namespace
{
using test::VoiceRig;

constexpr int onsetBlock = 64;
constexpr float onsetGain = 0.5f;

struct OnsetCase
{
    std::string name;
    std::function<void(VoiceRig&)> bringToRest;
};

class VoiceRestingOnset : public ::testing::TestWithParam<OnsetCase>
{
};

onset::FullSound fullSoundOfAFreshVoice()
{
    VoiceRig fresh(onsetBlock);
    fresh.plainTone();
    fresh.set(ParamIDs::VCAGain, onsetGain);
    fresh.render(256);
    const auto start = fresh.length();
    fresh.noteOn(57);
    fresh.renderSeconds(0.2);
    return onset::fullSoundOf(fresh.left, fresh.right, start, fresh.length());
}

TEST_P(VoiceRestingOnset, TheNoteRisesAlongTheAmplifiersRamp)
{
    const auto full = fullSoundOfAFreshVoice();

    VoiceRig rig(onsetBlock);
    rig.plainTone();
    rig.render(256);
    GetParam().bringToRest(rig);
    ASSERT_FALSE(rig.voice(0).active);

    rig.set(ParamIDs::VCAGain, onsetGain);
    rig.render(onsetBlock);
    const auto start = rig.length();
    rig.noteOn(57);
    rig.renderSeconds(0.01);

    // The amplifier opens from 0: the first sample carries at most one sample's growth of the level.
    for (const auto* channel : {&rig.left, &rig.right})
        EXPECT_LE(std::abs((*channel)[start]), onset::stepBoundAt(0, full, VoiceRig::sampleRate));
    EXPECT_LE(onset::worstStepOverBound(rig.left, rig.right, start, full, VoiceRig::sampleRate), 1.0);
}

const OnsetCase onsetCases[] = {
    // The drone sounds on after its release until its gain is turned down; the voice then lets go.
    {"DroneTurnedDown",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::VCAGain, onsetGain);
         r.noteOn(57);
         r.renderSeconds(0.2);
         r.noteOff(57);
         r.renderSeconds(0.3);
         r.set(ParamIDs::VCAGain, 0.0f);
         r.renderSeconds(0.5);
     }},
    // An ordinary note, released and left to rest; the gain is raised while the voice rests.
    {"OrdinaryRelease",
     [](VoiceRig& r)
     {
         r.set(ParamIDs::ARRelease, 0.05f);
         r.noteOn(57);
         r.renderSeconds(0.2);
         r.noteOff(57);
         r.renderSeconds(0.5);
     }},
};

INSTANTIATE_TEST_SUITE_P(Voice, VoiceRestingOnset, ::testing::ValuesIn(onsetCases),
                         [](const ::testing::TestParamInfo<OnsetCase>& p) { return p.param.name; });
} // namespace
