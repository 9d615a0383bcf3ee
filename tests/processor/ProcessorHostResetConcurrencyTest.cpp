#include "ProcessorRig.h"
#include "TestHelpers.h"
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// Named, so that its helpers stay apart from those of the test files compiled beside it.
namespace hostResetConcurrency
{
namespace
{
using P = Zorvan3AudioProcessor;

// A host that plays, with a tempo that moves from block to block.
class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm.load());
        info.setIsPlaying(playing.load());
        return info;
    }
    std::atomic<double> bpm{120.0};
    std::atomic<bool> playing{true};
};

// One instance as a host keeps it: built, played, reset and destroyed on a thread of its own.
struct HostedInstance
{
    std::unique_ptr<P> processor;
    PlayingHead head;
    std::atomic<bool> built{false};
    // Editors the message thread has opened on it so far.
    std::atomic<int> editorsSeen{0};
    // What its thread found wrong: a prepare that did not reach the MIDI learn, a sample that is no number.
    std::atomic<int> staleLearnRates{0};
    std::atomic<int> badSamples{0};
};

// The rates and the longest blocks a host prepares with; blocks come shorter, and longer too.
constexpr double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
constexpr int blockSizes[] = {16, 100, 512, 1024, 4096};
constexpr int longestBlock = 2 * 4096;

juce::MidiBuffer someMidi(std::mt19937& random, int numSamples)
{
    juce::MidiBuffer midi;
    if (numSamples <= 0)
        return midi;
    std::uniform_int_distribution<int> kind(0, 7), position(0, numSamples - 1), key(24, 96), value(0, 127);
    for (int i = std::uniform_int_distribution<int>(0, 5)(random); --i >= 0;)
    {
        const int at = position(random);
        switch (kind(random))
        {
        case 0:
        case 1:
        case 2:
            midi.addEvent(juce::MidiMessage::noteOn(1, key(random), 0.9f), at);
            break;
        case 3:
        case 4:
            midi.addEvent(juce::MidiMessage::noteOff(1, key(random)), at);
            break;
        case 5:
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, value(random)), at);
            break;
        case 6:
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, value(random)), at);
            break;
        default:
            midi.addEvent(juce::MidiMessage::pitchWheel(1, value(random) * 128), at);
            break;
        }
    }
    return midi;
}

// A seeded walk of what a host does with an instance on its processing thread: prepare again at another
// rate and block size (a reset after an export, a changed device), release, play blocks of any length,
// reset, save and restore.
void hostWalk(HostedInstance& instance, unsigned seed, int steps)
{
    std::mt19937 random(seed);
    auto& processor = *instance.processor;
    juce::AudioBuffer<float> buffer(2, longestBlock);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    int block = 512;
    processor.prepareToPlay(48000.0, block);

    for (int step = 0; step < steps; ++step)
    {
        const int action = std::uniform_int_distribution<int>(0, 39)(random);
        if (action < 2)
        {
            processor.releaseResources();
            const double rate = rates[std::uniform_int_distribution<int>(0, std::size(rates) - 1)(random)];
            block = blockSizes[std::uniform_int_distribution<int>(0, std::size(blockSizes) - 1)(random)];
            processor.prepareToPlay(rate, block);
            if (processor.getMidiCCManager().getSampleRate() != rate)
                ++instance.staleLearnRates;
        }
        else if (action == 2)
        {
            processor.reset();
        }
        else if (action == 3)
        {
            processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        }
        else if (action == 4)
        {
            processor.getStateInformation(state);
        }
        else
        {
            const int n = std::uniform_int_distribution<int>(0, std::min(2 * block, longestBlock))(random);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, n);
            auto midi = someMidi(random, n);
            instance.head.bpm = 60.0 + step % 120;
            instance.head.playing = step % 50 != 49;
            processor.processBlock(view, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (!std::isfinite(view.getSample(ch, i)))
                        ++instance.badSamples;
        }
    }
    processor.releaseResources();
}
} // namespace

// Ardour resets every instance after an export, each on one of its processing threads and all at the
// same moment, while the plug-in's message thread runs its timers; a host also saves, restores and asks
// for the tail on a thread of its own, and the user opens the editor and switches MIDI learn meanwhile.
// Whatever a host does with one instance on its thread touches nothing that another thread is using: the
// thread sanitizer's run sees every unguarded access, the address sanitizer's every write past a block.
TEST(ProcessorHostResetConcurrency,
     InstancesBuiltPlayedResetAndDestroyedOnThreadsOfTheirOwnWhileTheMessageThreadLearnsAndTheHostSaves)
{
    test::ProcessorFolders folders;
    constexpr int numInstances = 3;
    const int steps = test::sanitizedBuild ? 16 : 40;
    std::vector<std::unique_ptr<HostedInstance>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back(std::make_unique<HostedInstance>());

    // Set by the message thread once every instance is built and has its editor open: then they all play
    // and are reset at once, as a host resets them all after an export.
    std::atomic<bool> allOpen{false};
    std::atomic<int> played{0};
    std::atomic<bool> hostDone{false};
    std::atomic<bool> editorsDone{false};
    std::atomic<int> destroyed{0};
    std::vector<std::thread> processing;
    for (int i = 0; i < numInstances; ++i)
    {
        processing.emplace_back(
            [&, i]
            {
                auto& instance = *instances[static_cast<size_t>(i)];
                instance.processor = std::make_unique<P>();
                instance.processor->setPlayHead(&instance.head);
                for (const auto& id : {ParamIDs::ReverbState, ParamIDs::DelayState, ParamIDs::DistState})
                    test::setNormalised(*instance.processor, id, 1.0f);
                instance.built = true;
                while (!allOpen.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                hostWalk(instance, static_cast<unsigned>(i + 1), steps);
                ++played;
                // The host closes the editor before it destroys the instances, all at once.
                while (!editorsDone.load())
                    std::this_thread::yield();
                instance.processor->setPlayHead(nullptr);
                instance.processor.reset();
                ++destroyed;
            });
    }

    const juce::StringArray automated{ParamIDs::ReverbSize,    ParamIDs::ReverbPredelay, ParamIDs::DelayTimeL,
                                      ParamIDs::DelayFeedback, ParamIDs::DistGain,       ParamIDs::VCFFreq};
    std::thread host(
        [&]
        {
            std::mt19937 random(7);
            juce::MemoryBlock saved;
            while (played.load() < numInstances)
            {
                auto& instance =
                    instances[std::uniform_int_distribution<size_t>(0, numInstances - 1)(random)];
                if (instance->built.load())
                {
                    auto& processor = *instance->processor;
                    switch (std::uniform_int_distribution<int>(0, 3)(random))
                    {
                    case 0:
                        processor.getStateInformation(saved);
                        break;
                    case 1:
                        if (saved.getSize() > 0)
                            processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                        break;
                    case 2:
                        (void)processor.getTailLengthSeconds();
                        break;
                    default:
                        test::setNormalised(processor,
                                            automated[std::uniform_int_distribution<int>(0, 5)(random)],
                                            std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            hostDone = true;
        });

    // The message thread: the instances get their editors once every one is built (a build waits for this
    // thread to answer its hold, and a thread busy building an editor answers late: on a slow machine later
    // than the build waits, which then goes on without the hold); once all play, one editor closes and opens
    // again at every round. MIDI learn goes on and off, the settings change, and the timers run throughout.
    std::mt19937 random(99);
    std::vector<std::unique_ptr<Zorvan3AudioProcessorEditor>> editors(numInstances);
    for (int round = 0; destroyed.load() < numInstances; ++round)
    {
        if (!editorsDone.load())
        {
            const bool everyBuilt = std::all_of(instances.begin(), instances.end(),
                                                [](const auto& instance) { return instance->built.load(); });
            for (int i = 0; i < numInstances; ++i)
            {
                auto& instance = *instances[static_cast<size_t>(i)];
                if (!instance.built.load())
                    continue;
                auto& processor = *instance.processor;
                auto& editor = editors[static_cast<size_t>(i)];
                if (everyBuilt && (editor == nullptr || (allOpen.load() && round % numInstances == i)))
                {
                    editor.reset();
                    editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
                    ++instance.editorsSeen;
                }
                auto& learn = processor.getMidiCCManager().getTree();
                learn.setProperty(MidiCCManager::param, ParamIDs::VCFFreq, nullptr);
                learn.setProperty(MidiCCManager::learn, !static_cast<bool>(learn[MidiCCManager::learn]),
                                  nullptr);
                processor.getUserSettings()->setProperty(
                    P::subBlockProcessingSize, std::uniform_int_distribution<int>(0, 3)(random), nullptr);
                processor.getProcessorData().setProperty(
                    P::ReverbPreset, std::uniform_int_distribution<int>(0, 4)(random), nullptr);
            }
            allOpen = std::all_of(editors.begin(), editors.end(), [](const auto& e) { return e != nullptr; });
            if (played.load() == numInstances && hostDone.load())
            {
                editors.clear();
                editorsDone = true;
            }
        }
        test::pumpMessages(2);
    }
    for (auto& thread : processing)
        thread.join();
    host.join();

    for (const auto& instance : instances)
    {
        EXPECT_GE(instance->editorsSeen.load(), 1);
        EXPECT_EQ(instance->staleLearnRates.load(), 0) << "a prepare left MIDI learn at another rate";
        EXPECT_EQ(instance->badSamples.load(), 0) << "the output held samples that are no number";
    }
}
} // namespace hostResetConcurrency
