#include "gui/editor/EditorFixture.h"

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
    for (int round = 0; round < 50; ++round)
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
