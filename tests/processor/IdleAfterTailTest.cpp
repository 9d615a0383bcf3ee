#include "ProcessorRig.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>

/*
    Effects whose tails have fallen below the floor do no more work: after a loud chord into a long reverb
    and echoes, within a second of the output staying at or below 1e-8 the reverb sleeps and the delay
    sleeps, as in a new instance, at every reverb mix; and a note played then sounds.
*/
namespace idleAfterTail
{
namespace
{
constexpr double rate = 24000.0;
constexpr int block = 512;
// The effects' floor is 1e-8 at their own outputs; the output stage takes 4 dB off and the default patch's
// output level a little more, so the instrument's output is below this once the effects are below theirs.
constexpr float floorLevel = 1.0e-9f;

void set(Zorvan3AudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}
} // namespace

class IdleAfterTail : public ::testing::TestWithParam<float>
{
};

TEST_P(IdleAfterTail, EffectsBelowTheFloorSleepWithinASecond)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    processor.prepareToPlay(rate, block);
    using namespace ParamIDs;
    set(processor, ReverbState, 1.0f);
    set(processor, ReverbMix, GetParam());
    set(processor, ReverbDecay, 0.7f);
    set(processor, DelayState, 1.0f);
    set(processor, DelayAmount, 1.0f);
    set(processor, DelayFeedback, 0.5f);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer chord;
    for (const int key : {48, 55, 60, 64, 67, 72})
        chord.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(127)), 0);
    test::processBlock(processor, buffer, chord);
    for (int i = 0; i < 20; ++i)
        test::processBlock(processor, buffer);
    juce::MidiBuffer release;
    for (const int key : {48, 55, 60, 64, 67, 72})
        release.addEvent(juce::MidiMessage::noteOff(1, key), 0);
    test::processBlock(processor, buffer, release);

    // The output falls below the floor, then stays there a second: by then nothing computes a tail.
    const int second = static_cast<int>(rate) / block + 1;
    const int limit = static_cast<int>(120.0 * rate) / block;
    int quietBlocks = 0, blocks = 0;
    for (; blocks < limit && quietBlocks < second; ++blocks)
    {
        test::processBlock(processor, buffer);
        const bool quiet =
            std::max(buffer.getMagnitude(0, 0, block), buffer.getMagnitude(1, 0, block)) <= floorLevel;
        quietBlocks = quiet ? quietBlocks + 1 : 0;
    }
    ASSERT_EQ(quietBlocks, second) << "the tail is still heard after two minutes";
    EXPECT_TRUE(processor.getReverbStage().isSleeping()) << "after " << blocks * block / rate << " s";
    EXPECT_TRUE(processor.getDelayStage().isSleeping() || processor.getDelayStage().isIdle());

    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    test::processBlock(processor, buffer, note);
    test::processBlock(processor, buffer);
    EXPECT_GT(buffer.getMagnitude(0, 0, block), 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P(Processor, IdleAfterTail, ::testing::Values(1.0f, 0.3f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& mix)
                         { return "Mix" + std::to_string(static_cast<int>(mix.param * 100.0f)); });
} // namespace idleAfterTail
