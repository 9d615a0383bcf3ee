#include "engine/SignalAnalysis.h"
#include "engine/VoiceRig.h"
#include "engine/VoiceStageRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

// How a voice divides the host's blocks into control sub-blocks, and what any block size renders.
namespace
{
using test::VoiceRig;

std::vector<int> subBlocksOfLastCall(ZorvanVoice& voice)
{
    std::vector<int> lengths;
    for (int i = 0; i < std::min(voice.getNumLoggedSubBlocks(), ZorvanVoice::subBlockLogSize); ++i)
        lengths.push_back(voice.getLoggedSubBlock(i));
    return lengths;
}

std::vector<int> expectedRun(int first, int total, int length)
{
    std::vector<int> run{first};
    for (int done = first; done < total; done += length)
        run.push_back(std::min(length, total - done));
    return run;
}

struct PlainCase
{
    int maxSubBlock;
    int blockSize;
};

class VoiceSubBlocks : public ::testing::TestWithParam<PlainCase>
{
};

// Without an LFO boundary in the block, sub-blocks are as long as allowed; the last one takes the rest.
TEST_P(VoiceSubBlocks, BlockWithoutBoundaryRendersInLongestSubBlocks)
{
    const auto c = GetParam();
    VoiceRig rig(c.blockSize);
    for (int i = 0; i < test::SynthRig::numVoices; ++i)
        rig.rig.voice(i).setMaxSubBlock(c.maxSubBlock);
    rig.noteOn(60);
    rig.render(c.blockSize);

    const int limit = std::min(c.maxSubBlock, ZorvanVoice::longestSubBlock);
    // Every voice renders, sounding or not.
    for (int v : {0, 7, 15})
        EXPECT_EQ(subBlocksOfLastCall(rig.voice(v)),
                  expectedRun(std::min(limit, c.blockSize), c.blockSize, limit))
            << "voice " << v;
}

INSTANTIATE_TEST_SUITE_P(Voice, VoiceSubBlocks,
                         ::testing::Values(PlainCase{64, 512}, PlainCase{32, 512}, PlainCase{8, 100},
                                           PlainCase{64, 1000}, PlainCase{32, 5}, PlainCase{1 << 20, 8192}));

// At an LFO half period the sub-block ends on the boundary; the rest of the block follows at that length
// (never longer than a sub-block before it), and the next block starts at the full length again.
TEST(VoiceSubBlocks, LfoBoundaryShortensTheRestOfTheBlock)
{
    VoiceRig rig(8192);
    rig.set(ParamIDs::LFOFreq, 20.0f); // a half period every 1200 samples at 48 kHz
    rig.noteOn(60);
    rig.render(256); // the new rate arrives
    rig.render(4096);

    auto& voice = rig.voice(0);
    const auto first = subBlocksOfLastCall(voice);
    ASSERT_EQ(std::accumulate(first.begin(), first.end(), 0), 4096);

    // Boundaries: the ends of the sub-blocks after which the length drops.
    std::vector<int> boundaries;
    int at = 0;
    for (std::size_t i = 0; i + 1 < first.size(); ++i)
    {
        at += first[i];
        if (i == 0 ? first[0] < 64 : first[i] < first[i - 1])
            boundaries.push_back(at);
    }
    ASSERT_GE(boundaries.size(), 1u);
    // After the first boundary every sub-block is at most as long as the one that ended on it.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_LE(first[i], first[i - 1]);

    // The next boundary, a half period after the last one seen, falls 10 samples into a 512-sample block.
    int next = boundaries.back() + 1200;
    while (next - 10 <= 4096)
        next += 1200;
    rig.render(next - 10 - 4096);
    rig.render(512);
    const auto shortened = subBlocksOfLastCall(voice);
    ASSERT_GE(shortened.size(), 2u);
    EXPECT_NEAR(shortened.front(), 10, 1);
    EXPECT_EQ(shortened, expectedRun(shortened.front(), 512, shortened.front()));

    rig.render(512);
    const auto after = subBlocksOfLastCall(voice);
    EXPECT_EQ(after.front(), 64);
}

// A dormant voice steps its LFO through the same control steps as one that renders them in full, also where
// a boundary leaves the rest of a block in steps of a few samples, and its phase stays the same to the bit.
TEST(VoiceSubBlocks, DormantVoiceStepsAsARenderingOne)
{
    VoiceRig dormant(8192), rendering(8192);
    for (auto* rig : {&dormant, &rendering})
    {
        rig->set(ParamIDs::LFOFreq, 37.0f);
        for (int i = 0; i < test::SynthRig::numVoices; ++i)
        {
            rig->voice(i).setMaxSubBlock(29);
            rig->voice(i).allowDormancy(rig == &dormant);
        }
        rig->render(256); // the new rate arrives
    }

    const int lengths[] = {256, 77, 1, 512, 31, 300, 4096};
    bool cutShort = false;
    for (int round = 0; round < 40; ++round)
    {
        const int n = lengths[round % 7];
        dormant.render(n);
        rendering.render(n);
        ASSERT_TRUE(dormant.voice(5).isDormant());
        EXPECT_EQ(subBlocksOfLastCall(dormant.voice(5)), subBlocksOfLastCall(rendering.voice(5))) << round;
        ASSERT_EQ(dormant.voice(5).getLfoPhase(), rendering.voice(5).getLfoPhase()) << round;
        const auto steps = subBlocksOfLastCall(dormant.voice(5));
        for (std::size_t i = 0; i + 1 < steps.size(); ++i)
            cutShort = cutShort || steps[i] < 29;
    }
    // Boundaries fell inside the blocks and cut the steps after them short.
    EXPECT_TRUE(cutShort);
}

// A dormant voice left alone sleeps: its blocks only count their samples. Woken by a tempo change, a
// read or a note, it stands where a voice that rendered every step stands: the same sub-blocks, the LFO
// phase within double rounding, and a note after the sleep sounds the same.
TEST(VoiceSubBlocks, SleepingVoiceWakesWhereARenderingOneStands)
{
    VoiceRig sleeping(8192), rendering(8192);
    for (auto* rig : {&sleeping, &rendering})
    {
        rig->plainTone();
        rig->set(ParamIDs::LFOFreq, 37.0f);
        rig->set(ParamIDs::LFORetrigger, 0.0f);
        rig->set(ParamIDs::VCFLfoModDepth, 0.5f);
        for (int i = 0; i < test::SynthRig::numVoices; ++i)
        {
            rig->voice(i).setMaxSubBlock(29);
            rig->voice(i).allowDormancy(rig == &sleeping);
        }
        rig->render(256);
    }

    const auto expectSameState = [&](const char* when)
    {
        SCOPED_TRACE(when);
        for (int v : {0, 5, 15})
        {
            EXPECT_EQ(subBlocksOfLastCall(sleeping.voice(v)), subBlocksOfLastCall(rendering.voice(v)));
            EXPECT_NEAR(sleeping.voice(v).getLfoPhase(), rendering.voice(v).getLfoPhase(), 1.0e-12);
        }
    };

    const int lengths[] = {256, 77, 1, 512, 31, 300, 4096};
    for (int round = 0; round < 60; ++round)
    {
        sleeping.render(lengths[round % 7]);
        rendering.render(lengths[round % 7]);
    }
    EXPECT_TRUE(sleeping.voice(5).isAsleep());
    expectSameState("read after a sleep");

    sleeping.render(256);
    rendering.render(256);
    ASSERT_TRUE(sleeping.voice(5).isAsleep());
    // The synchronised LFO takes the new tempo where the steps before it end.
    for (auto* rig : {&sleeping, &rendering})
    {
        rig->set(ParamIDs::LFOSync, 1.0f);
        rig->render(512);
        rig->render(5000);
        rig->rig.host.timeUnit.setBpm(97.0);
        rig->render(3000);
    }
    expectSameState("after a tempo change");

    // A setting changed on another thread, the wheel and a new longest sub-block wake it as well.
    for (auto* rig : {&sleeping, &rendering})
    {
        rig->render(3000);
        rig->set(ParamIDs::VCFLfoModDepth, 0.25f);
        rig->render(700);
        rig->send(juce::MidiMessage::pitchWheel(1, 9000));
        rig->render(2000);
        for (int i = 0; i < test::SynthRig::numVoices; ++i)
            rig->voice(i).setMaxSubBlock(17);
        rig->render(4000);
    }
    EXPECT_TRUE(sleeping.voice(5).isAsleep());
    expectSameState("after a setting, the wheel and a new sub-block limit");

    for (auto* rig : {&sleeping, &rendering})
    {
        rig->render(20000);
        rig->noteOn(57);
        rig->render(8192);
    }
    ASSERT_EQ(sleeping.length(), rendering.length());
    double largest = 0.0;
    for (std::size_t i = 0; i < sleeping.length(); ++i)
        largest = std::max({largest, static_cast<double>(std::fabs(sleeping.left[i] - rendering.left[i])),
                            static_cast<double>(std::fabs(sleeping.right[i] - rendering.right[i]))});
    EXPECT_LT(largest, 1.0e-6);
    EXPECT_GT(measure::rms(sleeping.left, sleeping.length() - 8192, sleeping.length()), 0.01);
}

// Blocks of any length, down to one sample and beyond the voices' 8192-sample buffers, render the same
// chord: finite, unclipped, at the same level and pitch.
TEST(VoiceBlockSizes, AnyHostBlockSizeRendersTheSameChord)
{
    const auto renderChord = [](int blockSize, int maxSubBlock, int length)
    {
        VoiceRig rig(blockSize);
        rig.set(ParamIDs::KeyboardMode, 3.0f);
        rig.plainTone();
        rig.set(ParamIDs::VCO1Amp, 0.2f);
        for (int i = 0; i < test::SynthRig::numVoices; ++i)
            rig.rig.voice(i).setMaxSubBlock(maxSubBlock);
        rig.render(64); // the keyboard mode arrives before the notes
        for (int key : {45, 52, 57, 61})
            rig.noteOn(key);
        rig.render(length);
        return rig.output();
    };

    // The large blocks play two of them, past two of the voices' buffers; the small ones, whose many calls
    // take the time under the sanitizers, play half as long and still cross a buffer.
    constexpr int longChord = 16384 + 8193;
    constexpr int shortChord = 12288;
    const auto reference = renderChord(256, 32, longChord);

    for (const auto& [blockSize, maxSubBlock] : std::vector<std::pair<int, int>>{
             {1, 32}, {3, 8}, {64, 64}, {1000, 32}, {4096, 1 << 20}, {8192, 64}, {8193, 4096}, {16384, 32}})
    {
        const auto rig = renderChord(blockSize, maxSubBlock, blockSize >= 4096 ? longChord : shortChord);
        SCOPED_TRACE(testing::Message() << "block " << blockSize << ", sub-block " << maxSubBlock);
        // Compared with the same stretch of the reference.
        const auto end = rig.left.size();
        const auto level = measure::rms(reference.left, 4800, end);
        ASSERT_GT(level, 0.05);
        EXPECT_TRUE(measure::allFinite(rig.left) && measure::allFinite(rig.right));
        EXPECT_LT(measure::peak(rig.left, 0, end), 1.0);
        EXPECT_NEAR(measure::gainToDb(measure::rms(rig.left, 4800, end) / level), 0.0, 0.5);
        // The lowest key's fundamental is there at its strength.
        EXPECT_NEAR(measure::gainToDb(measure::toneAmplitude(rig.left, 4800, end, 110.0, 48000.0) /
                                      measure::toneAmplitude(reference.left, 4800, end, 110.0, 48000.0)),
                    0.0, 0.5);
    }
}

// A mono host buffer gets left + right in its only channel; a buffer of three channels in its first.
TEST(VoiceOutput, OtherChannelCountsGetBothSidesInTheFirstChannel)
{
    const auto render = [](int channels)
    {
        VoiceRig rig;
        rig.channels = channels;
        rig.plainTone();
        rig.set(ParamIDs::PanSpread, 0.5f);
        rig.noteOn(72);
        rig.render(4096);
        return rig.output();
    };

    const auto stereo = render(2);
    ASSERT_GT(measure::rms(stereo.right, 0, 4096), 2.0 * measure::rms(stereo.left, 0, 4096));
    for (int channels : {1, 3})
    {
        const auto other = render(channels);
        for (std::size_t i = 0; i < stereo.left.size(); ++i)
            ASSERT_FLOAT_EQ(other.left[i], stereo.left[i] + stereo.right[i])
                << channels << " channels, " << i;
    }
}

// A voice whose amplifier is closed renders nothing, but marks its sub-block with two tiny values of opposite
// sign (at its first sample and half way), which keep the effects after it out of denormals.
TEST(VoiceSilence, SilentSubBlocksCarryTwoTinyMarks)
{
    VoiceRig rig(5);
    rig.render(5);
    const auto voices = static_cast<double>(test::SynthRig::numVoices);
    EXPECT_NEAR(rig.left[0], voices * 5e-20, 1e-24);
    EXPECT_NEAR(rig.left[2], voices * -1e-20, 1e-24);
    for (std::size_t i : {1u, 3u, 4u})
        EXPECT_EQ(rig.left[i], 0.0f);
    EXPECT_EQ(rig.left, rig.right);
}

// The sample-and-hold, triggered by the LFO, takes a new value exactly when a key retriggers the envelopes,
// whichever way the key arrives: pressed, or played again when the newer key above it is released. A seeded
// walk of presses and releases in each mode that shares one voice.
struct RetriggerCase
{
    const char* name;
    float mode;
};

class VoiceSampleHold : public ::testing::TestWithParam<RetriggerCase>
{
};

TEST_P(VoiceSampleHold, ANewValueExactlyWhenAKeyRetriggers)
{
    VoiceRig rig(64);
    rig.plainTone();
    rig.set(ParamIDs::KeyboardMode, GetParam().mode);
    rig.set(ParamIDs::SHSource2, 1.0f); // the noise
    rig.set(ParamIDs::SHLevel2, 1.0f);
    rig.set(ParamIDs::SHTriggerSource, 1.0f);
    rig.set(ParamIDs::LFOFreq, 0.2f); // the LFO's first cycle start lies beyond the walk
    rig.render(256);

    auto& voice = rig.voice(0);
    juce::Random random(62);
    std::vector<int> held;
    int retriggers = 0, retriggersByARelease = 0;
    for (int step = 0; step < 80; ++step)
    {
        const int gatesBefore = voice.gate.onCount;
        const float before = voice.sampleHold.getOutput();
        const bool press = held.empty() || (held.size() < 4 && random.nextBool());
        if (press)
        {
            int key = 0;
            do
                key = 55 + 3 * random.nextInt(6);
            while (std::find(held.begin(), held.end(), key) != held.end());
            held.push_back(key);
            rig.noteOn(key);
        }
        else
        {
            // The newest key half of the time, so that releases fall back to the key below.
            const auto at = random.nextBool() ? held.size() - 1 : (size_t)random.nextInt((int)held.size());
            rig.noteOff(held[at]);
            held.erase(held.begin() + (std::ptrdiff_t)at);
        }
        rig.render(128);

        const bool retriggered = voice.gate.onCount > gatesBefore;
        retriggers += retriggered ? 1 : 0;
        retriggersByARelease += retriggered && !press ? 1 : 0;
        EXPECT_EQ(voice.sampleHold.getOutput() != before, retriggered)
            << "step " << step << (press ? ": press" : ": release") << ", held " << held.size();
    }
    EXPECT_GT(retriggers, 10);
    if (GetParam().mode == 0.0f)
    {
        EXPECT_GT(retriggersByARelease, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Voice, VoiceSampleHold,
                         ::testing::Values(RetriggerCase{"Mono", 0.0f}, RetriggerCase{"Legato", 1.0f},
                                           RetriggerCase{"Duo", 2.0f}),
                         [](const ::testing::TestParamInfo<RetriggerCase>& p) { return p.param.name; });

// The voice's own modulated amounts ("VCF Aftertouch", "LFO Aftertouch") carry X-mod modulators as every
// other modulated value does: a note starts them, they run at the rate the host prepared, and they stop
// (leaving the queues) once the voice rests.
class VoiceOwnModulators : public ::testing::TestWithParam<double>
{
};

TEST_P(VoiceOwnModulators, AftertouchAmountsFollowTheirModulatorsFromEachNote)
{
    const double rate = GetParam();
    VoiceRig rig(256);
    rig.prepare(rate);
    rig.plainTone();
    const juce::String id = ParamIDs::LFOATAmount;
    rig.set(id, 0.5f);
    rig.set(id + XModSuffixes::LfoRate, 1.0f); // a cycle of one beat: half a second at 120 bpm
    rig.set(id + XModSuffixes::LfoDepth, 0.25f);
    rig.render(256);

    auto& voice = rig.voice(0);
    const XModParameter* amount = nullptr;
    for (const auto* handle : voice.getXModParameters())
        if (handle->getParameterID() == id)
            amount = handle;
    ASSERT_NE(amount, nullptr);

    rig.noteOn(57);
    std::vector<double> time, value;
    for (int block = 0; block * 256.0 < 2.0 * rate; ++block)
    {
        rig.render(256);
        time.push_back(block * 256.0 / rate);
        value.push_back(amount->getModulatedValue());
    }
    // Exponential with depth ratio 4: a quarter of modulation doubles or halves the amount.
    const auto [lowest, highest] = std::minmax_element(value.begin(), value.end());
    EXPECT_NEAR(*highest, 1.0, 0.01);
    EXPECT_NEAR(*lowest, 0.25, 0.01);
    EXPECT_NEAR(test::modulationPeriod(time, value, 0.05), 0.5, 0.005);

    rig.noteOff(57);
    rig.renderSeconds(0.1);
    EXPECT_FALSE(voice.active);
    EXPECT_FALSE(amount->isQueued());
}

INSTANTIATE_TEST_SUITE_P(Rates, VoiceOwnModulators, ::testing::Values(44100.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& p)
                         { return std::to_string(static_cast<int>(p.param)); });

// With every modulation path of the voice in use, rendering and note handling neither allocate nor free,
// and the output stays finite.
TEST(VoiceRealtime, SoundingVoicesAllocateNothing)
{
    VoiceRig rig(256);
    rig.set(ParamIDs::KeyboardMode, 3.0f);
    for (const auto& [id, value] : std::vector<std::pair<juce::String, float>>{
             {ParamIDs::VCO1Amp, 0.3f},           {ParamIDs::VCO2Amp, 0.3f},
             {ParamIDs::SubOscAmp, 0.2f},         {ParamIDs::NoiseAmp, 0.1f},
             {ParamIDs::VCO1PwmDepth, 0.5f},      {ParamIDs::VCO2PwmSource, 1.0f},
             {ParamIDs::VCO2PwmDepth, 0.4f},      {ParamIDs::VCO1FmLfoDepth, 0.2f},
             {ParamIDs::VCO1FmEnvDepth, 0.1f},    {ParamIDs::VCO2FmLfoDepth, 0.2f},
             {ParamIDs::VCO2FmEnvDepth, 0.1f},    {ParamIDs::SHLevel1, 0.5f},
             {ParamIDs::SHLevel2, 0.5f},          {ParamIDs::SHTriggerSource, 1.0f},
             {ParamIDs::LFOFreq, 7.0f},           {ParamIDs::VCFFreq, 800.0f},
             {ParamIDs::VCFResonance, 0.6f},      {ParamIDs::VCFEnvModDepth, 0.5f},
             {ParamIDs::VCFLfoModDepth, 0.3f},    {ParamIDs::KbrdTrack, 0.5f},
             {ParamIDs::FilterType, 2.0f},        {ParamIDs::Portamento, 0.1f},
             {ParamIDs::PanMode, 1.0f},           {ParamIDs::PanSpread, 1.0f},
             {ParamIDs::VCFATAmount, 0.5f},       {ParamIDs::PPCBendATAmount, 0.5f},
             {ParamIDs::VCFEnvModVelocity, 0.5f}, {ParamIDs::VCFFreq + XModSuffixes::LfoDepth, 0.5f}})
        rig.set(id, value);
    rig.render(512);

    rig.allocations = rig.frees = 0;
    for (int block = 0; block < 200; ++block)
    {
        if (block % 20 == 0)
            for (int key = 48 + block / 20; key < 72; key += 5)
                rig.noteOn(key, 30 + block / 2);
        if (block % 20 == 10)
            for (int key = 48; key < 80; ++key)
                rig.noteOff(key);
        rig.send(juce::MidiMessage::channelPressureChange(1, block % 128));
        rig.send(juce::MidiMessage::pitchWheel(1, (block * 300) % 16384));
        rig.render(256);
    }
    EXPECT_EQ(rig.allocations, 0);
    EXPECT_EQ(rig.frees, 0);
    EXPECT_TRUE(measure::allFinite(rig.left) && measure::allFinite(rig.right));
    EXPECT_GT(measure::rms(rig.left, 0, rig.left.size()), 0.01);
}

// Noise nobody reads is not rendered; when its level comes back it sounds as if it had run all along. Beside
// a voice whose sample-and-hold reads the noise throughout (which nothing here hears), the noise mixed in
// after a rest of a few milliseconds gives the same samples, after a long one the same within a millionth.
TEST(VoiceNoise, NoiseThatComesBackSoundsAsIfItHadRunAllAlong)
{
    for (const double rest : {0.004, 0.3})
    {
        SCOPED_TRACE(rest);
        VoiceRig skipped, running;
        for (auto* rig : {&skipped, &running})
        {
            rig->plainTone();
            rig->set(ParamIDs::NoiseRingMod, 1.0f);
            rig->set(ParamIDs::NoiseAmp, 0.5f);
            rig->set(ParamIDs::SHSource2, 1.0f);
            rig->set(ParamIDs::SHLevel2, rig == &running ? 0.5f : 0.0f);
            rig->render(256);
            rig->noteOn(57);
            rig->renderSeconds(0.05);
            rig->set(ParamIDs::NoiseAmp, 0.0f);
            rig->renderSeconds(rest);
            rig->set(ParamIDs::NoiseAmp, 0.5f);
        }
        const auto from = skipped.length();
        skipped.renderSeconds(0.1);
        running.renderSeconds(0.1);
        ASSERT_EQ(skipped.length(), running.length());
        EXPECT_GT(measure::rms(skipped.left, from, skipped.length()), 0.01);
        for (auto i = from; i < skipped.length(); ++i)
        {
            if (rest < 0.016)
                ASSERT_EQ(skipped.left[i], running.left[i]) << i;
            else
                ASSERT_NEAR(skipped.left[i], running.left[i], 1.0e-6f) << i;
        }
    }
}
} // namespace
