#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "engine/MixerStage.h"
#include "engine/NoteOnset.h"
#include "engine/SynthVoice.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/*
    No note starts with a step: whatever the voice it lands on did before (never played, rested after a
    release, rested after its drone was turned down, cut off by a transport stop or a patch load, still
    sounding when taken), in every keyboard mode and at every "VCAGain", the first millisecond of the note
    rises along the amplifier's ramp or the envelope's attack (engine/NoteOnset.h gives the bound and why).
    Played through the whole processor with factory patches, the effects off so that the voices are heard
    alone.
*/
namespace notestart
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int longestBlock = 512;
constexpr int firstKey = 57;
constexpr int stealingKey = 52;

juce::File factoryPatch(const juce::String& name)
{
    return test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/" + name + ".xml");
}

/** One instance of the instrument, played in 64-sample blocks with the notes at the start of a block; what it
    plays is kept. With a factory patch's name, that patch is loaded as the browser loads it and played in the
    given keyboard mode with the effects off; without, the instance plays the default patch it starts with. */
class Player
{
public:
    explicit Player(const juce::String& patchName = {}, int keyboardMode = -1)
        : patch(patchName)
        , mode(keyboardMode)
    {
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->getUserSettings()->setProperty(Zorvan3AudioProcessor::allowTailOffOnTransportStop, false,
                                                  nullptr);
        head.playing = true;
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(rate, longestBlock);
        processor->prepareToPlay(rate, longestBlock);
        if (patch.isNotEmpty())
            loadPatch();
        render(512);
    }

    ~Player() { processor->setPlayHead(nullptr); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /** The patch, as the browser loads it, then the effects off and the keyboard mode. */
    void loadPatch()
    {
        processor->getZorvanPatchManager().loadPatchFile(factoryPatch(patch).getFullPathName());
        switchEffectsOff();
        set(ParamIDs::KeyboardMode, static_cast<float>(mode));
    }

    void switchEffectsOff()
    {
        for (const auto& id : {ParamIDs::DistState, ParamIDs::DelayState, ParamIDs::ReverbState})
            set(id, 0.0f);
    }

    ZorvanVoice& voice(int index) { return processor->getSynthesiser().getVoiceList()[index]->voice; }

    /** A parameter in its own range, as the editor sets it. */
    void set(const juce::String& id, float value)
    {
        auto* parameter = processor->getParameterTree().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    /** At least n samples, in the host's blocks of `block` samples. */
    void render(int n)
    {
        const AudioThread::Scope audio;
        juce::AudioBuffer<float> buffer(2, block);
        for (int done = 0; done < n; done += block)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            midi.clear();
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + block);
        }
    }
    void renderSeconds(double seconds) { render(static_cast<int>(seconds * rate)); }

    /** The note starts with the next block; returns the index of its first sample. */
    std::size_t noteOn(int key, int velocity = 100)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)), 0);
        return left.size();
    }
    void noteOff(int key) { midi.addEvent(juce::MidiMessage::noteOff(1, key), 0); }

    /** Renders until every voice has let go (a few seconds at most), then a little more. */
    void renderUntilAtRest()
    {
        for (int i = 0; i < static_cast<int>(4.0 * rate / blockSize) && sounding(); ++i)
            render(blockSize);
        EXPECT_FALSE(sounding()) << "no voice came to rest";
        renderSeconds(0.05);
    }

    bool sounding()
    {
        for (auto* voice : processor->getSynthesiser().getVoiceList())
            if (voice->isVoiceActive())
                return true;
        return false;
    }

    /** The note ends and the voice comes to rest with its amplifier closed. */
    void releaseToRest(int key)
    {
        noteOff(key);
        set(ParamIDs::VCAGain, 0.0f);
        renderUntilAtRest();
    }

    const juce::String patch;
    const int mode;
    test::ProcessorFolders folders;
    test::FakePlayHead head;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    juce::MidiBuffer midi;
    std::vector<float> left, right;
    /** The host's block length, at most longestBlock. */
    int block = blockSize;
};

/** The sound of the note that started at `start` once its amplifier opened (5 ms on), up to now. */
onset::FullSound fullSoundAfter(const Player& p, std::size_t start)
{
    return onset::fullSoundOf(p.left, p.right, start + static_cast<std::size_t>(0.005 * rate), p.left.size());
}

struct Start
{
    std::string voice;
    std::size_t at;
    bool fromSilence;
};

/** The voice states the table plays, one after another on one instance, each ending with the voice at rest;
    the first gives the note's full sound. */
std::vector<Start> playEveryStart(Player& p, float gain, onset::FullSound& full)
{
    std::vector<Start> starts;

    // Never played.
    p.set(ParamIDs::VCAGain, gain);
    p.render(blockSize);
    starts.push_back({"fresh", p.noteOn(firstKey), true});
    p.renderSeconds(0.2);
    full = fullSoundAfter(p, starts.back().at);
    p.releaseToRest(firstKey);

    // Rested after an ordinary note and its release, then the gain set while it rests.
    p.noteOn(firstKey);
    p.renderSeconds(0.1);
    p.noteOff(firstKey);
    p.renderUntilAtRest();
    p.set(ParamIDs::VCAGain, gain);
    p.render(blockSize);
    starts.push_back({"rested after a release", p.noteOn(firstKey), true});
    p.renderSeconds(0.05);
    p.releaseToRest(firstKey);

    // A drone, sounding on after its release until its gain is turned down.
    p.set(ParamIDs::VCAGain, 0.5f);
    p.noteOn(firstKey);
    p.renderSeconds(0.1);
    p.noteOff(firstKey);
    p.renderSeconds(0.1);
    p.set(ParamIDs::VCAGain, 0.0f);
    p.renderUntilAtRest();
    p.set(ParamIDs::VCAGain, gain);
    p.render(blockSize);
    starts.push_back({"rested after its drone was turned down", p.noteOn(firstKey), true});
    p.renderSeconds(0.05);
    p.releaseToRest(firstKey);

    // Cut off while it sounds by the host's transport stopping (no tails allowed).
    p.set(ParamIDs::VCAGain, gain);
    p.noteOn(firstKey);
    p.renderSeconds(0.1);
    p.head.playing = false;
    p.render(blockSize);
    p.head.playing = true;
    p.noteOff(firstKey);
    p.renderSeconds(0.05);
    starts.push_back({"cut off by a transport stop", p.noteOn(firstKey), true});
    p.renderSeconds(0.05);
    p.releaseToRest(firstKey);

    // Cut off in its release by a patch load.
    p.set(ParamIDs::VCAGain, gain);
    p.noteOn(firstKey);
    p.renderSeconds(0.1);
    p.noteOff(firstKey);
    p.render(blockSize);
    p.loadPatch();
    p.render(blockSize);
    p.set(ParamIDs::VCAGain, gain);
    p.renderSeconds(0.05);
    starts.push_back({"cut off by a patch load", p.noteOn(firstKey), true});
    p.renderSeconds(0.05);
    p.releaseToRest(firstKey);

    // Taken while it sounds: the only voice in "Poly", the held note's in the others.
    p.set(ParamIDs::Polyphony, 1.0f);
    p.set(ParamIDs::VCAGain, gain);
    p.noteOn(firstKey);
    p.renderSeconds(0.1);
    starts.push_back({"taken while it sounds", p.noteOn(stealingKey), false});
    p.renderSeconds(0.05);
    return starts;
}

struct TableRow
{
    const char* patch;
    int mode;
};

const char* const modeNames[] = {"Mono", "Legato", "Duo", "Poly"};

class NoteStartTable : public ::testing::TestWithParam<TableRow>
{
};

TEST_P(NoteStartTable, EveryNoteRisesAlongTheAmplifiersRamp)
{
    const auto& row = GetParam();
    // Sanitized builds play the middle gain only.
    const std::vector<float> gains =
        test::sanitizedBuild ? std::vector<float>{0.5f} : std::vector<float>{0.0f, 0.5f, 1.0f};
    for (const float gain : gains)
    {
        Player p(row.patch, row.mode);
        onset::FullSound full;
        const auto starts = playEveryStart(p, gain, full);
        ASSERT_GT(full.peak, 0.005) << "the note is heard";
        for (const auto& start : starts)
        {
            // A voice taken while it sounds goes on from its sound: no step beyond the note's own.
            const double worst = start.fromSilence
                                     ? onset::worstStepOverBound(p.left, p.right, start.at, full, rate)
                                     : onset::largestStep(p.left, p.right, start.at, rate) / full.largestStep;
            EXPECT_LE(worst, 1.0) << start.voice << ", \"VCAGain\" " << gain;
        }
    }
}

std::vector<TableRow> tableRows()
{
    // A pad-like default sound in "Poly", a pluck, a ring-modulated lead with noise, envelopes the LFO
    // repeats.
    std::vector<const char*> patches = {"Zorvan 3 Vovidavur", "Harp Pluck", "Ring Lead", "Gated Pulse"};
    if (test::sanitizedBuild)
        patches.resize(1);
    std::vector<TableRow> rows;
    for (const auto* patch : patches)
        for (int mode = 0; mode < 4; ++mode)
            rows.push_back({patch, mode});
    return rows;
}

// The default patch of a new instance, the effects off: a voice whose drone was turned down, or whose gain is
// raised while it rests, opens along the ramp when the next note comes.
TEST(ProcessorNoteStart, ADronesNextNoteRisesAlongTheAmplifiersRamp)
{
    Player p;
    p.switchEffectsOff();
    p.set(ParamIDs::VCAGain, 0.5f);
    const auto drone = p.noteOn(firstKey);
    p.renderSeconds(0.2);
    const auto full = fullSoundAfter(p, drone);
    p.noteOff(firstKey);
    p.renderSeconds(0.3);
    ASSERT_TRUE(p.sounding());
    p.set(ParamIDs::VCAGain, 0.0f);
    p.renderUntilAtRest();
    p.set(ParamIDs::VCAGain, 0.5f);
    p.render(blockSize);

    const auto next = p.noteOn(firstKey);
    p.renderSeconds(0.01);
    EXPECT_LE(std::abs(p.left[next]), onset::stepBoundAt(0, full, rate));
    EXPECT_LE(onset::worstStepOverBound(p.left, p.right, next, full, rate), 1.0);
}

TEST(ProcessorNoteStart, AGainRaisedWhileTheVoiceRestsOpensAlongTheAmplifiersRamp)
{
    Player p;
    p.switchEffectsOff();
    p.noteOn(firstKey);
    p.renderSeconds(0.2);
    p.noteOff(firstKey);
    p.renderUntilAtRest();
    p.set(ParamIDs::VCAGain, 0.5f);
    p.render(blockSize);

    const auto next = p.noteOn(firstKey);
    p.renderSeconds(0.2);
    const auto full = fullSoundAfter(p, next);
    EXPECT_LE(std::abs(p.left[next]), onset::stepBoundAt(0, full, rate));
    EXPECT_LE(onset::worstStepOverBound(p.left, p.right, next, full, rate), 1.0);
}

// A new instance's first note, 512 samples after it was built: the levels its patch set stand where the voice
// was built with them (0) and move to the patch's values at one full scale per 5 ms.
TEST(ProcessorNoteStart, AFreshInstancesFirstNoteMovesItsLevelsAlongTheirRamps)
{
    Player p;
    p.switchEffectsOff();
    const auto start = p.noteOn(firstKey);
    p.render(blockSize);
    const auto& mixer = p.voice(0).mixer.getMixerStage();
    // The patch's envelope depth is 1: a 64-sample block moves it 64 / 240 of the way.
    const float depthAfterOneBlock = static_cast<float>(blockSize) / static_cast<float>(0.005 * rate);
    EXPECT_NEAR(mixer.getVcaModDepth(), depthAfterOneBlock, 1.0e-4f);
    for (const auto slot : {MixerStage::vco1Slot, MixerStage::vco2Slot, MixerStage::subSlot})
        EXPECT_LE(mixer.getLevel(slot), depthAfterOneBlock + 1.0e-4f) << "level " << slot;

    p.renderSeconds(0.2);
    EXPECT_LE(onset::worstStepOverBound(p.left, p.right, start, fullSoundAfter(p, start), rate), 1.0);
}

/*
    A note that lands on a voice still sounding with another velocity: the velocity's gain moves from the old
    note's factor to the new one's along the amplifier's ramp, whatever the host's block, so the change steps
    no further than that ramp and the sound itself do. The voice is still sounding because a key is held
    ("Mono", "Legato", "Duo"), because it is the only voice and is taken ("Poly" with "Polyphony" 1), because
    the newest of two keys is let go and the voice falls back to the other with that key's velocity ("Mono"),
    or because "Hold" keeps it sounding and its key is played again ("Poly"). The default patch, the effects
    off.
*/
enum class Landing
{
    keyHeld,
    stolen,
    fallBack,
    heldByHold
};

struct SoundingRow
{
    int mode;
    Landing landing;
    int block;
};

const char* const landingNames[] = {"KeyHeld", "Stolen", "FallingBack", "HeldByHold"};

std::ostream& operator<<(std::ostream& os, const SoundingRow& row)
{
    return os << modeNames[row.mode] << ", " << landingNames[static_cast<int>(row.landing)] << ", blocks of "
              << row.block;
}

class NoteOnSoundingVoiceTable : public ::testing::TestWithParam<SoundingRow>
{
};

/** The VCA velocity factor of a MIDI velocity, as the synthesiser hands it to the voice (doubled). */
double velocityFactor(int velocity, float amount)
{
    return MixerStage::vcaVelocityFactor(2.0f * (static_cast<float>(velocity) / 127.0f), amount);
}

// A note's amplifier has opened 5 ms after it started; the velocity factor's longest move, 4 full scales from
// velocity 1 to 127 at "VCAVelocity" 1, has ended 20 ms after it began.
const auto opened = static_cast<std::size_t>(0.005 * rate);
const auto moved = static_cast<std::size_t>(0.025 * rate);

struct Change
{
    std::size_t soundBefore; // where the sound at the old velocity stands still
    std::size_t at;          // where the new velocity takes over
};

/** Renders about `seconds` in blocks of 64 samples but the last 10 ms, which come in the host's blocks of
    `block` samples: the change that follows is played in them. In blocks of 1 sample the change comes where
    the sound stands near its peak, where a step of its level would be largest. */
void renderUpToTheChange(Player& p, double seconds, int block)
{
    p.block = blockSize;
    p.renderSeconds(seconds - 0.01);
    p.block = block;
    p.renderSeconds(0.01);
    if (block != 1)
        return;
    // 5 ms hold a period of either key.
    const auto period = static_cast<std::size_t>(0.005 * rate);
    float peak = 0.0f;
    for (auto i = p.left.size() - period; i < p.left.size(); ++i)
        peak = std::max(peak, std::abs(p.left[i]));
    for (std::size_t i = 0; i < period && std::abs(p.left.back()) < 0.8f * peak; ++i)
        p.render(1);
}

/** Plays the row's way to a sounding voice at velocity `from` and lands a note with velocity `to` on it, in
    the host's blocks of `block` samples. */
Change landOnSoundingVoice(Player& p, Landing landing, int from, int to, int block)
{
    // The key played later is the lower: a lower pitch makes no larger steps of its own than the held one.
    constexpr int higherKey = 64;
    switch (landing)
    {
    case Landing::keyHeld:
    case Landing::stolen:
    {
        const auto held = p.noteOn(higherKey, from);
        renderUpToTheChange(p, 0.3, block);
        return {held + opened, p.noteOn(firstKey, to)};
    }
    case Landing::fallBack:
    {
        p.noteOn(firstKey, to);
        p.renderSeconds(0.1);
        // The newer key moves the factor from the older key's velocity to its own first.
        const auto newer = p.noteOn(higherKey, from);
        renderUpToTheChange(p, 0.3, block);
        p.noteOff(higherKey);
        return {newer + moved, p.left.size()};
    }
    case Landing::heldByHold:
    {
        const auto first = p.noteOn(firstKey, from);
        p.renderSeconds(0.1);
        p.noteOff(firstKey);
        renderUpToTheChange(p, 0.2, block);
        return {first + opened, p.noteOn(firstKey, to)};
    }
    }
    return {};
}

TEST_P(NoteOnSoundingVoiceTable, ANewVelocitysGainMovesAlongTheAmplifiersRamp)
{
    const auto& row = GetParam();
    // Sanitized builds play the largest amount only.
    const std::vector<float> amounts =
        test::sanitizedBuild ? std::vector<float>{1.0f} : std::vector<float>{0.0f, 0.5f, 1.0f};
    for (const float amount : amounts)
        for (const auto& [from, to] : {std::pair{1, 127}, std::pair{127, 1}})
        {
            Player p;
            p.switchEffectsOff();
            p.set(ParamIDs::KeyboardMode, static_cast<float>(row.mode));
            if (row.landing == Landing::stolen)
                p.set(ParamIDs::Polyphony, 1.0f);
            if (row.landing == Landing::heldByHold)
                p.set(ParamIDs::Hold, 1.0f);
            p.set(ParamIDs::VCAVelocity, amount);
            const auto change = landOnSoundingVoice(p, row.landing, from, to, row.block);
            // The move in the host's blocks, the sound after it in blocks of 64.
            p.render(static_cast<int>(moved));
            p.block = blockSize;
            p.renderSeconds(0.125);

            const auto before = onset::fullSoundOf(p.left, p.right, change.soundBefore, change.at);
            const auto after = onset::fullSoundOf(p.left, p.right, change.at + moved, p.left.size());
            ASSERT_GT(std::max(before.peak, after.peak), 0.005) << "the notes are heard";
            EXPECT_LE(onset::worstStepOverLevelMove(p.left, p.right, change.at, before,
                                                    velocityFactor(from, amount), after,
                                                    velocityFactor(to, amount), rate),
                      1.0)
                << "velocity " << from << " -> " << to << ", \"VCAVelocity\" " << amount;
        }
}

std::vector<SoundingRow> soundingRows()
{
    // Sanitized builds play blocks of 1 sample only, where a step is starkest.
    const std::vector<int> blocks =
        test::sanitizedBuild ? std::vector<int>{1} : std::vector<int>{1, 64, longestBlock};
    std::vector<SoundingRow> rows;
    for (const int block : blocks)
    {
        for (int mode = 0; mode < 3; ++mode)
            rows.push_back({mode, Landing::keyHeld, block});
        rows.push_back({3, Landing::stolen, block});
    }
    // One block length each: the rule is the same, only the way to the sounding voice differs.
    rows.push_back({1, Landing::fallBack, 1});
    rows.push_back({3, Landing::heldByHold, 1});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Processor, NoteOnSoundingVoiceTable, ::testing::ValuesIn(soundingRows()),
                         [](const ::testing::TestParamInfo<SoundingRow>& p)
                         {
                             return std::string(modeNames[p.param.mode]) + "_" +
                                    landingNames[static_cast<int>(p.param.landing)] + "_Block" +
                                    std::to_string(p.param.block);
                         });

INSTANTIATE_TEST_SUITE_P(Processor, NoteStartTable, ::testing::ValuesIn(tableRows()),
                         [](const ::testing::TestParamInfo<TableRow>& p)
                         {
                             auto name = juce::String(p.param.patch).removeCharacters(" -") + "_" +
                                         modeNames[p.param.mode];
                             return name.toStdString();
                         });
} // namespace notestart
