#include "engine/EffectsRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/TK_DistortionStage.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace ParamIDs;

struct DistortionRig : test::fx::EffectsHost
{
    explicit DistortionRig(float rate = 44100.0f)
        : stage(tree(), rate, timeUnit(), macros())
    {
        stage.prepareDistortion(rate);
    }

    void run(juce::AudioBuffer<float>& buffer, int subBlock = 32, int start = 0, int length = -1)
    {
        test::fx::inSubBlocks(
            buffer, subBlock, [this](int s, int n, auto& b) { stage.processDistortionBlock(s, n, b); }, start,
            length);
    }

    /** Drive and tone glide for a few milliseconds: run a stretch of signal so they are where they go. */
    void settle(float rate = 44100.0f)
    {
        auto warm = test::fx::sine(2, 4096, 440.0, 0.3f, rate);
        run(warm);
    }

    TK_DistortionStage stage;
};

// Strongest power within +-halfWidth bins of hz.
double bandPeak(const std::vector<double>& power, double hz, double binHz, int halfWidth)
{
    const auto centre = static_cast<int>(std::lround(hz / binHz));
    double peak = 0.0;
    for (int k = std::max(0, centre - halfWidth);
         k <= std::min(static_cast<int>(power.size()) - 1, centre + halfWidth); ++k)
        peak = std::max(peak, power[static_cast<std::size_t>(k)]);
    return peak;
}

// Strongest bin between lowHz and highHz more than guardBins away from every harmonic of f0.
double loudestNonHarmonic(const std::vector<double>& power, double binHz, double f0, double lowHz,
                          double highHz, int guardBins)
{
    double peak = 0.0;
    const double harmonicBins = f0 / binHz;
    for (auto k = static_cast<std::size_t>(std::ceil(lowHz / binHz));
         k < power.size() && static_cast<double>(k) * binHz <= highHz; ++k)
    {
        const double nearest = std::round(static_cast<double>(k) / harmonicBins) * harmonicBins;
        if (std::fabs(static_cast<double>(k) - nearest) > guardBins)
            peak = std::max(peak, power[k]);
    }
    return peak;
}

double powerDb(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1.0e-30));
}
} // namespace

TEST(TK_DistortionStage, SwitchedOffPassesTheBufferUntouchedWhateverTheDrive)
{
    DistortionRig rig;
    rig.set(DistGain, 1.0f);
    rig.set(DistTone, 0.7f);
    rig.set(DistState, 0.0f);

    auto buffer = test::fx::sine(2, 4096, 1000.0, 0.8f, 44100.0);
    const auto input = buffer;
    rig.run(buffer);

    EXPECT_TRUE(test::fx::identical(buffer, input));
}

TEST(TK_DistortionStage, QuietSubBlocksPassUntouchedAndTheNextLoudOneDoesNotFadeIn)
{
    DistortionRig rig;
    rig.set(DistState, 1.0f);
    rig.set(DistGain, 0.5f);
    rig.settle();

    // A summed RMS well below the gate's threshold.
    auto quiet = test::fx::sine(2, 1024, 300.0, 3.0e-6f, 44100.0);
    const auto input = quiet;
    rig.run(quiet);
    EXPECT_TRUE(test::fx::identical(quiet, input));

    // The stage stayed on through the quiet stretch: the first loud sample is shaped at once, not faded.
    auto loud = test::fx::sine(2, 256, 1000.0, 0.5f, 44100.0);
    loud.setSample(0, 0, 0.5f);
    loud.setSample(1, 0, 0.5f);
    rig.run(loud);
    EXPECT_GT(std::fabs(loud.getSample(0, 1)), 0.05f);
}

/** The largest sample-to-sample step of x over [begin, end). */
double largestStepOf(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end && i < x.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(x[i] - x[i - 1])));
    return largest;
}

// The switch crossfades between the dry and the distorted signal, both ways and at every sub-block length:
// switched on, the output starts from the dry signal, not from silence; switched off, it ends on the dry
// signal, untouched once the fade is over. Neither way steps further than 1.5 times the larger of the two
// signals' own steps (a cut to silence or to the dry signal at once put the whole difference into one
// sample).
TEST(TK_DistortionStage, TheSwitchCrossfadesBetweenTheDryAndTheDistortedSignalBothWays)
{
    constexpr float rate = 44100.0f;
    const auto fadeSamples = static_cast<std::size_t>(TK_DistortionStage::switchSeconds * rate);
    for (int subBlock : {16, 32, 64})
        for (const bool on : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "sub-blocks of " << subBlock << (on ? ", on" : ", off"));
            const auto playSwitched = [&](float from, float to)
            {
                DistortionRig rig;
                rig.set(DistGain, 0.6f);
                rig.set(DistState, from);
                auto before = test::fx::sine(2, 2048, 500.0, 0.5f, rate);
                rig.run(before, subBlock);
                rig.set(DistState, to);
                auto after = test::fx::sine(2, 4096, 500.0, 0.5f, rate, 2048);
                rig.run(after, subBlock);
                return test::fx::channel(after, 0);
            };
            const auto dry = test::fx::channel(test::fx::sine(2, 4096, 500.0, 0.5f, rate, 2048), 0);
            const auto wet = playSwitched(1.0f, 1.0f);
            const auto out = playSwitched(on ? 0.0f : 1.0f, on ? 1.0f : 0.0f);
            double apart = 0.0;
            for (std::size_t i = 0; i < 4096; ++i)
                apart = std::max(apart, static_cast<double>(std::fabs(wet[i] - dry[i])));
            ASSERT_GT(apart, 0.2) << "the distortion is heard";

            // Where the fade starts and where it ends: off, the dry signal itself; on, the distorted one (the
            // stage switched on from rest starts with empty filters and the drive rising from nothing).
            const auto& from = on ? dry : wet;
            const auto& to = on ? wet : dry;
            EXPECT_NEAR(out[0], from[0], 0.02f * std::fabs(to[0] - from[0]) + 1.0e-6f);
            const std::size_t over = fadeSamples + static_cast<std::size_t>(subBlock);
            for (std::size_t i = over; i < 4096; ++i)
                ASSERT_NEAR(out[i], to[i], on ? 1.0e-3f : 0.0f) << i;

            const double own = std::max(largestStepOf(dry, 1, 4096), largestStepOf(wet, 1, 4096));
            EXPECT_LE(largestStepOf(out, 1, over), 1.5 * own);
        }
}

// A stretch in which the stage does nothing, a silent sub-block or the stage switched off and on, stops the
// drive's envelope where it is: through a held note it goes on from that level, not from silence. "DistGain"
// 0 with its envelope at amount 1, slope start 1 and the longest slope time holds the drive near its top.
TEST(TK_DistortionStage, ASilentSubBlockOrASwitchOffAndOnKeepsTheDriveEnvelopesLevel)
{
    using namespace XModSuffixes;
    enum class Pause
    {
        none,
        silentSubBlock,
        switchedOffAndOn
    };
    const auto driveAfter = [](Pause pause)
    {
        DistortionRig rig;
        rig.set(DistState, 1.0f);
        rig.set(DistGain, 0.0f);
        rig.set(DistGain + EnvAmp, 1.0f);
        rig.set(DistGain + EnvSusLvl, 1.0f);
        rig.set(DistGain + EnvSusTime, 256.0f);
        rig.stage.noteOnAllModulators(60, 1.0f);

        auto first = test::fx::sine(2, 6624, 440.0, 0.3f, 44100.0); // 0.15 s, whole sub-blocks
        rig.run(first);
        if (pause == Pause::silentSubBlock)
        {
            juce::AudioBuffer<float> silence(2, 32);
            silence.clear();
            rig.run(silence);
        }
        else if (pause == Pause::switchedOffAndOn)
        {
            auto off = test::fx::sine(2, 32, 440.0, 0.3f, 44100.0);
            rig.set(DistState, 0.0f);
            rig.run(off);
            rig.set(DistState, 1.0f);
        }
        auto second = test::fx::sine(2, 6624, 440.0, 0.3f, 44100.0);
        rig.run(second);
        return rig.stage.getDriveValue();
    };

    const float held = driveAfter(Pause::none);
    EXPECT_NEAR(held, 0.1995f, 0.0005f);
    EXPECT_NEAR(driveAfter(Pause::silentSubBlock), held, 1.0e-4f);
    EXPECT_NEAR(driveAfter(Pause::switchedOffAndOn), held, 1.0e-4f);
}

TEST(TK_DistortionStage, SmallSignalGainRisesFrom0_4To5_12WithTheDrive)
{
    // In the curve's linear region the stage's gain is proportional to the drive factor, so the ratio of
    // the outputs at full drive and at none is 5.12 / 0.4.
    auto levelAt = [](float driveSetting)
    {
        DistortionRig rig;
        rig.set(DistState, 1.0f);
        rig.set(DistGain, driveSetting);
        rig.settle();
        auto buffer = test::fx::sine(2, 8192, 200.0, 0.002f, 44100.0);
        rig.run(buffer);
        return measure::toneAmplitude(test::fx::channel(buffer, 0), 4096, 8192, 200.0, 44100.0);
    };
    const double ratioDb = measure::gainToDb(levelAt(1.0f) / levelAt(0.0f));
    EXPECT_NEAR(ratioDb, measure::gainToDb(5.12 / 0.4), 0.2);
}

TEST(TK_DistortionStage, AFullyDriven5kHzSineAliasesFarLessThanTheCurveAppliedDirectly)
{
    const double rate = 44100.0;
    const std::size_t fftSize = 16384;
    const int settle = 8192;
    const double binHz = rate / static_cast<double>(fftSize);

    // Strongest alias in the audio band relative to the fundamental, and the third harmonic likewise.
    struct Spectrum
    {
        double aliasDb;
        double thirdDb;
    };
    auto analyse = [&](const std::vector<float>& x)
    {
        const auto power = measure::powerSpectrum(x, static_cast<std::size_t>(settle), fftSize);
        const double fundamental = bandPeak(power, 5000.0, binHz, 3);
        return Spectrum{powerDb(loudestNonHarmonic(power, binHz, 5000.0, 100.0, 20000.0, 6) / fundamental),
                        powerDb(bandPeak(power, 15000.0, binHz, 3) / fundamental)};
    };

    DistortionRig rig(static_cast<float>(rate));
    rig.set(DistState, 1.0f);
    rig.set(DistGain, 1.0f);
    rig.set(DistTone, 1.0f);
    rig.settle();
    auto buffer = test::fx::sine(2, settle + static_cast<int>(fftSize), 5000.0, 0.8f, rate);
    const auto input = test::fx::channel(buffer, 0);
    rig.run(buffer);
    const auto out = test::fx::channel(buffer, 0);
    ASSERT_TRUE(measure::allFinite(out));

    // The same curve at the same full-drive gain, sample by sample at the base rate.
    std::vector<float> direct(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        direct[i] = static_cast<float>(std::atan(1.8 * 5.12 * input[i]));

    const auto shaped = analyse(out);
    const auto reference = analyse(direct);
    // Hard saturation: a strong third harmonic...
    EXPECT_GT(shaped.thirdDb, -30.0);
    // ...while what folds back from above the band stays low, and far below the direct curve's aliases.
    EXPECT_LT(shaped.aliasDb, -45.0);
    EXPECT_LT(shaped.aliasDb, reference.aliasDb - 20.0);
}

TEST(TK_DistortionStage, ToneBrightensTheUpperHarmonics)
{
    // The ninth harmonic of a driven 440 Hz tone against its fundamental.
    auto ninthAt = [](float toneSetting)
    {
        DistortionRig rig;
        rig.set(DistState, 1.0f);
        rig.set(DistGain, 0.5f);
        rig.set(DistTone, toneSetting);
        rig.settle();
        auto buffer = test::fx::sine(2, 16384, 440.0, 0.5f, 44100.0);
        rig.run(buffer);
        const auto out = test::fx::channel(buffer, 0);
        return measure::gainToDb(measure::toneAmplitude(out, 8192, 16384, 9 * 440.0, 44100.0) /
                                 measure::toneAmplitude(out, 8192, 16384, 440.0, 44100.0));
    };
    EXPECT_GT(ninthAt(1.0f), ninthAt(0.0f) + 10.0);
}

TEST(TK_DistortionStage, CallsLongerThanItsArraysAreProcessedInPieces)
{
    DistortionRig whole;
    DistortionRig pieces;
    for (auto* rig : {&whole, &pieces})
    {
        rig->set(DistState, 1.0f);
        rig->set(DistGain, 0.8f);
        rig->settle();
    }
    auto a = test::fx::sine(2, 4096, 700.0, 0.6f, 44100.0);
    auto b = a;
    whole.run(a, 256); // longer than a sub-block may be: asserted in debug, then cut into 64s
    pieces.run(b, 64);
    EXPECT_TRUE(test::fx::identical(a, b));
}

TEST(TK_DistortionStage, MonoBuffersAreShapedLikeTheLeftChannelOfAStereoOne)
{
    DistortionRig mono;
    DistortionRig stereo;
    for (auto* rig : {&mono, &stereo})
    {
        rig->set(DistState, 1.0f);
        rig->set(DistGain, 0.7f);
    }
    auto m = test::fx::sine(1, 4096, 900.0, 0.5f, 44100.0);
    auto s = test::fx::sine(2, 4096, 900.0, 0.5f, 44100.0);
    mono.run(m);
    stereo.run(s);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(m.getSample(0, i), s.getSample(0, i)) << i;
    EXPECT_GT(measure::rms(test::fx::channel(s, 1), 2048, 4096), 0.1);
}

// Stereo sub-blocks run both channels side by side; the channel-by-channel code stays as the reference.
// Different signals left and right, every sub-block size, the drive ramping, the tone gliding (the shelves
// then take the channel-by-channel path), quiet stretches through the gate and switching off and on.
TEST(TK_DistortionStage, BothChannelsTogetherGiveTheChannelByChannelOutputBitForBit)
{
    for (const int subBlock : {1, 7, 32, 64})
    {
        SCOPED_TRACE(subBlock);
        DistortionRig together(48000.0f);
        DistortionRig apart(48000.0f);
        apart.stage.setChannelsInLockstep(false);

        auto signal = test::fx::sine(2, 6 * 1024, 220.0, 0.7f, 48000.0);
        auto right = test::fx::sine(1, 6 * 1024, 1330.0, 0.25f, 48000.0);
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample(1, i, right.getSample(0, i) + 0.1f * signal.getSample(0, i));
        signal.applyGain(0, 2 * 1024, 512, 1.0e-6f); // under the gate
        signal.applyGain(1, 2 * 1024, 512, 1.0e-6f);

        struct Step
        {
            juce::String id;
            float value;
        };
        const std::vector<std::vector<Step>> script{
            {{DistState, 1.0f}, {DistGain, 0.3f}, {DistTone, 0.2f}},
            {{DistGain, 1.0f}},
            {{DistTone, 0.9f}},
            {{DistGain, 0.05f}, {DistTone, 0.5f}},
            {{DistState, 0.0f}},
            {{DistState, 1.0f}, {DistGain, 0.8f}},
        };
        for (std::size_t part = 0; part < script.size(); ++part)
        {
            for (const auto& step : script[part])
            {
                together.set(step.id, step.value);
                apart.set(step.id, step.value);
            }
            const int start = static_cast<int>(part) * 1024;
            auto a = signal;
            auto b = signal;
            together.run(a, subBlock, start, 1024);
            apart.run(b, subBlock, start, 1024);
            ASSERT_TRUE(test::fx::identical(a, b)) << "part " << part;
        }
    }
}
