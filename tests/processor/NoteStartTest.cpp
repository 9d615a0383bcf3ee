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
    explicit Player(const juce::String& patchName = {}, int keyboardMode = -1, double hostRate = rate)
        : patch(patchName)
        , mode(keyboardMode)
        , sampleRate(hostRate)
    {
        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->getUserSettings()->setProperty(Zorvan3AudioProcessor::allowTailOffOnTransportStop, false,
                                                  nullptr);
        head.playing = true;
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(sampleRate, longestBlock);
        processor->prepareToPlay(sampleRate, longestBlock);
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
    void renderSeconds(double seconds) { render(static_cast<int>(seconds * sampleRate)); }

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
        for (int i = 0; i < static_cast<int>(4.0 * sampleRate / blockSize) && sounding(); ++i)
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
    const double sampleRate;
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
    heldByHold,
    inRelease
};

struct SoundingRow
{
    int mode;
    Landing landing;
    int block;
};

const char* const landingNames[] = {"KeyHeld", "Stolen", "FallingBack", "HeldByHold", "InRelease"};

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
    const auto period = static_cast<std::size_t>(0.005 * p.sampleRate);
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
    const auto openedAt = static_cast<std::size_t>(0.005 * p.sampleRate);
    const auto movedAt = static_cast<std::size_t>(0.025 * p.sampleRate);
    switch (landing)
    {
    case Landing::keyHeld:
    case Landing::stolen:
    {
        const auto held = p.noteOn(higherKey, from);
        renderUpToTheChange(p, 0.3, block);
        return {held + openedAt, p.noteOn(firstKey, to)};
    }
    case Landing::fallBack:
    {
        p.noteOn(firstKey, to);
        p.renderSeconds(0.1);
        // The newer key moves the factor from the older key's velocity to its own first.
        const auto newer = p.noteOn(higherKey, from);
        renderUpToTheChange(p, 0.3, block);
        p.noteOff(higherKey);
        return {newer + movedAt, p.left.size()};
    }
    case Landing::heldByHold:
    case Landing::inRelease:
    {
        // "Hold" keeps the key's voice sounding and the key comes again; without it the next key lands in the
        // release.
        const bool held = landing == Landing::heldByHold;
        const int firstPlayed = held ? firstKey : higherKey;
        const auto first = p.noteOn(firstPlayed, from);
        p.renderSeconds(0.1);
        p.noteOff(firstPlayed);
        renderUpToTheChange(p, held ? 0.2 : 0.03, block);
        return {first + openedAt, p.noteOn(firstKey, to)};
    }
    }
    return {};
}

/** The effects off, the keyboard mode, and what the landing needs: "Polyphony" 1 to take the only voice,
   "Hold" to keep a released key's voice sounding. */
void prepareTheWay(Player& p, int mode, Landing landing)
{
    p.switchEffectsOff();
    p.set(ParamIDs::KeyboardMode, static_cast<float>(mode));
    if (landing == Landing::stolen)
        p.set(ParamIDs::Polyphony, 1.0f);
    if (landing == Landing::heldByHold)
        p.set(ParamIDs::Hold, 1.0f);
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
            prepareTheWay(p, row.mode, row.landing);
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

/*
    A note that lands on a sounding voice brings more of its own than the amplifier's velocity: the filter's
    velocity offset, the filter envelope's amount by velocity, the velocity that scales a modulator's envelope
    (here the high-pass corner's). Each reaches the sound without a step: in the first 5 ms after the landing
    no sample steps further than 1.5 times the largest step the same landing makes when the value does not
    change (the old note's value landed on itself, and the new one's). Every way a note lands on a sounding
    voice, at 44.1, 48 and 96 kHz, in host blocks of 1, 64 and 512 samples; the default patch, the effects
   off.
*/
enum class NoteValue
{
    filterVelocity,
    filterVelocityType2,
    envelopeVelocity,
    highPassEnvelopeVelocity
};

const char* const noteValueNames[] = {"the filter's velocity offset", "the same, filter type 2",
                                      "the filter envelope's amount by velocity",
                                      "the high-pass corner's envelope by velocity"};

struct LandingRow
{
    int mode;
    Landing landing;
    double rate;
    int block;
};

std::ostream& operator<<(std::ostream& os, const LandingRow& row)
{
    return os << modeNames[row.mode] << ", " << landingNames[static_cast<int>(row.landing)] << ", "
              << row.rate << " Hz, blocks of " << row.block;
}

class NoteValueOnSoundingVoiceTable : public ::testing::TestWithParam<LandingRow>
{
};

void setNoteValue(Player& p, NoteValue value)
{
    switch (value)
    {
    case NoteValue::filterVelocity:
    case NoteValue::filterVelocityType2:
        p.set(ParamIDs::FilterType, value == NoteValue::filterVelocity ? 0.0f : 2.0f);
        p.set(ParamIDs::VCFResonance, 0.9f);
        p.set(ParamIDs::VCFVelocity, 1.0f);
        break;
    case NoteValue::envelopeVelocity:
        p.set(ParamIDs::VCFResonance, 0.9f);
        p.set(ParamIDs::VCFEnvModVelocity, 1.0f);
        break;
    case NoteValue::highPassEnvelopeVelocity:
        p.set(ParamIDs::HPFCutoff, 100.0f);
        p.set(ParamIDs::HPFCutoff + XModSuffixes::EnvAmp, 0.3f);
        p.set(ParamIDs::HPFCutoff + XModSuffixes::EnvVelo, 1.0f);
        break;
    }
}

/** The largest step over the first 5 ms after the landing, when the row's way lands a note of velocity `to`
   on a voice sounding at velocity `from`. */
double largestStepAfterLanding(const LandingRow& row, NoteValue value, int from, int to)
{
    Player p({}, -1, row.rate);
    prepareTheWay(p, row.mode, row.landing);
    // The amplifier's velocity has its own table above.
    p.set(ParamIDs::VCAVelocity, 0.0f);
    setNoteValue(p, value);
    const auto change = landOnSoundingVoice(p, row.landing, from, to, row.block);
    p.renderSeconds(0.006);
    EXPECT_TRUE(p.sounding()) << "the voice sounds";
    return onset::largestStep(p.left, p.right, change.at, row.rate, 0.005);
}

TEST_P(NoteValueOnSoundingVoiceTable, ANewNotesValuesReachTheSoundWithoutAStep)
{
    const auto& row = GetParam();
    constexpr int soft = 20, hard = 120;
    for (const auto value : {NoteValue::filterVelocity, NoteValue::filterVelocityType2,
                             NoteValue::envelopeVelocity, NoteValue::highPassEnvelopeVelocity})
    {
        // The same landing without a change of value, at either velocity.
        const double unchanged = std::max(largestStepAfterLanding(row, value, soft, soft),
                                          largestStepAfterLanding(row, value, hard, hard));
        ASSERT_GT(unchanged, 1.0e-4) << noteValueNames[static_cast<int>(value)] << ": the notes are heard";
        for (const auto& [from, to] : {std::pair{soft, hard}, std::pair{hard, soft}})
            EXPECT_LE(largestStepAfterLanding(row, value, from, to) / unchanged, 1.5)
                << noteValueNames[static_cast<int>(value)] << ", velocity " << from << " -> " << to;
    }
}

std::vector<LandingRow> landingRows()
{
    struct Way
    {
        int mode;
        Landing landing;
    };
    // A key held in "Mono", "Legato" and "Duo"; "Legato" falling back to the older key; the only voice of
    // "Poly" taken; "Poly" with "Hold"; a note landing in the release of the one before ("Mono").
    const Way ways[] = {{0, Landing::keyHeld},  {1, Landing::keyHeld}, {2, Landing::keyHeld},
                        {1, Landing::fallBack}, {3, Landing::stolen},  {3, Landing::heldByHold},
                        {0, Landing::inRelease}};
    // Sanitized builds play 48 kHz in blocks of 1 sample only, where a step is starkest.
    const std::vector<double> rates =
        test::sanitizedBuild ? std::vector<double>{48000.0} : std::vector<double>{44100.0, 48000.0, 96000.0};
    const std::vector<int> blocks =
        test::sanitizedBuild ? std::vector<int>{1} : std::vector<int>{1, blockSize, longestBlock};
    std::vector<LandingRow> rows;
    for (const auto& way : ways)
        for (const double r : rates)
            for (const int block : blocks)
                rows.push_back({way.mode, way.landing, r, block});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Processor, NoteValueOnSoundingVoiceTable, ::testing::ValuesIn(landingRows()),
                         [](const ::testing::TestParamInfo<LandingRow>& p)
                         {
                             return std::string(modeNames[p.param.mode]) + "_" +
                                    landingNames[static_cast<int>(p.param.landing)] + "_" +
                                    std::to_string(static_cast<int>(p.param.rate)) + "Hz_Block" +
                                    std::to_string(p.param.block);
                         });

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
