#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "engine/NoteOnset.h"
#include "engine/SynthVoice.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

/*
    No note starts with a step: the first millisecond of a note rises along the amplifier's ramp or the
    envelope's attack (engine/NoteOnset.h gives the bound and why). Played through the whole processor, the
    effects off so that the voices are heard alone.
*/
namespace notestart
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int firstKey = 57;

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
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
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

    void render(int n)
    {
        const AudioThread::Scope audio;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int done = 0; done < n; done += blockSize)
        {
            buffer.clear();
            processor->processBlock(buffer, midi);
            midi.clear();
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
            right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
        }
    }
    void renderSeconds(double seconds) { render(static_cast<int>(seconds * rate)); }

    /** The note starts with the next block; returns the index of its first sample. */
    std::size_t noteOn(int key)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)), 0);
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
};

/** The sound of the note that started at `start` once its amplifier opened (5 ms on), up to now. */
onset::FullSound fullSoundAfter(const Player& p, std::size_t start)
{
    return onset::fullSoundOf(p.left, p.right, start + static_cast<std::size_t>(0.005 * rate), p.left.size());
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

} // namespace notestart
