#include "ProcessorRig.h"
#include "parameters/MacroManager.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TK_MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <string_view>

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

// Released keys that stay held, an ADSR that repeats by itself, an AR that the LFO triggers again: the
// chord sounds on long after its release, so the host must play on for ever; switched back, the tail is a
// time again.
TEST_F(ProcessorTail, ReleasedNotesThatSoundOnGiveAnInfiniteTail)
{
    struct Case
    {
        const char* id;
        float on;
    };
    // The AR drives the amplifier ("VCAModSource" off) in its case, the ADSR at full sustain in the others,
    // so that a note that goes on is heard going on.
    for (const auto& c : {Case{"Hold", 1.0f}, Case{"ADSRAutoRepeat", 1.0f}, Case{"AREnvTriggerSource", 1.0f}})
    {
        SCOPED_TRACE(c.id);
        processor.prepareToPlay(tailRate, tailBlock);
        test::setNormalised(processor, "VCAModSource",
                            std::string_view(c.id) == "AREnvTriggerSource" ? 0.0f : 1.0f);
        test::setNormalised(processor, "ADSRSustain", 1.0f);
        const double finite = processor.getTailLengthSeconds();
        ASSERT_TRUE(std::isfinite(finite));
        test::setNormalised(processor, c.id, c.on);

        // A block for the setting to arrive before the keys do, as a host's automation would.
        juce::AudioBuffer<float> buffer(2, tailBlock);
        test::processBlock(processor, buffer, {});
        test::processBlock(processor, buffer, chord(true));
        for (int i = 0; i < 8; ++i)
            test::processBlock(processor, buffer, {});
        test::processBlock(processor, buffer, chord(false));
        // One second past the tail that the setting had no part in.
        const auto blocks = static_cast<int>(std::ceil((finite + 1.0) * tailRate / tailBlock));
        float late = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            test::processBlock(processor, buffer, {});
            if (i >= blocks - 8)
                late = std::max(late, peakOf(buffer));
        }
        EXPECT_GT(juce::Decibels::gainToDecibels(late, -200.0f), -60.0f) << "the notes ended after all";
        EXPECT_EQ(processor.getTailLengthSeconds(), std::numeric_limits<double>::infinity());

        test::setNormalised(processor, c.id, 0.0f);
        EXPECT_NEAR(processor.getTailLengthSeconds(), finite, 1.0e-9);
    }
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

// Macros offset what plays beyond what the host sees: a macro at its top that adds 0.3 to the feedback gives
// the tail of that feedback set directly, and so for the release and the reverb's decay.
TEST_F(ProcessorTail, TheTailCountsWhatTheMacrosAdd)
{
    struct Case
    {
        const char* target;
        float value;
        float amount;
    };
    const Case cases[] = {
        {"DelayFeedback", 0.4f, 0.3f}, {"ADSRRelease", 0.47f, 0.5f}, {"ReverbDecay", 0.2f, 0.2f}};

    for (int index = 0; index < static_cast<int>(std::size(cases)); ++index)
    {
        const auto& c = cases[static_cast<size_t>(index)];
        SCOPED_TRACE(c.target);
        const float original = test::normalised(processor, c.target);

        test::setNormalised(processor, c.target, c.value + c.amount);
        const double expected = processor.getTailLengthSeconds();
        test::setNormalised(processor, c.target, c.value);
        const double hostValueOnly = processor.getTailLengthSeconds();
        ASSERT_GT(expected, hostValueOnly + 0.1);
        ASSERT_LT(expected, P::longestTailSeconds);

        // Each case its own macro: the macros of the cases before rest at 0 and add nothing.
        auto* macro = processor.getMacroManager().getMacro(index);
        ASSERT_NE(macro, nullptr);
        macro->addMapping(c.target);
        macro->setMappingAmount(c.target, c.amount);
        test::setNormalised(processor, getMacroParameterID(index), 1.0f);
        test::processBlock(processor, tailBlock);
        EXPECT_NEAR(processor.getTailLengthSeconds(), expected, 1.0e-3);

        // Down again, the macro adds nothing.
        test::setNormalised(processor, getMacroParameterID(index), 0.0f);
        test::processBlock(processor, tailBlock);
        EXPECT_NEAR(processor.getTailLengthSeconds(), hostValueOnly, 1.0e-3);
        test::setNormalised(processor, c.target, original);
    }
}

// An XMod LFO or envelope on a release time can lengthen it as the note ends: the tail counts the release at
// the top of its modulation (the release times modulate exponentially, four octaves per unit).
TEST_F(ProcessorTail, TheTailCountsTheReachOfTheReleaseModulation)
{
    test::setNormalised(processor, "DelayState", 0.0f);
    test::setNormalised(processor, "ReverbState", 0.0f);
    test::setNormalised(processor, "ARRelease", 0.1f);
    test::setNormalised(processor, "ADSRRelease", 0.4f);
    const double release = processor.getTailLengthSeconds();
    ASSERT_NEAR(release, processor.getParameterTree().getRawParameterValue("ADSRRelease")->load(), 1.0e-6);

    struct Case
    {
        float lfoDepth, envelopeAmount, velocitySensitivity; // real values
        double factor;
    };
    for (const auto& c : {Case{0.25f, 0.0f, 0.0f, 2.0}, Case{0.0f, -0.25f, 0.0f, 2.0},
                          Case{0.25f, 0.25f, 0.0f, 4.0}, Case{0.0f, 0.125f, -1.0f, 2.0}})
    {
        SCOPED_TRACE(juce::String(c.lfoDepth) + " " + juce::String(c.envelopeAmount) + " " +
                     juce::String(c.velocitySensitivity));
        const auto set = [this](const juce::String& id, float real)
        {
            auto* parameter = processor.getParameterTree().getParameter(id);
            parameter->setValueNotifyingHost(parameter->convertTo0to1(real));
        };
        set("ADSRReleaseLfoDepth", c.lfoDepth);
        set("ADSRReleaseEnvAmp", c.envelopeAmount);
        set("ADSRReleaseEnvVelo", c.velocitySensitivity);
        EXPECT_NEAR(processor.getTailLengthSeconds(), release * c.factor, release * 1.0e-4);
    }
}
} // namespace
