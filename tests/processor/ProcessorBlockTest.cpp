/*
 * Drives a whole plugin processor one block at a time and checks what reaches the engine, the
 * effects, the MIDI passed on and the property trees. The fixture gives each test a fresh
 * processor and a fake play head; a test changes the head, a setting or a parameter, runs a block
 * and reads back the state. Order matters: several changes take effect only when the next block
 * runs, and tree writes made on the message thread show up only after its queue has been pumped.
 * The last test runs the arm-and-run task alone.
 */
#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "engine/SignalAnalysis.h"
#include "AllocationGuard.h"
#include "engine/SynthVoice.h"
#include "processor/OneShotTask.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using P = Zorvan3AudioProcessor;
using SubBlocks = std::vector<std::pair<int, int>>;

/** Counts the property changes of a tree and whether any arrived off the message thread. */
class TreeWatcher : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
    {
        ++changes;
        // The flag is never cleared, so a single notification from another thread fails the test
        // even if later ones arrive correctly.
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
    }
    int changes = 0;
    bool offMessageThread = false;
};

// Shared fixture. GoogleTest builds a new one for each test, so settings and play head changes
// don't leak between tests, though they do carry over between the table rows inside one test.
class ProcessorBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<test::ProbeProcessor>();
        // The processor is given the address of a fixture member, so TearDown detaches it before
        // destroying the processor.
        processor->setPlayHead(&head);
        processor->prepareToPlay(48000.0, 512);
    }

    void TearDown() override
    {
        processor->setPlayHead(nullptr);
        processor.reset();
    }

    // Returns the MIDI buffer as the processor left it, which lets tests check what is passed on.
    // The audio is dropped; tests that need samples call test::processBlock with their own buffer.
    juce::MidiBuffer block(int numSamples, juce::MidiBuffer midi = {})
    {
        return test::processBlock(*processor, numSamples, std::move(midi));
    }

    static juce::MidiBuffer single(const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, 0);
        return midi;
    }

    bool anyVoiceActive()
    {
        for (const auto* voice : processor->getSynthesiser().getVoiceList())
            if (voice->isVoiceActive())
                return true;
        return false;
    }

    // Declared first, so the folders exist before SetUp creates the processor and outlive it.
    test::ProcessorFolders folders;
    test::FakePlayHead head;
    std::unique_ptr<test::ProbeProcessor> processor;
};

TEST_F(ProcessorBlock, EffectsRunInSubBlocksOfTheSetting)
{
    const struct
    {
        // Expected pairs are start and length. Setting 0 gives sub-blocks of 8 samples, 2 gives 32
        // and 3 gives 64, with a shorter last one: 130 samples at setting 3 split into 64, 64 and
        // 2. An empty block runs no effects.
        int setting, blockLength;
        SubBlocks expected;
    } cases[] = {
        {2, 100, {{0, 32}, {32, 32}, {64, 32}, {96, 4}}},
        {2, 20, {{0, 20}}},
        {2, 64, {{0, 32}, {32, 32}}},
        {0, 20, {{0, 8}, {8, 8}, {16, 4}}},
        {3, 130, {{0, 64}, {64, 64}, {128, 2}}},
        {2, 0, {}},
    };
    for (const auto& c : cases)
    {
        // Changed without another prepareToPlay, so the new size has to be picked up by the very
        // next block.
        processor->getUserSettings()->setProperty(P::subBlockProcessingSize, c.setting, nullptr);
        processor->subBlocks.clear();
        block(c.blockLength);
        EXPECT_EQ(processor->subBlocks, c.expected) << "setting " << c.setting << ", block " << c.blockLength;
    }
}

TEST_F(ProcessorBlock, HostTempoReachesTheEngineAndIsRecordedOnTheMessageThread)
{
    TreeWatcher watcher;
    processor->getProcessorData().addListener(&watcher);

    const struct
    {
        // The rows depend on their order. A position with no tempo, or with one of zero or below,
        // falls back to 120, while no position at all keeps the last tempo: the final row expects
        // 90 because the row before it set 90.
        std::optional<double> hostBpm;
        bool hasPosition;
        double expected;
    } cases[] = {
        {140.0, true, 140.0}, {0.0, true, 120.0}, {97.5, true, 97.5},          {std::nullopt, true, 120.0},
        {-3.0, true, 120.0},  {90.0, true, 90.0}, {std::nullopt, false, 90.0},
    };
    for (const auto& c : cases)
    {
        head.bpm = c.hostBpm;
        head.hasPosition = c.hasPosition;
        block(64);
        // The engine must have the tempo as soon as the block returns; only the copy in the tree
        // may arrive later.
        EXPECT_EQ(processor->getTimeUnit().getBpm(), c.expected) << "host tempo " << c.hostBpm.value_or(-1);
        // A loaded machine may take a while to get to the message thread's queue.
        EXPECT_TRUE(test::pumpUntil(
            [&] { return static_cast<double>(processor->getProcessorData()[P::GlobalTempo]) == c.expected; }))
            << "tempo recorded " << static_cast<double>(processor->getProcessorData()[P::GlobalTempo])
            << ", expected " << c.expected;
    }
    EXPECT_FALSE(watcher.offMessageThread);
    // The watcher is a local that dies before the processor, so it must be unregistered here.
    processor->getProcessorData().removeListener(&watcher);
}

TEST_F(ProcessorBlock, AnUnchangedHostTempoWritesNothing)
{
    TreeWatcher watcher;
    processor->getProcessorData().addListener(&watcher);
    for (int i = 0; i < 5; ++i)
        block(64);
    // Tempo writes arrive through the message queue, so without pumping it a count of zero would
    // prove nothing.
    test::pumpMessages(60);
    EXPECT_EQ(watcher.changes, 0);
    processor->getProcessorData().removeListener(&watcher);
}

TEST_F(ProcessorBlock, TempoSetInTheEditorReachesTheEngineAtTheNextBlock)
{
    // With a position present the host side would decide the tempo, falling back to 120 if it had
    // none, and override the value set below.
    head.hasPosition = false;
    block(64);
    processor->getProcessorData().setProperty(P::GlobalTempo, 100.0, nullptr);
    EXPECT_TRUE(processor->isTempoBroadcastArmed());
    // Setting the property only arms the broadcast; the engine keeps 120 until a block runs it.
    EXPECT_EQ(processor->getTimeUnit().getBpm(), 120.0);
    block(64);
    EXPECT_EQ(processor->getTimeUnit().getBpm(), 100.0);
    EXPECT_FALSE(processor->isTempoBroadcastArmed());

    // A tempo of 0 changes nothing.
    processor->getProcessorData().setProperty(P::GlobalTempo, 0.0, nullptr);
    EXPECT_FALSE(processor->isTempoBroadcastArmed());
    EXPECT_EQ(processor->getHostTempo(), 100.0f);
}

TEST_F(ProcessorBlock, TheFirstBlockSetsTheTimeUnitsModeFromDontTrackHostTempo)
{
    block(64);
    EXPECT_EQ(processor->getTimeUnit().getMode(), qelt::TimeUnit::beatsMode);
    test::setNormalised(*processor, "DontTrackHostTempo", 1.0f);
    block(64);
    EXPECT_EQ(processor->getTimeUnit().getMode(), qelt::TimeUnit::millisecondsMode);
}

TEST_F(ProcessorBlock, StoppingTheTransportResetsOnceUnlessTailsAreAllowed)
{
    const struct
    {
        bool allowTail;
        int expectedResets;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases)
    {
        processor->getUserSettings()->setProperty(P::allowTailOffOnTransportStop, c.allowTail, nullptr);
        // The same processor serves both rows, so the count from the first must not carry into the
        // second.
        processor->transportResets = 0;

        head.playing = false;
        block(64); // a stopped transport that was never playing changes nothing
        EXPECT_EQ(processor->transportResets, 0);

        head.playing = true;
        block(64, single(juce::MidiMessage::noteOn(1, 60, 1.0f)));
        block(64);
        // A sounding voice is the precondition: without it, the silence expected after a reset
        // would prove nothing.
        ASSERT_TRUE(anyVoiceActive());

        head.playing = false;
        block(64);
        // The second stopped block shows that the reset belongs to the change from playing to
        // stopped, not to being stopped.
        block(64);
        EXPECT_EQ(processor->transportResets, c.expectedResets) << "tails allowed: " << c.allowTail;
        // The key is still held here, so the voice plays on when tails are allowed and only the
        // reset can silence it.
        EXPECT_EQ(anyVoiceActive(), c.allowTail) << "tails allowed: " << c.allowTail;

        block(64, single(juce::MidiMessage::noteOff(1, 60)));
        block(64);
    }
}

TEST_F(ProcessorBlock, AnAbsentTailSettingReadsAsFalse)
{
    // Removing the property differs from setting it to false: the code has to cope with a missing
    // value, and the stop below must still reset once.
    processor->getUserSettings()->removeProperty(P::allowTailOffOnTransportStop, nullptr);
    head.playing = true;
    block(64);
    head.playing = false;
    block(64);
    EXPECT_EQ(processor->transportResets, 1);
}

TEST_F(ProcessorBlock, OutputIsTrimmedByFourDecibelsAfterRampingUpFromSilence)
{
    processor->injectedLevel = 1.0f;
    test::setNormalised(*processor, "OutputAmp", 1.0f);
    // The output stage alone: no echo or reverb of the injected level.
    for (const auto* effect : {"DistState", "DelayState", "ReverbState"})
        test::setNormalised(*processor, effect, 0.0f);

    juce::AudioBuffer<float> first(2, 256);
    test::processBlock(*processor, first);
    // The first block starts from silence.
    EXPECT_LT(std::abs(first.getSample(0, 0)), 0.01f);
    // Minus 4 dB is a gain of about 0.631, so the last sample of the ramp must have come close to
    // that.
    EXPECT_GT(first.getSample(1, 255), 0.6f);

    juce::AudioBuffer<float> settled(2, 256);
    test::processBlock(*processor, settled);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* data = settled.getReadPointer(ch);
        const std::vector<float> samples(data, data + settled.getNumSamples());
        // The injected level is 1.0, or 0 dB, so the RMS in dB reads as the output gain itself.
        EXPECT_NEAR(measure::gainToDb(measure::rms(samples, 0, samples.size())), -4.0, 0.01);
    }

    // A new gain is reached without a jump: each block ramps on from where the previous one ended.
    test::setNormalised(*processor, "OutputAmp", 0.0f);
    float previousEnd = settled.getSample(0, 255);
    for (int i = 0; i < 8; ++i)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        test::processBlock(*processor, buffer);
        EXPECT_NEAR(buffer.getSample(0, 0), previousEnd, 0.01f) << "block " << i;
        previousEnd = buffer.getSample(0, 255);
    }
    juce::AudioBuffer<float> silent(2, 256);
    test::processBlock(*processor, silent);
    // Exactly zero, not merely quiet: after eight blocks the ramp must have landed on its target.
    EXPECT_EQ(silent.getMagnitude(0, 256), 0.0f);
}

TEST_F(ProcessorBlock, BlocksLongerThanTheEngineBuffersRenderWholeAndFinite)
{
    processor->injectedLevel = 0.5f;
    for (const int length : {1, 64, 4096, 8193, 16384, 40000})
    {
        processor->subBlocks.clear();
        juce::AudioBuffer<float> buffer(2, length);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 48, 1.0f), 0);
        // For a length of 1 the note-off falls on sample 0 with the note-on; the buffer keeps
        // events of equal time in the order they were added.
        midi.addEvent(juce::MidiMessage::noteOff(1, 48), length - 1);
        test::processBlock(*processor, buffer, midi);

        int covered = 0;
        for (const auto& [start, samples] : processor->subBlocks)
        {
            // Each sub-block must start where the previous one ended. Together with the total
            // below, this rules out gaps, overlaps and a dropped tail; at 32 samples each, 8193
            // would end with a sub-block of one.
            EXPECT_EQ(start, covered);
            EXPECT_LE(samples, 32);
            covered += samples;
        }
        EXPECT_EQ(covered, length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << length;
    }
}

TEST_F(ProcessorBlock, OnScreenKeyboardNotesAreSentOnWithTheIncomingMidi)
{
    processor->getKeyboardState().noteOn(1, 64, 0.5f);
    // The controller comes in with the block while the note waits in the keyboard state, so the
    // output must hold both.
    const auto out = block(64, single(juce::MidiMessage::controllerEvent(1, 7, 100)));
    bool noteOn = false, controller = false;
    for (const auto event : out)
    {
        const auto message = event.getMessage();
        noteOn = noteOn || (message.isNoteOn() && message.getNoteNumber() == 64);
        controller = controller || message.isControllerOfType(7);
    }
    EXPECT_TRUE(noteOn);
    EXPECT_TRUE(controller);
    processor->getKeyboardState().noteOff(1, 64, 0.0f);
}

// Blocks without MIDI leave the keyboards' locks alone until a note is played on one: that note still
// arrives in the next block, from the on-screen keyboard and from the browser's audition alike.
TEST_F(ProcessorBlock, OnScreenAndAuditionNotesArriveInABlockWithoutMidi)
{
    const auto hasNoteOn = [](const juce::MidiBuffer& midi, int note)
    {
        for (const auto event : midi)
            if (const auto message = event.getMessage();
                message.isNoteOn() && message.getNoteNumber() == note)
                return true;
        return false;
    };
    // Blocks with nothing pending come first, so the note below has to be noticed after the
    // keyboards were idle.
    block(64);
    block(64);
    processor->getKeyboardState().noteOn(1, 64, 0.5f);
    EXPECT_TRUE(hasNoteOn(block(64), 64));
    EXPECT_FALSE(hasNoteOn(block(64), 64)) << "sent once";

    // The audition keyboard is a separate state object, so its notes need their own check.
    auto& audition = processor->getZorvanPatchManager().auditionKeyboardState;
    audition.noteOn(1, 67, 0.5f);
    EXPECT_TRUE(hasNoteOn(block(64), 67));
    processor->getKeyboardState().noteOff(1, 64, 0.0f);
    audition.noteOff(1, 67, 0.0f);
    block(64);
}

TEST_F(ProcessorBlock, ControllersAreLearntWhileLearningAndDriveTheirMappingOtherwise)
{
    auto& mappings = processor->getMidiCCManager().getTree();
    mappings.setProperty(MidiCCManager::param, "VCFFreq", nullptr);
    mappings.setProperty(MidiCCManager::learn, true, nullptr);
    const float before = test::normalised(*processor, "VCFFreq");

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(3, 74, 127), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(3, 74, 127), 10);
    const auto out = block(64, midi);
    EXPECT_EQ(out.getNumEvents(), 2) << "captured controllers stay in the MIDI passed on";
    // Both events are counted although they are the same controller, yet they must end up as the
    // single mapping awaited below.
    EXPECT_EQ(processor->getMidiCCManager().getCapturedCount(), 2);

    // Stops the test if no mapping appears, since the unchanged parameter checked next would then
    // pass for the wrong reason.
    ASSERT_TRUE(test::pumpUntil([&] { return mappings.getNumChildren() == 1; }));
    block(64, single(juce::MidiMessage::controllerEvent(3, 74, 127)));
    EXPECT_EQ(test::normalised(*processor, "VCFFreq"), before) << "no mapping applies while learning";

    mappings.setProperty(MidiCCManager::learn, false, nullptr);
    block(64, single(juce::MidiMessage::controllerEvent(3, 74, 127)));
    // The top controller value, 127, maps to a normalised 1.0.
    EXPECT_EQ(test::normalised(*processor, "VCFFreq"), 1.0f);
    EXPECT_EQ(processor->getMidiCCManager().getCapturedCount(), 0);
}

TEST_F(ProcessorBlock, APatchLoadClearsTheEffectsAtTheNextBlockUnlessAKeyIsDown)
{
    const auto patch = folders.root / "p.xml";
    test::writePatchFile(patch, "P", {{"VCFFreq", 0.5f}});

    const struct
    {
        // The row with the key down has to come last, because its note is never released and would
        // still be held in any later row.
        bool keyDown;
        bool expectReset;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases)
    {
        if (c.keyDown)
            block(64, single(juce::MidiMessage::noteOn(1, 60, 1.0f)));
        processor->getZorvanPatchManager().loadPatchFile(patch.getFullPathName());
        EXPECT_TRUE(processor->isIdleEffectResetArmed());

        processor->subBlocks.clear();
        // Emptied so that a stale value can't pass: an empty optional equals neither true nor
        // false, so the effects must really have run in the next block.
        processor->delayResetPendingAtEffects.reset();
        block(64);
        EXPECT_FALSE(processor->isIdleEffectResetArmed());
        EXPECT_EQ(processor->delayResetPendingAtEffects, c.expectReset) << "key down: " << c.keyDown;
        // The request must be gone by the end of the block in both rows, so that it can't clear
        // the effects later.
        EXPECT_FALSE(processor->getDelayStage().resetRequested.load());
        EXPECT_FALSE(processor->getReverbStage().resetRequested.load());
    }
}
} // namespace

namespace
{
TEST_F(ProcessorBlock, TheBlockAllocatesNothing)
{
    auto& mappings = processor->getMidiCCManager().getTree();
    mappings.setProperty(MidiCCManager::param, "VCFResonance", nullptr);
    processor->getMidiCCManager().handleControllerMessage(21);
    processor->getUserSettings()->setProperty(P::allowTailOffOnTransportStop, false, nullptr);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // Reserved up front, so that adding events need not grow the buffer; clearing it keeps the
    // storage.
    midi.ensureSize(4096);
    const auto run = [&](std::initializer_list<juce::MidiMessage> messages)
    {
        midi.clear();
        int position = 0;
        for (const auto& message : messages)
            midi.addEvent(message, position += 7);
        // Counting starts only after the MIDI has been filled in, and the processor is called
        // directly with reused buffers, so the count covers processBlock and not the test's own
        // work.
        const test::AllocationGuard guard;
        processor->processBlock(buffer, midi);
        return guard.getCount();
    };

    // Warm up: every path once, so that lazily sized framework buffers have their size.
    head.playing = true;
    run({juce::MidiMessage::noteOn(1, 60, 1.0f), juce::MidiMessage::controllerEvent(1, 21, 5)});
    run({juce::MidiMessage::noteOff(1, 60)});

    EXPECT_EQ(run({juce::MidiMessage::noteOn(1, 62, 1.0f), juce::MidiMessage::noteOn(1, 65, 0.5f),
                   juce::MidiMessage::controllerEvent(1, 21, 100), juce::MidiMessage::pitchWheel(1, 9000)}),
              0);
    // A tempo unlike the previous one sends the block through its tempo change path; the stop
    // further down takes the reset path, since tails were disallowed above.
    head.bpm = 137.0;
    EXPECT_EQ(run({juce::MidiMessage::noteOff(1, 62)}), 0) << "tempo change";
    head.playing = false;
    EXPECT_EQ(run({juce::MidiMessage::noteOff(1, 65)}), 0) << "transport stop";

    mappings.setProperty(MidiCCManager::learn, true, nullptr);
    EXPECT_EQ(
        run({juce::MidiMessage::controllerEvent(1, 30, 1), juce::MidiMessage::controllerEvent(1, 31, 2)}), 0)
        << "controllers captured for learning";
    mappings.setProperty(MidiCCManager::learn, false, nullptr);
}
// A task armed again while it runs (a new tempo written on the message thread while the audio thread
// broadcasts the last one) runs again at the next block: the arming is never lost.
TEST(OneShotTask, AnArmingWhileTheTaskRunsIsKeptForTheNextBlock)
{
    OneShotTask task;
    int runs = 0;
    task.setFunction(
        [&]
        {
            // Arms only on the first run; doing so each time would leave the task armed for good.
            if (++runs == 1)
                task.arm();
        });
    task.arm();
    task.runIfArmed();
    // Holds only if the flag is cleared before the function is called. Cleared afterwards, it
    // would wipe out the arming made during the run, and runs would stay at 1.
    EXPECT_TRUE(task.isArmed());
    task.runIfArmed();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(task.isArmed());
    // Not armed any more, so this call must do nothing and the count stays at 2.
    task.runIfArmed();
    EXPECT_EQ(runs, 2);
}
} // namespace
