#include "engine/EffectsRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/TK_ReverbStage.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace
{
using namespace ParamIDs;
constexpr double reverbRate = 44100.0;
constexpr int subBlock = 32;

struct ReverbRig : test::fx::EffectsHost
{
    ReverbRig()
        : stage(tree(), static_cast<float>(reverbRate), timeUnit(), macros())
    {
        stage.setSampleRate(static_cast<float>(reverbRate));
    }

    void run(juce::AudioBuffer<float>& buffer, int length = subBlock)
    {
        test::fx::inSubBlocks(buffer, length,
                              [this](int s, int n, auto& b) { stage.processReverbBlock(s, n, b); });
    }

    /** Lets parameter changes and their ramps arrive (on silence, which the reverb keeps silent). */
    void settle()
    {
        juce::AudioBuffer<float> silence(2, 64 * subBlock);
        silence.clear();
        run(silence);
    }

    TK_ReverbStage stage;
};

juce::AudioBuffer<float> noise(int channels, int n, float amplitude, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    juce::AudioBuffer<float> buffer(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i, uniform(generator));
    return buffer;
}

juce::AudioBuffer<float> silence(int channels, int n)
{
    juce::AudioBuffer<float> buffer(channels, n);
    buffer.clear();
    return buffer;
}

/** Seconds from the loudest 10 ms window until the level has fallen 40 dB below it (capped at the end). */
double decayTime(const std::vector<float>& x)
{
    const auto window = static_cast<std::size_t>(0.01 * reverbRate);
    std::vector<double> level;
    for (std::size_t from = 0; from + window <= x.size(); from += window)
        level.push_back(measure::rms(x, from, from + window));
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < level.size(); ++i)
        if (level[i] > level[loudest])
            loudest = i;
    std::size_t last = loudest;
    for (std::size_t i = loudest; i < level.size(); ++i)
        if (level[i] > level[loudest] * 0.01)
            last = i;
    return static_cast<double>(last + 1 - loudest) * 0.01;
}

std::size_t onset(const std::vector<float>& x, float threshold = 1.0e-6f)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i;
    return x.size();
}
} // namespace

TEST(TK_ReverbStage, SwitchedOffLeavesTheBufferBitIdentical)
{
    ReverbRig rig;
    rig.set(ReverbMix, 0.8f);
    rig.set(ReverbState, 0.0f);
    auto buffer = noise(2, 8192, 0.5f);
    const auto input = buffer;
    rig.run(buffer);
    EXPECT_TRUE(test::fx::identical(buffer, input));
}

// Switched off while its tail rings, the reverb fades the tail out over 10 ms, whatever the length of the
// sub-blocks, then leaves the buffer bit-identical; switched on again, nothing of the old tail comes back.
TEST(TK_ReverbStage, SwitchedOffTheTailFadesOutAndNeverComesBack)
{
    const auto fade = static_cast<int>(TK_ReverbStage::switchSeconds * reverbRate);
    for (const int length : {8, 64, 4096})
    {
        SCOPED_TRACE(length);
        ReverbRig rig;
        rig.set(ReverbMix, 1.0f);
        rig.set(ReverbDecay, 0.8f);
        rig.settle();
        // The wet onset waits for the default predelay of 0.1 s.
        auto start = test::fx::impulse(2, 400 * subBlock, 10);
        rig.run(start, length);
        const auto tail = test::fx::channel(start, 0);
        ASSERT_GT(measure::rms(tail, 6000, 12000), 1.0e-3);
        double ownStep = 0.0;
        for (std::size_t i = tail.size() - 2048; i < tail.size(); ++i)
            ownStep = std::max(ownStep, static_cast<double>(std::fabs(tail[i] - tail[i - 1])));

        rig.set(ReverbState, 0.0f);
        auto off = silence(2, 512 * subBlock);
        rig.run(off, length);
        const auto out = test::fx::channel(off, 0);
        // The tail goes on into the fade and falls away along it.
        EXPECT_GT(std::fabs(out[0]), 0.2 * measure::peak(tail, tail.size() - 64, tail.size()));
        double fadeStep = std::fabs(out[0] - tail.back());
        for (int i = 1; i < fade; ++i)
            fadeStep =
                std::max(fadeStep, static_cast<double>(std::fabs(out[static_cast<std::size_t>(i)] -
                                                                 out[static_cast<std::size_t>(i - 1)])));
        EXPECT_LE(fadeStep, 1.5 * ownStep);
        const int over = fade + std::min(length, fade);
        EXPECT_EQ(measure::peak(out, static_cast<std::size_t>(over), out.size()), 0.0);

        auto noisy = noise(2, 64 * subBlock, 0.3f);
        const auto input = noisy;
        rig.run(noisy, length);
        EXPECT_TRUE(test::fx::identical(noisy, input));

        rig.set(ReverbState, 1.0f);
        auto later = silence(2, 256 * subBlock);
        rig.run(later, length);
        EXPECT_TRUE(test::fx::identical(later, silence(2, 256 * subBlock)));
    }
}

TEST(TK_ReverbStage, MixZeroAddsNothing)
{
    ReverbRig rig;
    rig.set(ReverbMix, 0.0f);
    rig.set(ReverbDecay, 1.0f);
    auto buffer = noise(2, 8192, 0.5f);
    const auto input = buffer;
    rig.run(buffer);
    EXPECT_TRUE(test::fx::identical(buffer, input));
}

TEST(TK_ReverbStage, AMixChangeRampsAcrossTheSubBlockWithoutAStep)
{
    // Two reverbs on the same input, one at full mix throughout, the other switching from 0 to 1: their
    // networks run alike, so the second's wet signal is the first's times its mix gain.
    ReverbRig full;
    ReverbRig switched;
    full.set(ReverbMix, 1.0f);
    for (auto* rig : {&full, &switched})
    {
        rig->set(ReverbPredelay, 0.0f);
        rig->set(ReverbSize, 0.2f);
        rig->settle();
        auto start = noise(2, 256 * subBlock, 0.5f, 3);
        rig->run(start);
    }
    switched.set(ReverbMix, 1.0f);
    auto a = noise(2, 32 * subBlock, 0.5f, 4);
    auto b = a;
    const auto input = a;
    full.run(a);
    switched.run(b);
    const auto wetFull = test::fx::difference(a, input, 0);
    const auto wetSwitched = test::fx::difference(b, input, 0);

    EXPECT_EQ(wetSwitched[0], 0.0f);
    double previous = 0.0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < wetFull.size(); ++i)
    {
        if (std::fabs(wetFull[i]) < 1.0e-2f)
            continue;
        const double gain = wetSwitched[i] / wetFull[i];
        ASSERT_GE(gain, previous - 1.0e-4) << i;
        ASSERT_LE(gain - previous, static_cast<double>(i - last) / subBlock + 1.0e-4) << i;
        last = i;
        previous = gain;
    }
    EXPECT_NEAR(previous, 1.0, 1.0e-4);
}

TEST(TK_ReverbStage, HigherDecayRingsLonger)
{
    std::vector<double> times;
    for (float decay : {0.0f, 0.5f, 1.0f})
    {
        ReverbRig rig;
        rig.set(ReverbMix, 1.0f);
        rig.set(ReverbSize, 0.5f);
        rig.set(ReverbPredelay, 0.0f);
        rig.set(ReverbDecay, decay);
        rig.settle();
        auto buffer = test::fx::impulse(2, static_cast<int>(6.0 * reverbRate), 10);
        const auto input = buffer;
        rig.run(buffer);
        times.push_back(decayTime(test::fx::difference(buffer, input, 0)));
    }
    // Without feedback the impulse passes each line once; with it, the tail rings for seconds.
    EXPECT_LT(times[0], 0.3);
    EXPECT_GT(times[1], 5.0 * times[0]);
    EXPECT_GT(times[2], 1.5 * times[1]);
}

TEST(TK_ReverbStage, PredelayPostponesTheWetOnsetByItsLength)
{
    std::map<float, std::size_t> onsets;
    for (float predelay : {0.0f, 0.1f, 0.25f})
    {
        ReverbRig rig;
        rig.set(ReverbMix, 1.0f);
        rig.set(ReverbModDepth, 0.0f);
        rig.set(ReverbSize, 0.0f);
        rig.set(ReverbPredelay, predelay);
        rig.settle();
        auto buffer = test::fx::impulse(2, 16384, 100);
        const auto input = buffer;
        rig.run(buffer);
        onsets[predelay] = onset(test::fx::difference(buffer, input, 0));
    }
    EXPECT_EQ(onsets[0.1f] - onsets[0.0f], static_cast<std::size_t>(0.1 * reverbRate));
    EXPECT_EQ(onsets[0.25f] - onsets[0.0f], static_cast<std::size_t>(std::lround(0.25 * reverbRate)));
}

TEST(TK_ReverbStage, DampingTiltsTheTail)
{
    // Share of the tail's power below 300 Hz and above 3 kHz.
    struct Tilt
    {
        double low;
        double high;
    };
    std::vector<Tilt> tilts;
    for (float damping : {-1.0f, 0.0f, 1.0f})
    {
        ReverbRig rig;
        rig.set(ReverbMix, 1.0f);
        rig.set(ReverbDecay, 0.7f);
        rig.set(ReverbDamping, damping);
        rig.settle();
        auto buffer = noise(2, 16384, 0.5f);
        buffer.clear(0, 4096, 12288);
        buffer.clear(1, 4096, 12288);
        const auto input = buffer;
        rig.run(buffer);
        const auto power = measure::powerSpectrum(test::fx::difference(buffer, input, 0), 8192, 8192);
        const double binHz = reverbRate / 8192.0;
        double low = 0.0, high = 0.0, total = 0.0;
        for (std::size_t k = 1; k < power.size(); ++k)
        {
            total += power[k];
            low += static_cast<double>(k) * binHz < 300.0 ? power[k] : 0.0;
            high += static_cast<double>(k) * binHz > 3000.0 ? power[k] : 0.0;
        }
        tilts.push_back({low / total, high / total});
    }
    // -1 closes the loop's low-pass to 20 Hz, +1 raises its high-pass to 2 kHz.
    EXPECT_LT(tilts[0].high, 0.5 * tilts[1].high);
    EXPECT_LT(tilts[2].low, 0.5 * tilts[1].low);
}

TEST(TK_ReverbStage, TheWetSignalIsTheSameWhereverTheSubBlockSitsInTheHostBlock)
{
    // One long host block in 32-sample sub-blocks (reaching far past 4096 samples), one 10000-sample call,
    // and the same signal fed 32 samples at a time in buffers of their own: all three agree.
    ReverbRig subBlocks;
    ReverbRig oneCall;
    ReverbRig separate;
    for (auto* rig : {&subBlocks, &oneCall, &separate})
    {
        rig->set(ReverbMix, 0.5f);
        rig->set(ReverbDecay, 0.9f);
        rig->settle();
    }
    const int n = 10016;
    auto a = noise(2, n, 0.5f);
    auto b = a;
    auto c = a;
    subBlocks.run(a);
    oneCall.stage.processReverbBlock(0, n, b);
    for (int s = 0; s < n; s += subBlock)
    {
        juce::AudioBuffer<float> piece(2, subBlock);
        for (int ch = 0; ch < 2; ++ch)
            piece.copyFrom(ch, 0, c, ch, s, subBlock);
        separate.stage.processReverbBlock(0, subBlock, piece);
        for (int ch = 0; ch < 2; ++ch)
            c.copyFrom(ch, s, piece, ch, 0, subBlock);
    }
    EXPECT_TRUE(test::fx::identical(a, c));
    EXPECT_TRUE(test::fx::identical(a, b));
}

TEST(TK_ReverbStage, AResetRequestClearsTheTailAtTheNextSubBlock)
{
    ReverbRig rig;
    rig.set(ReverbMix, 1.0f);
    rig.set(ReverbDecay, 1.0f);
    rig.settle();
    auto start = test::fx::impulse(2, 8192, 10);
    rig.run(start);
    rig.stage.resetRequested = true;
    auto after = silence(2, 8192);
    rig.run(after);
    EXPECT_FALSE(rig.stage.resetRequested.load());
    EXPECT_EQ(measure::peak(test::fx::channel(after, 0), 0, 8192), 0.0);
}

TEST(TK_ReverbStage, PresetsSetTheReverbParametersAndTellTheHost)
{
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool) override {}
        int changes = 0;
    };
    const juce::StringArray ids{ReverbPredelay, ReverbSize,    ReverbDecay, ReverbModFreq,
                                ReverbModDepth, ReverbDamping, ReverbMix};
    // predelay, size, decay, mod freq, mod depth, damping, mix
    const std::vector<std::vector<float>> presets{{0.08f, 0.0f, 0.43f, 1.92f, 0.35f, 0.28f, 0.5f},
                                                  {0.0f, 0.2f, 0.36f, 0.71f, 0.28f, -0.28f, 0.5f},
                                                  {0.08f, 0.61f, 0.45f, 1.41f, 0.25f, -0.48f, 0.49f},
                                                  {0.1f, 0.7f, 0.59f, 1.08f, 0.28f, 0.21f, 0.48f},
                                                  {0.02f, 0.35f, 0.98f, 2.44f, 0.15f, -0.21f, 0.51f}};

    ReverbRig rig;
    std::vector<Counter> counters(static_cast<std::size_t>(ids.size()));
    for (int k = 0; k < ids.size(); ++k)
        rig.tree().getParameter(ids[k])->addListener(&counters[static_cast<std::size_t>(k)]);

    for (int index = 0; index < static_cast<int>(presets.size()); ++index)
    {
        SCOPED_TRACE(index);
        for (auto& counter : counters)
            counter.changes = 0;
        EXPECT_TRUE(rig.stage.loadReverbPreset(index));
        for (int k = 0; k < ids.size(); ++k)
        {
            EXPECT_NEAR(rig.valueOf(ids[k]),
                        presets[static_cast<std::size_t>(index)][static_cast<std::size_t>(k)], 1.0e-5)
                << ids[k];
            EXPECT_EQ(counters[static_cast<std::size_t>(k)].changes, 1) << ids[k];
        }
    }

    // Indexes without a preset are refused and change nothing.
    for (int index : {-1, 5, 1000})
    {
        SCOPED_TRACE(index);
        for (auto& counter : counters)
            counter.changes = 0;
        EXPECT_FALSE(rig.stage.loadReverbPreset(index));
        for (const auto& counter : counters)
            EXPECT_EQ(counter.changes, 0);
        EXPECT_NEAR(rig.valueOf(ReverbDecay), 0.98f, 1.0e-5);
    }

    for (int k = 0; k < ids.size(); ++k)
        rig.tree().getParameter(ids[k])->removeListener(&counters[static_cast<std::size_t>(k)]);
}

namespace
{
/** The wet signal of a steady tone while `id` moves from `from` to `to` over the render, one host change per
    sub-block as a host's automation arrives; with from == to the same render held fixed. */
std::vector<float> wetUnderAutomation(const juce::String& id, float from, float to)
{
    ReverbRig rig;
    // Short lines and a quick decay: the wet tone is steady after half a second.
    rig.set(ReverbMix, 1.0f);
    rig.set(ReverbDecay, 0.2f);
    rig.set(ReverbModDepth, 0.0f);
    rig.set(ReverbSize, 0.2f);
    rig.set(id, from);
    rig.settle();

    const int n = static_cast<int>(1.5 * reverbRate);
    auto buffer = test::fx::sine(2, n, 220.0, 0.5f, reverbRate);
    const auto input = buffer;
    for (int s = 0; s < n; s += subBlock)
    {
        rig.set(id, from + (to - from) * static_cast<float>(s) / static_cast<float>(n));
        rig.stage.processReverbBlock(s, std::min(subBlock, n - s), buffer);
    }
    return test::fx::difference(buffer, input, 0);
}

/** How sharp the sharpest corner of the signal is against its level: the largest second difference in a
    window over the window's RMS, worst over all windows after the first half second (the reverb builds
    up). A steady tone has smooth corners; a step (a click) is a corner as large as the step. */
double sharpestCorner(const std::vector<float>& x)
{
    constexpr std::size_t window = 512;
    double worst = 0.0;
    for (auto from = static_cast<std::size_t>(0.5 * reverbRate); from + window <= x.size(); from += window)
    {
        double sum = 0.0, corner = 0.0;
        for (std::size_t i = from; i < from + window; ++i)
        {
            sum += static_cast<double>(x[i]) * x[i];
            corner = std::max(corner, std::fabs(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]));
        }
        const double rms = std::sqrt(sum / window);
        if (rms > 1.0e-4)
            worst = std::max(worst, corner / rms);
    }
    return worst;
}
} // namespace

// Size and predelay glide: a slow automation sweep sounds like the same render held fixed, with no steps
// (clicks) where each new value arrives.
TEST(TK_ReverbStage, AutomatedSizeAndPredelayGlideWithoutClicks)
{
    struct Case
    {
        const char* id;
        float from, to;
    };
    for (const auto& c : {Case{"ReverbSize", 0.15f, 0.25f}, Case{"ReverbPredelay", 0.05f, 0.25f}})
    {
        const auto middle = 0.5f * (c.from + c.to);
        const auto fixed = sharpestCorner(wetUnderAutomation(c.id, middle, middle));
        const auto swept = sharpestCorner(wetUnderAutomation(c.id, c.from, c.to));
        ASSERT_GT(fixed, 0.0) << c.id;
        EXPECT_LT(swept, 1.5 * fixed) << c.id << ": sharpest corner " << swept << " against " << fixed;
    }
}
