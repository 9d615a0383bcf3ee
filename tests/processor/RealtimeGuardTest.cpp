#include "AllocationGuard.h"
#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "PostedMessages.h"
#include "engine/SynthVoice.h"
#include "parameters/ParameterIDs.h"
#include "patches/LibraryFolders.h"
#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "processor/SettingsPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

// The whole instrument rendering on an audio thread of its own while the message thread loads patches,
// follows program changes and edits settings, as in a host: every block, whatever arrives with it or
// happened before it, neither allocates nor frees memory, and takes no locks but the ones the instrument
// names for the audio thread (the synthesiser's voice lock, the keyboard states' locks, the MIDI-learn
// collector's lock) and those of the framework's parameter notification, which a mapped controller or the
// sustain pedal makes there.
namespace
{
constexpr double guardRate = 48000.0;
constexpr int blockSize = 256;

/** A thread that runs one job at a time for the test's thread and waits for the next without locking. */
class AudioThreadRunner
{
public:
    AudioThreadRunner()
        : thread([this] { loop(); })
    {
    }

    ~AudioThreadRunner()
    {
        stop = true;
        thread.join();
    }

    AudioThreadRunner(const AudioThreadRunner&) = delete;
    AudioThreadRunner& operator=(const AudioThreadRunner&) = delete;

    /** Runs the job on the audio thread and returns once it has finished. */
    void run(std::function<void()> newJob)
    {
        job = std::move(newJob);
        pending.store(true, std::memory_order_release);
        while (pending.load(std::memory_order_acquire))
            std::this_thread::yield();
    }

private:
    void loop()
    {
        while (!stop.load(std::memory_order_acquire))
        {
            if (pending.load(std::memory_order_acquire))
            {
                job();
                pending.store(false, std::memory_order_release);
            }
            else
            {
                std::this_thread::yield();
            }
        }
    }

    std::function<void()> job;
    std::atomic<bool> pending{false};
    std::atomic<bool> stop{false};
    std::thread thread;
};

/** One host block: its MIDI, built beforehand, and what the host does on the audio thread just before it. */
struct Block
{
    juce::MidiBuffer midi;
    std::function<void()> beforeBlock;
};

struct Findings
{
    std::int64_t allocations = 0;
    std::int64_t frees = 0;
    bool onlyAllowedLocks = true;
    std::int64_t lockCalls = 0;
    int nonFiniteSamples = 0;
};

/** A patch file made from the factory default patch: every parameter moved by a seeded random amount and
    every effect on. */
juce::File writeVariant(const juce::File& folder, const juce::String& name, unsigned seed)
{
    const auto factory =
        test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
    const auto xml = PatchFileIO::readXmlFile(factory);
    auto patch = juce::ValueTree::fromXml(*xml);
    patch.getChildWithName(PatchIds::metadata).setProperty(PatchIds::name, name, nullptr);

    std::mt19937 random(seed);
    std::uniform_real_distribution<double> nudge(-0.2, 0.2);
    for (auto child : patch.getChildWithName(PatchIds::parameter_data))
    {
        const auto id = child[PatchIds::id].toString();
        double value = juce::jlimit(0.0, 1.0, static_cast<double>(child[PatchIds::value]) + nudge(random));
        if (id == ParamIDs::DistState || id == ParamIDs::DelayState || id == ParamIDs::ReverbState)
            value = 1.0;
        child.setProperty(PatchIds::value, value, nullptr);
    }

    const auto file = folder.getChildFile(name + ".xml");
    folder.createDirectory();
    EXPECT_TRUE(PatchFileIO::writePatchFile(patch, file));
    return file;
}

class RealtimeGuard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto factory =
            test::testDataDir().getParentDirectory().getChildFile("Resources/Patches/Zorvan 3 Vovidavur.xml");
        getDefaultPatchFile().getParentDirectory().createDirectory();
        factory.copyFileTo(getDefaultPatchFile());
        glassEcho = writeVariant(getUserPatchesDirectory(), "Glass Echo", 3);
        darkRoom = writeVariant(getUserPatchesDirectory(), "Dark Room", 4);

        processor = std::make_unique<Zorvan3AudioProcessor>();
        processor->getUserSettings()->setProperty(Zorvan3AudioProcessor::allowTailOffOnTransportStop, false,
                                                  nullptr);
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(guardRate, blockSize);
        processor->prepareToPlay(guardRate, blockSize);

        // Program changes 0 and 1 choose the two variants.
        auto& slots = processor->getZorvanPatchManager().progChangeSlots;
        slots.getChild(0).setProperty(PatchIds::assigned_patch, "Glass Echo", nullptr);
        slots.getChild(1).setProperty(PatchIds::assigned_patch, "Dark Room", nullptr);

        // Controllers 21 and 22 drive the cutoff and the delay switch; the mod wheel the vibrato depth.
        auto& learn = processor->getMidiCCManager();
        const std::pair<const char*, int> mappings[] = {
            {"VCFFreq", 21}, {"DelayState", 22}, {"PPCLfoDepth", 1}, {"ReverbMix", 23}};
        for (const auto& [id, cc] : mappings)
        {
            learn.getTree().setProperty(MidiCCManager::param, id, nullptr);
            learn.handleControllerMessage(cc);
        }

        for (const auto& id : {ParamIDs::DistState, ParamIDs::DelayState, ParamIDs::ReverbState})
            test::setNormalised(*processor, id, 1.0f);
        test::setNormalised(*processor, ParamIDs::OutputAmp, 0.8f);

        buffer.setSize(2, blockSize);
        findAllowedLocks();
        // A failure shows the stack of each allocation and unexpected lock on stderr.
        test::setGuardTracing(true);
    }

    void TearDown() override
    {
        test::setGuardTracing(false);
        audio.reset();
        processor->setPlayHead(nullptr);
        processor.reset();
    }

    /** The locks the audio thread may take, found by taking each of them there once. */
    void findAllowedLocks()
    {
        if (!test::LockRecorder::isAvailable())
            return;

        auto& p = *processor;
        auto& learn = p.getMidiCCManager();
        learn.getTree().setProperty(MidiCCManager::learn, true, nullptr);
        audio->run(
            [&]
            {
                juce::MidiBuffer none;
                const auto add = [this](const std::vector<const void*>& locks)
                { allowedLocks.insert(allowedLocks.end(), locks.begin(), locks.end()); };
                // Asking the synthesiser for a voice takes its lock and nothing else.
                add(test::LockRecorder::locksTakenBy([&] { p.getSynthesiser().getVoice(0); }));
                add(test::LockRecorder::locksTakenBy(
                    [&] { p.getKeyboardState().processNextMidiBuffer(none, 0, 0, true); }));
                add(test::LockRecorder::locksTakenBy(
                    [&] { p.getZorvanPatchManager().processAuditionKeyboard(none, 0); }));
                add(test::LockRecorder::locksTakenBy(
                    [&] { learn.captureControllerMessage(juce::MidiMessage::controllerEvent(1, 21, 0)); }));
                // Telling a parameter's listeners and the host of a new value: controllers, the sustain
                // pedal, the pitch wheel's bend display and host automation all do it on the audio thread.
                // The framework only tells a parameter tree's listeners of a value that changed: each
                // parameter moves away and back.
                add(test::LockRecorder::locksTakenBy(
                    [&]
                    {
                        for (auto* parameter : p.getParameters())
                        {
                            const float value = parameter->getValue();
                            parameter->setValueNotifyingHost(value < 0.5f ? 1.0f : 0.0f);
                            parameter->setValueNotifyingHost(value);
                        }
                    }));
            });
        learn.getTree().setProperty(MidiCCManager::learn, false, nullptr);
    }

    /** Renders the blocks on the audio thread and reports what they allocated, freed and locked. */
    Findings render(std::vector<Block>& blocks)
    {
        Findings findings;
        audio->run(
            [&]
            {
                {
                    test::LockRecorder locks(&allowedLocks);
                    test::AllocationGuard guard;
                    for (auto& block : blocks)
                    {
                        if (block.beforeBlock)
                            block.beforeBlock();
                        processor->processBlock(buffer, block.midi);
                        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                            for (int i = 0; i < buffer.getNumSamples(); ++i)
                                findings.nonFiniteSamples += std::isfinite(buffer.getSample(ch, i)) ? 0 : 1;
                    }
                    findings.allocations = guard.getCount();
                    findings.frees = guard.getFreeCount();
                    findings.onlyAllowedLocks = locks.onlyFrom(allowedLocks);
                    findings.lockCalls = locks.getLockCount();
                }
            });
        return findings;
    }

    void expectRealtimeSafe(const char* what, std::vector<Block> blocks)
    {
        const auto findings = render(blocks);
        EXPECT_EQ(findings.allocations, 0) << what;
        EXPECT_EQ(findings.frees, 0) << what;
        EXPECT_TRUE(findings.onlyAllowedLocks) << what << ": a lock other than the allowed ones";
        EXPECT_EQ(findings.nonFiniteSamples, 0) << what;
    }

    static std::vector<Block> silentBlocks(int count)
    {
        return std::vector<Block>(static_cast<size_t>(count));
    }

    static juce::MidiBuffer events(std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& message : messages)
            midi.addEvent(message, (position++ * 7) % blockSize);
        return midi;
    }

    test::ProcessorFolders folders;
    test::FakePlayHead head;
    juce::File glassEcho, darkRoom;
    std::unique_ptr<Zorvan3AudioProcessor> processor;
    std::unique_ptr<AudioThreadRunner> audio = std::make_unique<AudioThreadRunner>();
    juce::AudioBuffer<float> buffer;
    std::vector<const void*> allowedLocks;
};

TEST_F(RealtimeGuard, TheGuardSeesTheFrameworksOwnAllocationsAndLocks)
{
    // The framework's containers go to the C allocator, not through operator new.
    test::AllocationGuard guard;
    juce::HeapBlock<char> block(100);
    block.realloc(100000);
    block.free();
    const auto allocations = guard.getCount();
    const auto frees = guard.getFreeCount();
    EXPECT_GE(allocations, 2);
    EXPECT_GE(frees, 1);

    if (!test::LockRecorder::isAvailable())
        GTEST_SKIP() << "ThreadSanitizer owns the mutex functions";
    juce::CriticalSection lock;
    const auto locked = test::LockRecorder::locksTakenBy([&] { const juce::ScopedLock sl(lock); });
    EXPECT_EQ(locked, std::vector<const void*>{&lock});
}

TEST_F(RealtimeGuard, EveryBlockOnTheAudioThreadAllocatesNothingAndTakesOnlyItsOwnLocks)
{
    // The very first block, with a chord of sixteen notes.
    {
        std::vector<Block> blocks(4);
        juce::MidiBuffer chord;
        for (int i = 0; i < 16; ++i)
            chord.addEvent(juce::MidiMessage::noteOn(1, 40 + 3 * i, static_cast<juce::uint8>(60 + 4 * i)), i);
        blocks[0].midi = chord;
        expectRealtimeSafe("sixteen notes from the first block on", std::move(blocks));
    }

    // A flood of every kind of channel message, on several channels, in every block.
    {
        std::vector<Block> blocks(12);
        for (int b = 0; b < static_cast<int>(blocks.size()); ++b)
        {
            auto& midi = blocks[static_cast<size_t>(b)].midi;
            for (int i = 0; i < 96; ++i)
            {
                const int channel = 1 + (i + b) % 16;
                const int key = 30 + (i * 7 + b * 5) % 70;
                const auto velocity = static_cast<juce::uint8>(1 + (i * 13) % 127);
                const int position = (i * 5) % blockSize;
                switch (i % 12)
                {
                case 0:
                case 1:
                    midi.addEvent(juce::MidiMessage::noteOn(channel, key, velocity), position);
                    break;
                case 2:
                case 3:
                    midi.addEvent(juce::MidiMessage::noteOff(channel, 30 + ((i - 2) * 7 + b * 5) % 70),
                                  position);
                    break;
                case 4:
                    midi.addEvent(juce::MidiMessage::pitchWheel(channel, (i * 1000 + b * 77) % 16384),
                                  position);
                    break;
                case 5:
                    midi.addEvent(juce::MidiMessage::channelPressureChange(channel, velocity), position);
                    break;
                case 6:
                    midi.addEvent(juce::MidiMessage::aftertouchChange(channel, key, velocity), position);
                    break;
                case 7:
                    midi.addEvent(juce::MidiMessage::controllerEvent(channel, 21 + i % 3, velocity),
                                  position);
                    break;
                case 8:
                    midi.addEvent(juce::MidiMessage::controllerEvent(channel, 1, velocity), position);
                    break;
                case 9:
                    midi.addEvent(
                        juce::MidiMessage::controllerEvent(channel, 64, (i / 12) % 2 == 0 ? 127 : 0),
                        position);
                    break;
                case 10:
                    midi.addEvent(juce::MidiMessage::controllerEvent(channel, 30 + i % 20, velocity),
                                  position);
                    break;
                default:
                    midi.addEvent(juce::MidiMessage::allNotesOff(channel), position);
                    break;
                }
            }
        }
        expectRealtimeSafe("a MIDI flood", std::move(blocks));
    }

    // The host's tempo changes under held notes, with the delay and the LFO following the tempo.
    test::setNormalised(*processor, ParamIDs::DelayTimeSync, 1.0f);
    test::setNormalised(*processor, ParamIDs::LFOSync, 1.0f);
    {
        std::vector<Block> blocks(10);
        blocks[0].midi =
            events({juce::MidiMessage::noteOn(1, 48, 0.9f), juce::MidiMessage::noteOn(1, 55, 0.9f)});
        const double tempos[] = {60.0, 61.5, 200.0, 33.0, 0.0, 145.25, 999.0, 120.0, 87.0, 87.0};
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].beforeBlock = [this, bpm = tempos[i]] { head.bpm = bpm; };
        expectRealtimeSafe("tempo changes", std::move(blocks));
    }

    // The transport starts and stops while tails are not allowed: voices and echoes are reset.
    {
        std::vector<Block> blocks(6);
        blocks[0].midi = events({juce::MidiMessage::noteOn(1, 60, 0.9f)});
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].beforeBlock = [this, playing = i % 2 == 0] { head.playing = playing; };
        expectRealtimeSafe("transport starts and stops", std::move(blocks));
    }

    // The host restarts the instrument (its reset, on the audio thread) while notes and tails sound: the
    // voices, LFOs, modulators and effects start again as in a new instance.
    {
        std::vector<Block> blocks(6);
        blocks[0].midi =
            events({juce::MidiMessage::noteOn(1, 60, 0.9f), juce::MidiMessage::noteOn(1, 64, 0.9f)});
        blocks[2].beforeBlock = [this] { processor->reset(); };
        blocks[4].beforeBlock = [this] { processor->reset(); };
        expectRealtimeSafe("the host's restarts", std::move(blocks));
    }

    // Every effect switched off and on again by host automation on the audio thread, and the output gain
    // closed and opened.
    {
        std::vector<Block> blocks(12);
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].beforeBlock = [this, on = (i / 2) % 2 == 1 ? 1.0f : 0.0f, which = i % 4]
            {
                const char* ids[] = {"DistState", "DelayState", "ReverbState", "OutputAmp"};
                processor->getParameterTree().getParameter(ids[which])->setValueNotifyingHost(on);
            };
        blocks[0].midi = events({juce::MidiMessage::noteOn(1, 64, 0.8f)});
        expectRealtimeSafe("effects switched by automation", std::move(blocks));
    }

    // The same switches moved in the editor, on the message thread, between blocks.
    for (const float on : {0.0f, 1.0f})
    {
        for (const auto& id : {ParamIDs::DistState, ParamIDs::DelayState, ParamIDs::ReverbState})
            test::setNormalised(*processor, id, on);
        test::setNormalised(*processor, ParamIDs::OutputAmp, on * 0.8f);
        expectRealtimeSafe(on > 0.0f ? "effects switched on in the editor"
                                     : "effects switched off in the editor",
                           silentBlocks(4));
    }

    // Automation of a hundred parameters, chosen at random, in every block.
    {
        std::vector<Block> blocks(8);
        auto& parameters = processor->getParameters();
        std::mt19937 random(11);
        std::uniform_int_distribution<int> pick(0, parameters.size() - 1);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        blocks[0].midi =
            events({juce::MidiMessage::noteOn(1, 50, 0.8f), juce::MidiMessage::noteOn(1, 57, 0.8f),
                    juce::MidiMessage::noteOn(1, 62, 0.8f)});
        for (auto& block : blocks)
        {
            std::vector<std::pair<juce::AudioProcessorParameter*, float>> moves;
            for (int i = 0; i < 100; ++i)
                moves.emplace_back(parameters[pick(random)], value(random));
            block.beforeBlock = [moves]
            {
                for (const auto& [parameter, v] : moves)
                    parameter->setValueNotifyingHost(v);
            };
        }
        expectRealtimeSafe("automation of random parameters", std::move(blocks));
    }

    // A patch chosen in the browser loads on the message thread while a key is held, and again with none.
    for (const bool keyDown : {true, false})
    {
        std::vector<Block> before(2);
        before[0].midi =
            events({keyDown ? juce::MidiMessage::noteOn(1, 60, 0.8f) : juce::MidiMessage::noteOff(1, 60)});
        expectRealtimeSafe("before a patch load", std::move(before));

        processor->getZorvanPatchManager().loadPatchFile((keyDown ? glassEcho : darkRoom).getFullPathName());
        expectRealtimeSafe(keyDown ? "after a patch load with a key down" : "after a patch load",
                           silentBlocks(8));
        test::pumpPostedMessages();
        expectRealtimeSafe("after the patch load completed", silentBlocks(4));
    }

    // A host restores a project on the message thread.
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        processor->getZorvanPatchManager().loadPatchFile(glassEcho.getFullPathName());
        test::pumpPostedMessages();
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        expectRealtimeSafe("after a project restore", silentBlocks(8));
        test::pumpPostedMessages();
    }

    // Program changes: the audio thread only hands the number over; the message thread loads the patch.
    for (const int program : {0, 1, 0})
    {
        std::vector<Block> blocks(2);
        blocks[0].midi =
            events({juce::MidiMessage::noteOn(1, 62, 0.8f), juce::MidiMessage::programChange(1, program)});
        blocks[1].midi = events({juce::MidiMessage::noteOff(1, 62)});
        expectRealtimeSafe("a program change", std::move(blocks));

        const auto wanted = program == 0 ? "Glass Echo" : "Dark Room";
        EXPECT_TRUE(test::pumpUntil(
            [&] { return processor->getZorvanPatchManager().getCurrentPatchName() == wanted; }))
            << "program " << program;
        expectRealtimeSafe("after a program change", silentBlocks(6));
    }

    // Settings and project data changed on the message thread between blocks.
    {
        auto& settings = *processor->getUserSettings();
        auto& data = processor->getProcessorData();
        int step = 0;
        for (const auto& change :
             std::vector<std::function<void()>>{
                 [&] { settings.setProperty(Zorvan3AudioProcessor::subBlockProcessingSize, 0, nullptr); },
                 [&] { settings.setProperty(Zorvan3AudioProcessor::subBlockProcessingSize, 3, nullptr); },
                 [&]
                 { settings.setProperty(Zorvan3AudioProcessor::distortionOversamplingFactor, 2, nullptr); },
                 [&] { settings.setProperty(Zorvan3AudioProcessor::modWheelSensitivity, 2, nullptr); },
                 [&] { data.setProperty(Zorvan3AudioProcessor::ReverbPreset, 3, nullptr); },
                 [&] { data.setProperty(Zorvan3AudioProcessor::GlobalTempo, 93.0, nullptr); },
                 [&] { data.setProperty(Zorvan3AudioProcessor::DelayLock, true, nullptr); },
                 [&] { settings.setProperty(Zorvan3AudioProcessor::subBlockProcessingSize, 2, nullptr); }})
        {
            change();
            std::vector<Block> blocks(3);
            blocks[0].midi = events({juce::MidiMessage::noteOn(1, 45 + step, 0.7f)});
            expectRealtimeSafe("after a setting changed", std::move(blocks));
            ++step;
        }
    }

    // MIDI learn: controllers are captured on the audio thread and learnt on the message thread.
    {
        auto& learn = processor->getMidiCCManager().getTree();
        learn.setProperty(MidiCCManager::param, "VCFResonance", nullptr);
        learn.setProperty(MidiCCManager::learn, true, nullptr);
        std::vector<Block> blocks(4);
        for (auto& block : blocks)
            for (int i = 0; i < 40; ++i)
                block.midi.addEvent(juce::MidiMessage::controllerEvent(1, 40 + i % 8, i), i * 6);
        expectRealtimeSafe("controllers captured for learning", std::move(blocks));
        EXPECT_TRUE(test::pumpUntil(
            [&] { return learn.getChildWithProperty(MidiCCManager::id, "VCFResonance").isValid(); }));
        learn.setProperty(MidiCCManager::learn, false, nullptr);
        expectRealtimeSafe("after learning", silentBlocks(2));
    }
}
// "Mono", "Legato" and "Duo" on the one voice they play, with their fallbacks: a key pressed over held keys,
// the newest released (the voice falls back to the key before it, retriggering in "Mono"), an older
// one released, the last one; under Hold a new key replacing the latched one; the mode changed by automation
// on the audio thread while keys sound, and the polyphony with it.
TEST_F(RealtimeGuard, EveryKeyboardModeAndItsFallbacksAllocateNothingAndTakeOnlyTheirOwnLocks)
{
    using juce::MidiMessage;
    const char* const modeNames[] = {"Mono", "Legato", "Duo"};
    auto& synth = processor->getSynthesiser();
    auto* keyboardMode = processor->getParameterTree().getParameter(ParamIDs::KeyboardMode);
    auto* polyphony = processor->getParameterTree().getParameter(ParamIDs::Polyphony);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE(modeNames[mode]);
        keyboardMode->setValueNotifyingHost(keyboardMode->convertTo0to1(static_cast<float>(mode)));
        expectRealtimeSafe("the mode set in the editor", silentBlocks(2));

        // What the voice holds right after the newest key's release, and its gate openings by then.
        ZorvanVoice* voice = nullptr;
        int heldAfterFallback = -1, highestAfterFallback = -1, openingsBefore = 0, openingsAfter = 0;
        std::vector<Block> blocks(12);
        blocks[0].midi = events({MidiMessage::noteOn(1, 48, 0.8f), MidiMessage::noteOn(1, 52, 0.7f)});
        blocks[1].midi = events({MidiMessage::noteOn(1, 55, 0.9f)});
        blocks[2].beforeBlock = [&]
        {
            voice = &static_cast<SynthVoice*>(synth.getLastAllocatedVoice().getValue())->voice;
            openingsBefore = voice->gate.onCount;
        };
        blocks[2].midi = events({MidiMessage::noteOff(1, 55)});
        blocks[3].beforeBlock = [&]
        {
            heldAfterFallback = voice->keyboard.getHeldCount();
            highestAfterFallback = voice->keyboard.getHighest();
            openingsAfter = voice->gate.onCount;
        };
        blocks[3].midi = events({MidiMessage::noteOff(1, 48)});
        blocks[4].midi = events({MidiMessage::noteOn(1, 60, 0.5f), MidiMessage::noteOff(1, 60)});
        blocks[5].midi = events({MidiMessage::noteOff(1, 52)});
        blocks[6].midi = events({MidiMessage::controllerEvent(1, 64, 127), MidiMessage::noteOn(1, 50, 0.8f)});
        blocks[7].midi = events({MidiMessage::noteOff(1, 50), MidiMessage::noteOn(1, 53, 0.8f)});
        blocks[8].midi = events({MidiMessage::noteOn(1, 57, 0.6f), MidiMessage::noteOff(1, 53)});
        blocks[9].midi = events({MidiMessage::controllerEvent(1, 64, 0), MidiMessage::noteOff(1, 57)});
        // Automation on the audio thread: to "Poly" with fewer voices while keys sound, and back.
        blocks[10].midi = events({MidiMessage::noteOn(1, 45, 0.8f), MidiMessage::noteOn(1, 64, 0.8f)});
        blocks[10].beforeBlock = [&]
        {
            keyboardMode->setValueNotifyingHost(1.0f);
            polyphony->setValueNotifyingHost(polyphony->convertTo0to1(4.0f));
        };
        blocks[11].midi = events({MidiMessage::noteOff(1, 45), MidiMessage::noteOff(1, 64)});
        blocks[11].beforeBlock = [&]
        {
            keyboardMode->setValueNotifyingHost(keyboardMode->convertTo0to1(static_cast<float>(mode)));
            polyphony->setValueNotifyingHost(1.0f);
        };
        expectRealtimeSafe("keys over held keys, their fallbacks and Hold", std::move(blocks));

        // The newest key's release fell back to the key before it (in "Duo" to the two keys left),
        // retriggering the envelopes in "Mono" only.
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(heldAfterFallback, 2);
        EXPECT_EQ(highestAfterFallback, 52);
        EXPECT_EQ(openingsAfter - openingsBefore, mode == 0 ? 1 : 0);
        expectRealtimeSafe("after the keys", silentBlocks(4));
    }
}
} // namespace

// Host automation of one delay time on the audio thread, with the time link on: the instrument writes no
// parameter there (nor later on the message thread, with no editor open: the link is the editor's), and
// the write takes no lock and no memory beyond what writing the time with the link off takes.
TEST(RealtimeGuardDelayLink, AutomatingATimeWithTheLinkOnWritesNoOtherParameter)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    auto& tree = processor.getParameterTree();
    auto& left = *tree.getParameter(ParamIDs::DelayTimeL);
    auto& sync = *tree.getParameter(ParamIDs::DelayTimeSync);

    struct Writes : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int index, float) override
        {
            if (index != watched)
                ++count;
        }
        void parameterGestureChanged(int, bool) override {}
        int watched = -1;
        std::atomic<int> count{0};
    } others;
    others.watched = left.getParameterIndex();

    AudioThreadRunner audio;
    std::vector<const void*> unlinked;
    sync.setValueNotifyingHost(0.0f);
    audio.run([&]
              { unlinked = test::LockRecorder::locksTakenBy([&] { left.setValueNotifyingHost(0.3f); }); });

    sync.setValueNotifyingHost(1.0f);
    test::pumpPostedMessages();
    for (auto* p : processor.getParameters())
        p->addListener(&others);
    bool onlyUnlinkedLocks = true;
    std::int64_t allocations = 0;
    audio.run(
        [&]
        {
            test::LockRecorder locks(&unlinked);
            test::AllocationGuard guard;
            left.setValueNotifyingHost(0.6f);
            allocations = guard.getCount();
            onlyUnlinkedLocks = locks.onlyFrom(unlinked);
        });
    EXPECT_EQ(allocations, 0);
    if (test::LockRecorder::isAvailable())
    {
        EXPECT_TRUE(onlyUnlinkedLocks);
    }
    test::pumpPostedMessages();
    EXPECT_EQ(others.count.load(), 0);
    for (auto* p : processor.getParameters())
        p->removeListener(&others);
}
