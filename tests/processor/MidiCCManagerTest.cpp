#include "AllocationGuard.h"
#include "ProcessorFolders.h"
#include "TestHelpers.h"
#include "parameters/AudioThread.h"
#include "processor/MidiCCManager.h"
#include "processor/ParameterLayoutTestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using M = MidiCCManager;

juce::ValueTree mapping(const juce::String& parameterID, int controller)
{
    juce::ValueTree child(M::MAPPING);
    child.setProperty(M::id, parameterID, nullptr);
    child.setProperty(M::cc, controller, nullptr);
    return child;
}

class MidiCCManagerTest : public ::testing::Test
{
protected:
    void makeManager()
    {
        manager = std::make_unique<MidiCCManager>(*host.tree);
        manager->setSampleRate(48000.0);
        settings.addListener(manager.get());
    }

    void TearDown() override
    {
        if (manager != nullptr)
            settings.removeListener(manager.get());
    }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return host.parameter(id); }

    /** Turns a controller while learning, as the block function hands it over, and waits until the learn
        timer has assigned it. */
    void turnWhileLearning(int controller)
    {
        {
            const AudioThread::Scope audio;
            manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, controller, 64));
        }
        ASSERT_TRUE(test::pumpUntil([&] { return holdsController(controller); }));
    }

    bool holdsController(int controller)
    {
        for (const auto& child : manager->getTree())
            if (static_cast<int>(child[M::cc]) == controller)
                return true;
        return false;
    }

    /** A controller as the synthesiser hands it over, on the audio thread. */
    void dispatch(int controller, int value)
    {
        const AudioThread::Scope audio;
        manager->dispatchMidiCC(1, controller, value);
    }

    test::ProcessorFolders folders;
    test::ParameterLayoutHost host;
    juce::ValueTree settings{"user"};
    std::unique_ptr<MidiCCManager> manager;
};

TEST_F(MidiCCManagerTest, WithoutSettingsFileStartsWithDefaults)
{
    makeManager();
    const auto& tree = manager->getTree();
    EXPECT_FALSE(static_cast<bool>(tree[M::learn]));
    EXPECT_EQ(tree[M::param].toString(), "VCO1FreqCoarse");
    EXPECT_EQ(tree.getNumChildren(), 0);
    EXPECT_FALSE(manager->isLearning());
}

TEST_F(MidiCCManagerTest, LearningTwoControllersReassignsTheSameMapping)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);
    ASSERT_TRUE(manager->isLearning());

    turnWhileLearning(74);
    ASSERT_EQ(tree.getNumChildren(), 1);
    EXPECT_EQ(tree.getChild(0)[M::id].toString(), "VCFFreq");
    EXPECT_EQ(static_cast<int>(tree.getChild(0)[M::cc]), 74);

    turnWhileLearning(75);
    ASSERT_EQ(tree.getNumChildren(), 1);
    EXPECT_EQ(static_cast<int>(tree.getChild(0)[M::cc]), 75);

    tree.setProperty(M::learn, false, nullptr);
    EXPECT_FALSE(manager->isLearning());
    EXPECT_EQ(manager->getCapturedCount(), 0);

    // The learnt mapping drives the parameter once learning is off.
    dispatch(75, 127);
    EXPECT_FLOAT_EQ(parameter("VCFFreq").getValue(), 1.0f);
    dispatch(75, 0);
    EXPECT_FLOAT_EQ(parameter("VCFFreq").getValue(), 0.0f);
}

// A message thread that stalls for over a second while learning (a busy host) must not make the audio
// thread allocate: the collector drops stale messages by shrinking its buffer, which the next capture
// would grow again.
TEST_F(MidiCCManagerTest, CapturesAfterAStalledMessageThreadAllocateNothing)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);

    std::int64_t allocations = 0;
    {
        const AudioThread::Scope audio;
        const test::AllocationGuard guard;
        for (int i = 0; i < 40; ++i)
            manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, 21, i));
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        for (int i = 0; i < 40; ++i)
            manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, 74, i));
        allocations = guard.getCount();
    }
    EXPECT_EQ(allocations, 0);
    // Nothing was lost: the last controller turned is the one learnt.
    ASSERT_TRUE(test::pumpUntil([&] { return holdsController(74); }));
}

// The sustain pedal and the channel-mode controllers belong to the instrument and the host: arriving while
// a mapping is learnt (a foot on the pedal, a host's all-notes-off) they leave the intended mapping alone.
TEST_F(MidiCCManagerTest, LearningIgnoresThePedalAndTheChannelModeControllers)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);
    turnWhileLearning(74);

    for (const int cc : {64, 120, 121, 122, 123, 124, 125, 126, 127})
    {
        manager->handleControllerMessage(cc);
        ASSERT_EQ(tree.getNumChildren(), 1);
        EXPECT_EQ(static_cast<int>(tree.getChild(0)[M::cc]), 74) << "controller " << cc;
    }

    // Learning a first mapping from them makes none either.
    tree.setProperty(M::param, "VCFResonance", nullptr);
    manager->handleControllerMessage(64);
    manager->handleControllerMessage(123);
    EXPECT_EQ(tree.getNumChildren(), 1);
    manager->handleControllerMessage(119);
    EXPECT_EQ(tree.getNumChildren(), 2);
}

TEST_F(MidiCCManagerTest, LearningIsUndoableWithTheProcessorsUndoManager)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);
    host.undoManager.beginNewTransaction();
    turnWhileLearning(20);
    ASSERT_EQ(tree.getNumChildren(), 1);
    host.undoManager.undo();
    EXPECT_EQ(tree.getNumChildren(), 0);
}

TEST_F(MidiCCManagerTest, ControllersCapturedInSeveralBlocksAreLearntInArrivalOrder)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);
    {
        // A later block's controller at an earlier position within its block still comes last.
        const AudioThread::Scope audio;
        manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, 30, 1));
        juce::Thread::sleep(2);
        manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, 31, 1));
    }
    ASSERT_TRUE(
        test::pumpUntil([&] { return tree.getNumChildren() == 1 && (int)tree.getChild(0)[M::cc] == 31; }))
        << "learnt " << tree.getChild(0)[M::cc].toString();
}

TEST_F(MidiCCManagerTest, LearningWithoutAKnownTargetIsIgnored)
{
    // A settings file that does not read leaves no "param".
    folders.propsFile().getParentDirectory().createDirectory();
    folders.propsFile().replaceWithText("not a settings file");
    makeManager();
    auto& tree = manager->getTree();
    EXPECT_FALSE(tree.hasProperty(M::param));
    EXPECT_EQ(tree.getNumChildren(), 0);

    manager->handleControllerMessage(10);
    EXPECT_EQ(tree.getNumChildren(), 0);

    tree.setProperty(M::param, "NoSuchParameter", nullptr);
    manager->handleControllerMessage(10);
    EXPECT_EQ(tree.getNumChildren(), 0);
}

TEST_F(MidiCCManagerTest, ValuesAreScaledByParameterKind)
{
    juce::ValueTree stored(M::MIDICC);
    stored.setProperty(M::learn, true, nullptr);
    stored.appendChild(mapping("VCFFreq", 75), nullptr);
    stored.appendChild(mapping("Hold", 64 + 1), nullptr);
    stored.appendChild(mapping("PPCLfoDepth", 1), nullptr);
    stored.appendChild(mapping("VCFResonance", 1), nullptr);
    stored.appendChild(mapping("VCO2Amp", 75), nullptr);
    stored.appendChild(mapping("NoSuchParameter", 75), nullptr);
    folders.writeProps({stored});
    makeManager();
    EXPECT_FALSE(manager->isLearning()) << "a stored learning state never survives a restart";

    const struct
    {
        int sensitivity;
        const char* id;
        int controller, value;
        float expected;
    } cases[] = {
        {0, "VCFFreq", 75, 127, 1.0f},
        {0, "VCFFreq", 75, 0, 0.0f},
        {0, "VCFFreq", 75, 64, 64.0f / 127.0f},
        {0, "VCO2Amp", 75, 64, 64.0f / 127.0f}, // two mappings on one controller both follow it
        {0, "Hold", 65, 64, 1.0f},
        {0, "Hold", 65, 63, 0.0f},
        {0, "Hold", 65, 127, 1.0f},
        {0, "Hold", 65, 0, 0.0f},
        {0, "PPCLfoDepth", 1, 127, 0.1f},
        {1, "PPCLfoDepth", 1, 127, 0.25f},
        {2, "PPCLfoDepth", 1, 127, 1.0f},
        {0, "VCFResonance", 1, 127, 1.0f}, // the mod wheel is only scaled for the PPC LFO depth
    };
    for (const auto& c : cases)
    {
        settings.setProperty(M::modWheelSensitivity, c.sensitivity, nullptr);
        dispatch(c.controller, c.value);
        EXPECT_NEAR(parameter(c.id).getValue(), c.expected, 1.0e-6f)
            << c.id << " cc " << c.controller << " value " << c.value << " sensitivity " << c.sensitivity;
    }
}

TEST_F(MidiCCManagerTest, UnknownSensitivityKeepsTheFactor)
{
    makeManager();
    settings.setProperty(M::modWheelSensitivity, 1, nullptr);
    settings.setProperty(M::modWheelSensitivity, 7, nullptr);
    EXPECT_FLOAT_EQ(manager->getModWheelFactor(), 0.25f);
}

TEST_F(MidiCCManagerTest, MappingEditsReachDispatchWhileAnotherThreadDispatches)
{
    makeManager();
    auto& tree = manager->getTree();
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            const AudioThread::Scope scope;
            int value = 0;
            while (!stop.load())
                manager->dispatchMidiCC(1, 20, (value++) % 128);
        });

    for (int round = 0; round < 200; ++round)
    {
        tree.appendChild(mapping("VCFResonance", 20), nullptr);
        tree.getChild(0).setProperty(M::cc, 21, nullptr);
        tree.removeAllChildren(nullptr);
    }
    stop = true;
    audio.join();

    tree.appendChild(mapping("VCFResonance", 22), nullptr);
    dispatch(22, 127);
    EXPECT_FLOAT_EQ(parameter("VCFResonance").getValue(), 1.0f);
}

// A host may prepare on a thread of its own while the learn timer drains the controllers on the message
// thread: the timer reads the rate the host writes. Learning goes on afterwards at the last rate.
TEST_F(MidiCCManagerTest, AHostPreparingOnItsOwnThreadWhileLearningLeavesLearningWorking)
{
    makeManager();
    auto& tree = manager->getTree();
    tree.setProperty(M::param, "VCFFreq", nullptr);
    tree.setProperty(M::learn, true, nullptr);
    {
        const AudioThread::Scope audio;
        manager->captureControllerMessage(juce::MidiMessage::controllerEvent(1, 21, 64));
    }

    std::atomic<bool> stop{false};
    std::atomic<int> preparations{0};
    std::thread preparing(
        [&]
        {
            while (!stop.load())
                manager->setSampleRate(preparations.fetch_add(1) % 2 == 0 ? 96000.0 : 44100.0);
        });
    for (int tick = 0; tick < 400 || preparations.load() < 50; ++tick)
        manager->timerCallback();
    stop = true;
    preparing.join();
    manager->setSampleRate(44100.0);

    EXPECT_EQ(manager->getSampleRate(), 44100.0);
    turnWhileLearning(74);
}
} // namespace
