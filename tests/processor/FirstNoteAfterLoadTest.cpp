#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

/*
    The first note after a patch load plays at the patch's own level: a loud sound the load cut off (every
    parameter at one end, or at seeded random values, playing for half a second without a key) leaves
    nothing in the voices that the next note brings back. Its level (the note's RMS and its peak over 0.9 s)
    against the same note in a new instance that loaded the same patch.
*/
namespace firstNote
{
namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr int noteBlocks = 78; // 0.9 s

struct Level
{
    double rms = 0.0;
    float peak = 0.0f;
};

Level playNote(Zorvan3AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer on;
    on.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    Level level;
    double sum = 0.0;
    for (int i = 0; i < noteBlocks; ++i)
    {
        test::processBlock(processor, buffer, i == 0 ? on : juce::MidiBuffer());
        for (int ch = 0; ch < 2; ++ch)
        {
            level.peak = std::max(level.peak, buffer.getMagnitude(ch, 0, block));
            const double r = buffer.getRMSLevel(ch, 0, block);
            sum += r * r;
        }
    }
    level.rms = std::sqrt(sum / (2.0 * noteBlocks));
    return level;
}

enum class Before
{
    allTop,
    allBottom,
    random
};
} // namespace

class FirstNoteAfterPatchLoad : public ::testing::TestWithParam<Before>
{
};

TEST_P(FirstNoteAfterPatchLoad, PlaysAtThePatchsOwnLevel)
{
    test::ProcessorFolders folders;
    Zorvan3AudioProcessor fresh;
    fresh.prepareToPlay(rate, block);
    fresh.loadDefaultPatch();
    const Level own = playNote(fresh);
    ASSERT_GT(own.rms, 1.0e-3);

    Zorvan3AudioProcessor processor;
    processor.prepareToPlay(rate, block);
    std::mt19937 random(107);
    std::uniform_real_distribution<float> anywhere(0.0f, 1.0f);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(GetParam() == Before::allTop      ? 1.0f
                                         : GetParam() == Before::allBottom ? 0.0f
                                                                           : anywhere(random));
    juce::AudioBuffer<float> buffer(2, block);
    for (int i = 0; i < 43; ++i)
        test::processBlock(processor, buffer);
    processor.loadDefaultPatch();
    const Level first = playNote(processor);

    EXPECT_NEAR(first.rms / own.rms, 1.0, 0.2) << first.rms << " against " << own.rms;
    EXPECT_LE(first.peak, 1.5f * own.peak) << "against " << own.peak;
}

std::string beforeName(const ::testing::TestParamInfo<Before>& before)
{
    return before.param == Before::allTop      ? "EveryParameterAtItsTop"
           : before.param == Before::allBottom ? "EveryParameterAtItsBottom"
                                               : "SeededRandomValues";
}

INSTANTIATE_TEST_SUITE_P(Processor, FirstNoteAfterPatchLoad,
                         ::testing::Values(Before::allTop, Before::allBottom, Before::random), beforeName);
} // namespace firstNote
