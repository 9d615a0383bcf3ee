#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using P = Zorvan3AudioProcessor;

// A low rate keeps the long render cheap (also under the sanitizers); the tail is a time, not a count.
constexpr double tailRate = 24000.0;
constexpr int tailBlock = 1024;

juce::MidiBuffer chord(bool on)
{
    juce::MidiBuffer midi;
    for (const int key : {57, 61, 64, 69})
        midi.addEvent(
            on ? juce::MidiMessage::noteOn(1, key, (juce::uint8)110) : juce::MidiMessage::noteOff(1, key), 0);
    return midi;
}

float peakOf(const juce::AudioBuffer<float>& buffer)
{
    return std::max(buffer.getMagnitude(0, 0, buffer.getNumSamples()),
                    buffer.getMagnitude(1, 0, buffer.getNumSamples()));
}

class ProcessorTail : public ::testing::Test
{
protected:
    ProcessorTail() { processor.prepareToPlay(tailRate, tailBlock); }

    test::ProcessorFolders folders;
    P processor;
};

// Hosts that honour the reported tail stop rendering once it has passed: past it the output of a chord
// played with the default patch has faded below -90 dBFS.
TEST_F(ProcessorTail, TheReportedTailCoversTheDefaultPatchsEchoes)
{
    juce::AudioBuffer<float> buffer(2, tailBlock);
    float heldPeak = 0.0f;
    for (int i = 0; i < 24; ++i)
    {
        test::processBlock(processor, buffer, i == 0 ? chord(true) : juce::MidiBuffer());
        heldPeak = std::max(heldPeak, peakOf(buffer));
    }
    ASSERT_GT(heldPeak, 0.05f);

    const double tail = processor.getTailLengthSeconds();
    ASSERT_GT(tail, 1.0);
    ASSERT_LT(tail, 60.0);

    const auto tailBlocks = static_cast<int>(std::ceil(tail * tailRate / tailBlock));
    float lateTail = 0.0f;
    float afterTail = 0.0f;
    for (int i = 0; i < tailBlocks + 8; ++i)
    {
        test::processBlock(processor, buffer, i == 0 ? chord(false) : juce::MidiBuffer());
        if (i >= tailBlocks)
            afterTail = std::max(afterTail, peakOf(buffer));
        else if (i >= tailBlocks / 2 && i < tailBlocks / 2 + 8)
            lateTail = std::max(lateTail, peakOf(buffer));
    }
    EXPECT_LT(juce::Decibels::gainToDecibels(afterTail, -200.0f), -90.0f) << "tail " << tail << " s";
    // Halfway through the reported tail the echoes still ring: the tail is not merely long.
    EXPECT_GT(juce::Decibels::gainToDecibels(lateTail, -200.0f), -150.0f) << "tail " << tail << " s";
}

// The tail follows the effects as they are set now: longer echoes, longer tail; both effects off, only the
// voices' release.
TEST_F(ProcessorTail, TheTailFollowsTheEffectsSettings)
{
    const double initial = processor.getTailLengthSeconds();

    test::setNormalised(processor, "DelayFeedback", 0.5f);
    const double moreFeedback = processor.getTailLengthSeconds();
    EXPECT_GT(moreFeedback, initial);

    test::setNormalised(processor, "ReverbDecay", 0.95f);
    EXPECT_GT(processor.getTailLengthSeconds(), moreFeedback);

    test::setNormalised(processor, "DelayState", 0.0f);
    test::setNormalised(processor, "ReverbState", 0.0f);
    const double voicesOnly = processor.getTailLengthSeconds();
    EXPECT_LT(voicesOnly, initial);
    EXPECT_GT(voicesOnly, 0.0);

    // Bounded whatever the settings.
    test::setNormalised(processor, "DelayState", 1.0f);
    test::setNormalised(processor, "ReverbState", 1.0f);
    test::setNormalised(processor, "DelayFeedback", 1.0f);
    test::setNormalised(processor, "ReverbDecay", 1.0f);
    test::setNormalised(processor, "ReverbSize", 1.0f);
    test::setNormalised(processor, "DelayTimeL", 1.0f);
    const double longest = processor.getTailLengthSeconds();
    EXPECT_TRUE(std::isfinite(longest));
    EXPECT_LE(longest, 60.0);
}
} // namespace
