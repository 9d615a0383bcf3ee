#include "ProcessorRig.h"
#include "parameters/ParameterIDs.h"
#include "engine/SynthVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

/*
    Silence costs nothing: a voice with nothing to do only runs its LFO on, and the delay and the reverb
    sleep once their input and their tails have been silent long enough. None of it may be heard. An
    instance that skips and one that never does play the same notes; their outputs agree within float
    rounding through the release, the echoes and the reverb's tail, and through a note played after the
    silence, which must start as it would have.
*/
namespace
{
constexpr double skipRate = 48000.0;
constexpr int skipBlock = 256;
constexpr float skipTolerance = 1.0e-5f;
// Long enough for the short sounds' tails to end and both effects to fall asleep.
constexpr double skipSecondNoteAt = 2.8;

struct SkipCase
{
    const char* name;
    bool longRender; // left out under the sanitizers
    std::vector<std::pair<juce::String, float>> settings;
};

std::vector<SkipCase> skipCases()
{
    using namespace ParamIDs;
    return {
        // Short release, one echo and a small room: everything has ended long before the second note.
        {"short-tails",
         false,
         {{ADSRRelease, 0.05f},
          {ARRelease, 0.05f},
          {DelayState, 1.0f},
          {DelayFeedback, 0.0f},
          {DelayTimeL, 0.3f},
          {DelayTimeR, 0.25f},
          {ReverbState, 1.0f},
          {ReverbDecay, 0.0f},
          {ReverbSize, 0.0f},
          {ReverbPredelay, 0.0f},
          {DistState, 1.0f},
          {LFOFreq, 0.7f}}},
        // The default sound's release, echoes and reverb run on into the second note.
        {"default", true, {}},
    };
}

class SkipPlayer
{
public:
    SkipPlayer(const SkipCase& c, bool skipping)
    {
        processor.setRateAndBufferSizeDetails(skipRate, skipBlock);
        processor.prepareToPlay(skipRate, skipBlock);
        for (const auto& [id, value] : c.settings)
            test::setNormalised(processor, id, value);
        for (auto* voice : processor.getSynthesiser().getVoiceList())
            voice->voice.allowDormancy(skipping);
        processor.getDelayStage().allowSleeping(skipping);
        processor.getReverbStage().allowSleeping(skipping);
    }

    void render(double seconds, juce::MidiBuffer midi = {})
    {
        const auto blocks = static_cast<int>(std::lround(seconds * skipRate / skipBlock));
        juce::AudioBuffer<float> buffer(2, skipBlock);
        for (int b = 0; b < blocks; ++b)
        {
            processor.processBlock(buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                out[static_cast<std::size_t>(ch)].insert(out[static_cast<std::size_t>(ch)].end(),
                                                         buffer.getReadPointer(ch),
                                                         buffer.getReadPointer(ch) + skipBlock);
        }
    }

    bool everythingSleeps()
    {
        for (auto* voice : processor.getSynthesiser().getVoiceList())
            if (!voice->voice.isDormant())
                return false;
        return processor.getDelayStage().isSleeping() && processor.getReverbStage().isSleeping();
    }

    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    std::array<std::vector<float>, 2> out;
};

juce::MidiBuffer skipChord(std::initializer_list<int> keys, bool on)
{
    juce::MidiBuffer midi;
    for (const int key : keys)
        midi.addEvent(on ? juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100))
                         : juce::MidiMessage::noteOff(1, key),
                      0);
    return midi;
}

// Both instances through the same script; the skipping one is asked, just before the second note, whether
// everything has gone to sleep.
void playSkipScript(SkipPlayer& player, bool& sleptBeforeSecondNote)
{
    player.render(0.15, skipChord({48, 55, 60}, true));
    player.render(skipSecondNoteAt - 0.15, skipChord({48, 55, 60}, false));
    sleptBeforeSecondNote = player.everythingSleeps();
    player.render(0.15, skipChord({62}, true));
    player.render(0.3, skipChord({62}, false));
}

class SilenceSkipping : public ::testing::TestWithParam<SkipCase>
{
};

TEST_P(SilenceSkipping, IsNeverHeard)
{
    const auto& c = GetParam();
    if (c.longRender && test::sanitizedBuild)
        GTEST_SKIP() << "a long render";

    SkipPlayer skipping(c, true), awake(c, false);
    bool slept = false, awakeSlept = false;
    playSkipScript(skipping, slept);
    playSkipScript(awake, awakeSlept);

    EXPECT_FALSE(awakeSlept);
    if (!c.longRender)
    {
        EXPECT_TRUE(slept) << "the voices, the delay and the reverb should all be asleep by then";
    }

    const auto secondNote = static_cast<std::size_t>(std::lround(skipSecondNoteAt * skipRate));
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const auto& a = skipping.out[ch];
        const auto& b = awake.out[ch];
        ASSERT_EQ(a.size(), b.size());
        float worst = 0.0f;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (const float d = std::abs(a[i] - b[i]); !(d <= worst))
            {
                worst = std::isfinite(d) ? d : 1.0e30f;
                worstAt = i;
            }
        EXPECT_LE(worst, skipTolerance)
            << "channel " << ch << " at " << static_cast<double>(worstAt) / skipRate << " s";

        // The note after the silence sounds.
        float peak = 0.0f;
        for (std::size_t i = secondNote; i < a.size(); ++i)
            peak = std::max(peak, std::abs(a[i]));
        EXPECT_GT(peak, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, SilenceSkipping, ::testing::ValuesIn(skipCases()),
                         [](const ::testing::TestParamInfo<SkipCase>& sound)
                         {
                             auto name = std::string(sound.param.name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
} // namespace

// A reverb that has taken nothing but silence since it was cleared has no tail to wait for: it sleeps from
// the first block. Once a note has gone in, it stays awake for its tail.
TEST(SilenceSkippingReverb, EmptyReverbSleepsAtOnceAndATailKeepsItAwake)
{
    using namespace ParamIDs;
    const SkipCase longRoom{"long-room",
                            false,
                            {{ADSRRelease, 0.05f},
                             {ARRelease, 0.05f},
                             {ReverbState, 1.0f},
                             {ReverbDecay, 1.0f},
                             {ReverbSize, 1.0f},
                             {DelayState, 0.0f}}};
    SkipPlayer player(longRoom, true);
    auto& reverb = player.processor.getReverbStage();
    player.render(0.03);
    EXPECT_TRUE(reverb.isSleeping());

    player.render(0.1, skipChord({60}, true));
    EXPECT_FALSE(reverb.isSleeping());
    player.render(0.3, skipChord({60}, false));
    EXPECT_FALSE(reverb.isSleeping()) << "the tail of a long room lasts longer than that";

    // The voices have ended by now; what is left is the reverb's own tail.
    reverb.resetReverb();
    player.render(0.03);
    EXPECT_TRUE(reverb.isSleeping()) << "a cleared reverb has no tail";
}

// An effect with nothing to do in a block (asleep, idle or off, nothing queued, nothing gliding) passes the
// whole block in one step instead of sub-block by sub-block. It must land exactly where the sub-blocks
// would: two instances, one passing and one not, play the same notes and the same changes made during
// the silence (a predelay and a delay time that glide, a crossover, effects switched off and on, a new
// modulation rate), in blocks of changing lengths, and their outputs agree bit for bit.
namespace
{
struct QuietPassPlayer
{
    explicit QuietPassPlayer(bool passing)
    {
        processor.setRateAndBufferSizeDetails(skipRate, 1024);
        processor.prepareToPlay(skipRate, 1024);
        // The short sounds: the delay and the reverb fall asleep soon after the notes.
        const auto cases = skipCases();
        for (const auto& [id, value] : cases.front().settings)
            test::setNormalised(processor, id, value);
        processor.allowQuietPass(passing);
    }

    void render(double seconds, juce::MidiBuffer midi = {})
    {
        const auto total = static_cast<int>(std::lround(seconds * skipRate));
        for (int done = 0; done < total;)
        {
            // Lengths that leave a short last sub-block, as well as whole ones.
            const int length =
                std::min(total - done, quietPassLengths[nextLength++ % quietPassLengths.size()]);
            juce::AudioBuffer<float> buffer(2, length);
            processor.processBlock(buffer, midi);
            midi.clear();
            fullyPassed += processor.getEffectsPassed() == 3 ? 1 : 0;
            for (int ch = 0; ch < 2; ++ch)
                out[static_cast<std::size_t>(ch)].insert(out[static_cast<std::size_t>(ch)].end(),
                                                         buffer.getReadPointer(ch),
                                                         buffer.getReadPointer(ch) + length);
            done += length;
        }
    }

    static constexpr std::array<int, 4> quietPassLengths{256, 200, 77, 512};
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    std::array<std::vector<float>, 2> out;
    std::size_t nextLength = 0;
    int fullyPassed = 0;
};

void playQuietPassScript(QuietPassPlayer& player)
{
    using namespace ParamIDs;
    auto& p = player.processor;
    player.render(0.1, skipChord({48, 55}, true));
    player.render(1.5, skipChord({48, 55}, false));
    test::setNormalised(p, ReverbPredelay, 0.3f);
    test::setNormalised(p, DelayTimeL, 0.2f);
    player.render(0.4);
    test::setNormalised(p, DelayPPMode, 1.0f);
    test::setNormalised(p, ReverbModFreq, 0.8f);
    player.render(0.3);
    test::setNormalised(p, ReverbState, 0.0f);
    test::setNormalised(p, DistState, 0.0f);
    player.render(0.3);
    test::setNormalised(p, ReverbState, 1.0f);
    test::setNormalised(p, DistState, 1.0f);
    player.render(0.3);
    player.render(0.1, skipChord({60}, true));
    player.render(0.3, skipChord({60}, false));
}
} // namespace

TEST(SilenceQuietPass, PassingAQuietBlockInOneStepLandsWhereTheSubBlocksWould)
{
    QuietPassPlayer passing(true), stepping(false);
    playQuietPassScript(passing);
    playQuietPassScript(stepping);

    EXPECT_EQ(stepping.fullyPassed, 0);
    EXPECT_GT(passing.fullyPassed, 100) << "the effects should pass most of the silent blocks";
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const auto& a = passing.out[ch];
        const auto& b = stepping.out[ch];
        ASSERT_EQ(a.size(), b.size());
        std::size_t firstDifference = a.size();
        for (std::size_t i = 0; i < a.size() && firstDifference == a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
                firstDifference = i;
        EXPECT_EQ(firstDifference, a.size()) << "channel " << ch << " differs from "
                                             << static_cast<double>(firstDifference) / skipRate << " s";
        EXPECT_GT(*std::max_element(a.begin(), a.end()), 0.01f) << "the notes sound";
    }
    EXPECT_EQ(passing.processor.getDelayStage().getLine(0).getSegmentPosition(),
              stepping.processor.getDelayStage().getLine(0).getSegmentPosition());
}
