#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/Zorvan_Effect_Panel_Base.h"
#include "parameters/TK_ProcessorParameterBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A host whose tempo moves from block to block, set on the audio thread itself as hosts do.
class EditorLifecycleTempoHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm.load());
        info.setIsPlaying(true);
        return info;
    }
    std::atomic<double> bpm{120.0};
};

// A project saved with one effect section locked; the instance then unlocks it again.
juce::MemoryBlock editorLifecycleProjectWithLock(Zorvan3AudioProcessor& processor,
                                                 const juce::Identifier& lock)
{
    auto& data = processor.getProcessorData();
    data.setProperty(lock, true, nullptr);
    juce::MemoryBlock project;
    processor.getStateInformation(project);
    data.setProperty(lock, false, nullptr);
    return project;
}

// The lock switch of the first effect panel in the component's tree.
juce::Button* editorLifecycleFirstLockSwitch(juce::Component& component)
{
    if (auto* panel = dynamic_cast<Zorvan_Effect_Panel_Base*>(&component))
        return &panel->lockSwitch.imageSwitch;
    for (auto* child : component.getChildren())
        if (auto* found = editorLifecycleFirstLockSwitch(*child))
            return found;
    return nullptr;
}
} // namespace

TEST(EditorLifecycleConcurrency,
     OpensClosesResizesAndSwitchesWhileNotesPlayAndTheTempoMovesAndAProjectIsRestoredWhileOpen)
{
    using P = Zorvan3AudioProcessor;
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    EditorLifecycleTempoHead head;
    processor.setPlayHead(&head);
    processor.prepareToPlay(48000.0, 128);
    juce::MemoryBlock project;
    processor.getStateInformation(project);

    // The audio thread plays on while the project is restored on this one.
    std::atomic<bool> playing{true};
    auto play = [&]
    {
        juce::AudioBuffer<float> buffer(2, 128);
        for (int block = 0; playing.load(); ++block)
        {
            juce::MidiBuffer midi;
            const auto note = 48 + block / 8 % 24;
            if (block % 8 == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
            else if (block % 8 == 4)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            head.bpm = 90.0 + block % 60;
            processor.processBlock(buffer, midi);
        }
    };
    std::thread audio(play);

    auto& settings = *processor.getUserSettings();
    // A sanitized build looks for what the threads do to memory: twenty editors, every skin in both views and
    // two restores among them, show that as well as fifty.
    const int rounds = test::sanitizedBuild ? 20 : 50;
    for (int round = 0; round < rounds; ++round)
    {
        auto editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
        // A drag: the host offers a size, the editor keeps its view's proportions.
        editor->setSize(700 + round * 13, 400 + round * 7);
        settings.setProperty(P::EditorSkin, round % 3, nullptr);
        settings.setProperty(P::isExtended, round % 2 == 0, nullptr);
        if (round % 10 == 5)
            processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        test::pumpMessages(1);
        EXPECT_EQ(editor->getBounds(), editor->getSizeForWidth(editor->getWidth()));
    }
    playing = false;
    audio.join();
    processor.setPlayHead(nullptr);
}

TEST(EditorLifecycleConcurrency,
     AProjectRestoredOnAHostThreadWhileTheEditorOpensAndClosesReachesItsTreeOnTheMessageThread)
{
    using P = Zorvan3AudioProcessor;
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    auto& data = processor.getProcessorData();
    const auto project = editorLifecycleProjectWithLock(processor, P::DelayLock);

    // The editor's panels listen to "processor_data" as this does: only ever on the message thread.
    struct MessageThreadWatcher : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { check(); }
        void valueTreeRedirected(juce::ValueTree&) override { check(); }
        void check()
        {
            if (!juce::MessageManager::existsAndIsCurrentThread())
                ++offThread;
        }
        std::atomic<int> offThread{0};
    } watcher;
    data.addListener(&watcher);

    std::atomic<bool> restoring{true};
    std::atomic<int> restores{0};
    std::thread host(
        [&]
        {
            while (restoring.load())
            {
                processor.setStateInformation(project.getData(), static_cast<int>(project.getSize()));
                ++restores;
            }
        });
    for (int round = 0; round < 10 || restores.load() < 3; ++round)
    {
        auto editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
        test::pumpMessages(1);
        editor.reset();
        test::pumpMessages(1);
    }
    restoring = false;
    host.join();

    // The last restore unlocked the delay for its values; its "processor_data" locks it again.
    auto& delayAmount =
        dynamic_cast<TK_ProcessorParameterBase&>(*processor.getParameterTree().getParameter("DelayAmount"));
    EXPECT_TRUE(
        test::pumpUntil([&] { return static_cast<bool>(data[P::DelayLock]) && delayAmount.locked.load(); }));
    EXPECT_EQ(watcher.offThread.load(), 0);
    data.removeListener(&watcher);
}

TEST(EditorLifecycleConcurrency, AProjectSavedWhileARestoreWaitsForTheMessageThreadHoldsTheRestoredData)
{
    using P = Zorvan3AudioProcessor;
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    auto& data = processor.getProcessorData();
    const auto project = editorLifecycleProjectWithLock(processor, P::ReverbLock);

    std::thread([&]
                { processor.setStateInformation(project.getData(), static_cast<int>(project.getSize())); })
        .join();
    EXPECT_FALSE(static_cast<bool>(data[P::ReverbLock])) << "the tree changes on the message thread only";

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    const auto* savedData = xml->getChildByName(P::processor_data.toString());
    ASSERT_NE(savedData, nullptr);
    EXPECT_TRUE(savedData->getBoolAttribute(P::ReverbLock.toString()));

    EXPECT_TRUE(test::pumpUntil([&] { return static_cast<bool>(data[P::ReverbLock]); }));
}

// A host saves its project on a thread of its own while the user drags the editor's size and clicks an effect
// lock and the host's tempo moves: the save reads the settings and "processor_data" whole, never while the
// message thread writes them (the thread sanitizer's run sees every unguarded read).
TEST(EditorLifecycleConcurrency,
     AProjectSavedOnAHostThreadWhileTheEditorResizesALockIsClickedAndTheTempoMoves)
{
    using P = Zorvan3AudioProcessor;
    test::EditorFixture fixture;
    auto& processor = fixture.processor;
    EditorLifecycleTempoHead head;
    processor.setPlayHead(&head);
    processor.prepareToPlay(48000.0, 64);
    auto& editor = fixture.open();
    auto* lock = editorLifecycleFirstLockSwitch(editor);
    ASSERT_NE(lock, nullptr);

    std::atomic<bool> saving{true};
    std::atomic<int> saves{0};
    std::atomic<int> incomplete{0};
    std::thread host(
        [&]
        {
            while (saving.load() || saves.load() < 3)
            {
                juce::MemoryBlock project;
                processor.getStateInformation(project);
                const auto xml = juce::AudioProcessor::getXmlFromBinary(project.getData(),
                                                                        static_cast<int>(project.getSize()));
                if (xml == nullptr || xml->getChildByName(P::processor_data.toString()) == nullptr)
                    ++incomplete;
                ++saves;
            }
        });

    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    for (int round = 0; round < 8; ++round)
    {
        editor.setSize(800 + round * 17, 500 + round * 9);
        test::EditorFixture::click(*lock);
        head.bpm = 100.0 + round;
        processor.processBlock(buffer, midi); // the tempo mirror writes it into "processor_data" shortly
        test::pumpMessages(40);
    }
    saving = false;
    host.join();
    processor.setPlayHead(nullptr);

    EXPECT_EQ(incomplete.load(), 0);
    EXPECT_TRUE(test::pumpUntil(
        [&] { return static_cast<double>(processor.getProcessorData()[P::GlobalTempo]) == 107.0; }));
}
