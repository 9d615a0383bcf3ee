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

namespace freeRunningRestart
{
namespace
{
using P = Zorvan3AudioProcessor;

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int bounceBlocks = 120; // 1.28 s

// The default patch made free-running: the ADSR repeats at every LFO cycle and drives the amplifier, so a
// voice sounds without a key; with noise, the sample-and-hold, an XMod LFO on the cutoff and every effect.
void makeFreeRunning(P& processor)
{
    const auto set = [&processor](const juce::String& id, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set("ADSRAutoRepeat", 1.0f);
    set("ADSREnvTriggerSource", 1.0f);
    set("VCAModSource", 1.0f);
    set("LFOFreq", 3.0f);
    set("NoiseAmp", 0.2f);
    set("SHLevel2", 0.5f);
    set("SHSource2", 1.0f);
    set("VCFLfoModSource", 1.0f);
    set("VCFLfoModDepth", 0.3f);
    set("VCFFreqLfoDepth", 0.4f);
    set("DistState", 1.0f);
    set("DelayState", 1.0f);
    set("ReverbState", 1.0f);
    set("ReverbMix", 0.4f);
    // What moves on its own besides: analogue variation, the performance LFO, XMod LFOs of a random shape
    // on a voice's pitch and on the output.
    set("Vintage", 1.0f);
    set("PPCLfoDepth", 0.2f);
    set("VCO1FreqCoarseLfoDepth", 0.3f);
    set("VCO1FreqCoarseLfoShape", 9.0f);
    set("OutputAmpLfoDepth", 0.2f);
    set("OutputAmpLfoShape", 7.0f);
}

std::vector<float> bounce(P& processor, int blocks)
{
    return hostRestart::play(processor, blocks);
}

class FreeRunningRestart : public ::testing::TestWithParam<hostRestart::Restart>
{
protected:
    void restart(P& processor)
    {
        if (GetParam() == hostRestart::Restart::prepareAgain)
        {
            processor.releaseResources();
            processor.prepareToPlay(rate, block);
        }
        else
        {
            processor.reset();
        }
    }

    test::ProcessorFolders folders;
};

std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first])
        ++first;
    return first;
}

// What a host bounces after each of its restarts is what a new instance bounces, to the bit: the chord held
// before is gone, and the free-running voice, the modulators that run on their own, the analogue variation
// and the effects start as they did there. Restarts at points across the voice's LFO cycle (a third of a
// second), with a chord held down across some of them and let go before others.
TEST_P(FreeRunningRestart, BouncesAfterRestartsAreAFreshInstancesToTheBit)
{
    std::vector<float> fresh;
    {
        P processor;
        makeFreeRunning(processor);
        processor.prepareToPlay(rate, block);
        fresh = bounce(processor, bounceBlocks);
    }
    ASSERT_GT(hostRestart::peakOf(fresh), 0.01f) << "the free-running voice sounds without a key";

    P processor;
    makeFreeRunning(processor);
    processor.prepareToPlay(rate, block);
    juce::MidiBuffer chordOff;
    for (const int key : {57, 61, 64, 69})
        chordOff.addEvent(juce::MidiMessage::noteOff(1, key), 0);
    // Eight points a cycle apart by an eighth of it, and one more: restarts land all over the cycle.
    constexpr int points = 9;
    for (int point = 0; point < points; ++point)
    {
        hostRestart::play(processor, 3 + 4 * point,
                          point % 3 == 0 ? juce::MidiBuffer() : hostRestart::chordOn());
        if (point % 3 == 1)
            hostRestart::play(processor, 1, chordOff);
        restart(processor);
        const auto again = bounce(processor, bounceBlocks);
        ASSERT_EQ(again.size(), fresh.size());
        const auto first = firstDifference(again, fresh);
        EXPECT_EQ(first, fresh.size())
            << "restart " << point << ": the first sample that differs is " << first << " ("
            << again[first % again.size()] << " against " << fresh[first % fresh.size()] << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(HostRestarts, FreeRunningRestart,
                         ::testing::Values(hostRestart::Restart::prepareAgain, hostRestart::Restart::reset),
                         [](const auto& instance) {
                             return instance.param == hostRestart::Restart::prepareAgain ? "PrepareAgain"
                                                                                         : "Reset";
                         });
} // namespace
} // namespace freeRunningRestart
