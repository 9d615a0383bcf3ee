#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Named, so that its helpers stay apart from those of the test files compiled beside it.
namespace hostRestart
{
namespace
{
using P = Zorvan3AudioProcessor;

constexpr double rate = 24000.0;
constexpr int block = 512;
constexpr float silence = 1.0e-15f;

enum class Restart
{
    prepareAgain, // the host stopped the instrument, then prepared it again
    reset,        // the host asked it to end every sound
};

juce::MidiBuffer chordOn()
{
    juce::MidiBuffer midi;
    for (const int key : {57, 61, 64, 69})
        midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)110), 0);
    return midi;
}

std::vector<float> play(P& processor, int blocks, juce::MidiBuffer first = {})
{
    std::vector<float> output;
    juce::AudioBuffer<float> buffer(2, block);
    for (int i = 0; i < blocks; ++i)
    {
        test::processBlock(processor, buffer, i == 0 ? first : juce::MidiBuffer());
        for (int ch = 0; ch < 2; ++ch)
            output.insert(output.end(), buffer.getReadPointer(ch), buffer.getReadPointer(ch) + block);
    }
    return output;
}

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const auto s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// A chord held into a long delay and reverb, then the host's restart, then silence: what the instance plays.
struct Session
{
    std::vector<float> held;
    std::vector<float> after;
};

Session playAcrossRestart(P& processor, Restart restart)
{
    processor.prepareToPlay(rate, block);
    test::setNormalised(processor, "DelayState", 1.0f);
    test::setNormalised(processor, "ReverbState", 1.0f);
    test::setNormalised(processor, "DelayFeedback", 0.9f);
    test::setNormalised(processor, "ReverbDecay", 0.9f);

    Session session;
    // The keys stay down: their note-offs never come.
    session.held = play(processor, 24, chordOn());
    if (restart == Restart::prepareAgain)
    {
        processor.releaseResources();
        processor.prepareToPlay(rate, block);
    }
    else
    {
        processor.reset();
    }
    session.after = play(processor, 48);
    return session;
}

class ProcessorRestart : public ::testing::TestWithParam<Restart>
{
protected:
    test::ProcessorFolders folders;
};

// No note, echo or reverb tail from before a host's restart sounds after it: the output is silent.
TEST_P(ProcessorRestart, NothingPlayedBeforeSoundsAfter)
{
    P processor;
    const auto session = playAcrossRestart(processor, GetParam());
    ASSERT_GT(peakOf(session.held), 0.05f);
    // Silent: below -300 dBFS, where only the delay's bias against denormal numbers (1e-20) lies.
    EXPECT_LT(peakOf(session.after), silence);

    // The instrument plays on after the restart.
    EXPECT_GT(peakOf(play(processor, 8, chordOn())), 0.05f);
}

// Two fresh instances fed the same calls, a restart among them, give the same output to the bit.
TEST_P(ProcessorRestart, FreshInstancesFedTheSameCallsPlayTheSame)
{
    Session sessions[2];
    for (auto& session : sessions)
    {
        P processor;
        session = playAcrossRestart(processor, GetParam());
        const auto again = play(processor, 8, chordOn());
        session.after.insert(session.after.end(), again.begin(), again.end());
    }
    ASSERT_EQ(sessions[0].held.size(), sessions[1].held.size());
    ASSERT_EQ(sessions[0].after.size(), sessions[1].after.size());
    EXPECT_EQ(std::memcmp(sessions[0].held.data(), sessions[1].held.data(),
                          sessions[0].held.size() * sizeof(float)),
              0);
    EXPECT_EQ(std::memcmp(sessions[0].after.data(), sessions[1].after.data(),
                          sessions[0].after.size() * sizeof(float)),
              0);
}

INSTANTIATE_TEST_SUITE_P(HostRestarts, ProcessorRestart,
                         ::testing::Values(Restart::prepareAgain, Restart::reset),
                         [](const auto& instance)
                         { return instance.param == Restart::prepareAgain ? "PrepareAgain" : "Reset"; });
} // namespace
} // namespace hostRestart
