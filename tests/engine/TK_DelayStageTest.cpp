/*
 * Plays impulses, sines and silence through the delay stage and checks where its echoes land, how
 * strong they are and when they stop. DelayRig holds the stage together with the host objects it
 * is built on; a test sets parameters, usually calls settle so that they take effect, then runs a
 * buffer that is processed in place. The dry signal stays in the output, so tests keep a copy of
 * the input and subtract it to leave only the echoes. The measuring helpers cope with echoes that
 * interpolation spreads over neighbouring samples.
 */
#include "engine/EffectsRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/TK_DelayStage.h"
#include "parameters/ParameterIDs.h"
#include "parameters/TempoSyncTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace ParamIDs;
constexpr double delayRate = 48000.0;

// The host base is constructed before the `stage` member, so the tree, time unit and macros exist
// when the stage's constructor takes them.
struct DelayRig : test::fx::EffectsHost
{
    DelayRig()
        : stage(tree(), static_cast<float>(delayRate), timeUnit(), macros())
    {
        stage.setSignalBuses(buses.get());
        stage.setSampleRate(static_cast<float>(delayRate));
    }

    void run(juce::AudioBuffer<float>& buffer, int subBlock = 32)
    {
        test::fx::inSubBlocks(buffer, subBlock,
                              [this](int s, int n, auto& b) { stage.processDelayBlock(s, n, b); });
    }

    /** Runs silence, so that settings take effect and a first chunk's fade-in is over. */
    void settle(int samples = 4096)
    {
        juce::AudioBuffer<float> silence(2, samples);
        silence.clear();
        run(silence);
    }

    /** A length in beats as the stage plays it: the host parameter's value at the present tempo. */
    double delaySamples(const juce::String& id)
    {
        // For example, 0.25 beats at 120 bpm last 0.125 s, which is 6000 samples.
        return valueOf(id) * 60.0 / timeUnit().getBpm() * delayRate;
    }

    void setBothTimes(float beats)
    {
        set(DelayTimeL, beats);
        set(DelayTimeR, beats);
    }

    TK_DelayStage stage;
};

/** Centre of mass of |x| within +-radius samples of the strongest sample in [from, to). */
double echoCentre(const std::vector<float>& x, std::size_t from, std::size_t to, int radius = 4)
{
    std::size_t peak = from;
    for (std::size_t i = from; i < to; ++i)
        if (std::fabs(x[i]) > std::fabs(x[peak]))
            peak = i;
    double weighted = 0.0, total = 0.0;
    // The window isn't clamped, so the peak must lie at least `radius` samples inside both ends of
    // x.
    for (auto i = peak - static_cast<std::size_t>(radius); i <= peak + static_cast<std::size_t>(radius); ++i)
    {
        // Weighting by strength gives a position between samples: equal parts at 100 and 101 yield
        // 100.5.
        weighted += static_cast<double>(i) * std::fabs(x[i]);
        total += std::fabs(x[i]);
    }
    return weighted / total;
}

/** Sum of |x| within +-radius samples of a position: an echo's strength, however interpolation spreads it. */
double echoStrength(const std::vector<float>& x, std::size_t at, int radius = 2)
{
    double sum = 0.0;
    for (auto i = at - static_cast<std::size_t>(radius); i <= at + static_cast<std::size_t>(radius); ++i)
        sum += std::fabs(x[i]);
    return sum;
}
} // namespace

TEST(TK_DelayStage, EchoesLandAtTheBeatLengthForEveryDivisionAtTwoTempi)
{
    for (double bpm : {120.0, 87.0})
        for (float beats : TempoSync::delayBeats)
        {
            SCOPED_TRACE(testing::Message() << bpm << " bpm, " << beats << " beats");
            DelayRig rig;
            rig.timeUnit().setBpm(bpm);
            // Without feedback there is a single echo, and with amount 1 it should carry the
            // impulse's full strength, the 1.0 expected below.
            rig.set(DelayFeedback, 0.0f);
            rig.set(DelayAmount, 1.0f);
            rig.setBothTimes(beats);
            rig.settle();

            const double expected = rig.delaySamples(DelayTimeL);
            ASSERT_NEAR(expected, beats * 60.0 / bpm * delayRate, 0.01 * expected);
            const int at = 100;
            auto buffer = test::fx::impulse(2, at + static_cast<int>(expected) + 2048, at);
            const auto input = buffer;
            rig.run(buffer);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto wet = test::fx::difference(buffer, input, ch);
                // The search starts just past the impulse. The tolerance is tight enough to catch
                // a delay rounded to whole samples: 0.25 beats at 87 bpm are about 8275.86
                // samples, so rounding would be off by 0.14.
                EXPECT_NEAR(echoCentre(wet, at + 10, wet.size()), at + expected, 0.02) << "channel " << ch;
                EXPECT_NEAR(echoStrength(wet, static_cast<std::size_t>(std::lround(at + expected))), 1.0,
                            1.0e-3);
            }
        }
}

TEST(TK_DelayStage, FeedbackSetsTheRatioOfSuccessiveEchoesAndFullFeedbackStillDecays)
{
    struct Case
    {
        float setting;
        double ratio;
    };
    for (const auto& c : {Case{0.5f, 0.5}, Case{1.0f, 0.999}})
    {
        SCOPED_TRACE(c.setting);
        DelayRig rig;
        rig.set(DelayFeedback, c.setting);
        rig.setBothTimes(1.0f / 8.0f); // 3000 samples at 120 bpm
        rig.settle();
        const auto period = static_cast<std::size_t>(std::lround(rig.delaySamples(DelayTimeL)));
        const std::size_t at = 64;
        auto buffer = test::fx::impulse(2, static_cast<int>(at + 12 * period + 100), static_cast<int>(at));
        const auto input = buffer;
        rig.run(buffer);
        const auto wet = test::fx::difference(buffer, input, 0);
        // Starts at the second echo because each ratio needs a predecessor. At full setting the
        // factor is 0.999, so echo 12 still has 0.999^11, about 0.989, of the first one's
        // strength.
        for (std::size_t k = 2; k <= 12; ++k)
            EXPECT_NEAR(echoStrength(wet, at + k * period) / echoStrength(wet, at + (k - 1) * period),
                        c.ratio, 1.0e-4)
                << "echo " << k;
    }
}

TEST(TK_DelayStage, CrossoverModeSendsEchoesAlternatelyRightAndLeft)
{
    DelayRig rig;
    rig.set(DelayPPMode, 1.0f);
    rig.set(DelayFeedback, 0.5f);
    rig.setBothTimes(1.0f / 8.0f);
    rig.settle();
    const auto period = static_cast<std::size_t>(std::lround(rig.delaySamples(DelayTimeL)));
    const std::size_t at = 64;
    auto buffer = test::fx::impulse(2, static_cast<int>(at + 7 * period), static_cast<int>(at), 1.0f, false);
    const auto input = buffer;
    rig.run(buffer);
    const auto left = test::fx::difference(buffer, input, 0);
    const auto right = test::fx::difference(buffer, input, 1);
    for (std::size_t k = 1; k <= 6; ++k)
    {
        SCOPED_TRACE(k);
        // Odd echoes belong on the right and even ones on the left. The third, for example, must
        // reach 0.5^2 = 0.25 on the right while the left stays silent.
        const auto& lit = k % 2 == 1 ? right : left;
        const auto& dark = k % 2 == 1 ? left : right;
        EXPECT_NEAR(echoStrength(lit, at + k * period), std::pow(0.5, static_cast<double>(k - 1)), 1.0e-4);
        EXPECT_LT(echoStrength(dark, at + k * period), 1.0e-6);
    }
}

TEST(TK_DelayStage, SwitchedOffItKeepsItsEchoesFor1_5SecondsThenIdlesAndStartsAfreshWhenOnAgain)
{
    struct Case
    {
        double offSeconds;
        bool echoesReturn;
    };
    // The two cases lie on either side of the 1.5 s limit. Echoes come every 3000 samples, 16 a
    // second, so at feedback 0.95 decay alone would leave about 0.44 of the level after one second
    // and 0.19 after two. The silence expected in the second case must therefore come from the
    // stage dropping its echoes.
    for (const auto& c : {Case{1.0, true}, Case{2.0, false}})
    {
        SCOPED_TRACE(c.offSeconds);
        DelayRig rig;
        rig.set(DelayFeedback, 0.95f);
        rig.setBothTimes(1.0f / 8.0f);
        rig.settle();
        auto start = test::fx::impulse(2, 9600, 64);
        rig.run(start);

        // Off: after the 128-sample fade the audio passes untouched, echoes or not.
        rig.set(DelayState, 0.0f);
        auto off = test::fx::sine(2, static_cast<int>(c.offSeconds * delayRate), 330.0, 0.3f, delayRate);
        const auto offInput = off;
        rig.run(off);
        // Compares for exact equality, since a stage that is off must not alter a single bit.
        // Starting at 256 leaves a margin beyond the fade.
        for (int i = 256; i < off.getNumSamples(); ++i)
            ASSERT_EQ(off.getSample(0, i), offInput.getSample(0, i)) << i;
        EXPECT_EQ(rig.stage.isIdle(), !c.echoesReturn);

        rig.set(DelayState, 1.0f);
        juce::AudioBuffer<float> after(2, 9600);
        after.clear();
        rig.run(after);
        const double level = measure::rms(test::fx::channel(after, 0), 0, 9600);
        if (c.echoesReturn)
            EXPECT_GT(level, 1.0e-3);
        else
            EXPECT_LT(level, 1.0e-12);
    }
}

TEST(TK_DelayStage, EchoesStayContinuousWhileTheTempoOrTheTimeMoves)
{
    struct Case
    {
        const char* name;
        // Called before each 32-sample sub-block with the time in seconds.
        std::function<void(DelayRig&, double)> move;
    };
    const std::vector<Case> cases{
        {"tempo ramp 120 to 150 bpm, a change every sub-block",
         [](DelayRig& rig, double t) { rig.timeUnit().setBpm(120.0 + 30.0 * std::min(t / 3.0, 1.0)); }},
        {"tempo jump to 80 bpm",
         [](DelayRig& rig, double t)
         {
             // Checking the present tempo makes the jump happen once, at the first sub-block from
             // 1 s on. The two knob cases use the current time value as the same kind of guard.
             if (t >= 1.0 && rig.timeUnit().getBpm() != 80.0)
                 rig.timeUnit().setBpm(80.0);
         }},
        {"time knob moved a little",
         [](DelayRig& rig, double t)
         {
             if (t >= 1.0 && rig.valueOf(DelayTimeL) < 0.26f)
                 rig.setBothTimes(0.2617f); // 0.25 beats + 80 samples
         }},
        {"time knob moved far",
         [](DelayRig& rig, double t)
         {
             if (t >= 1.0 && rig.valueOf(DelayTimeL) < 0.3f)
                 rig.setBothTimes(1.0f / 3.0f);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DelayRig rig;
        rig.set(DelayFeedback, 0.0f);
        rig.setBothTimes(0.25f);
        rig.settle();

        const double hz = 440.0;
        const float amplitude = 0.5f;
        auto buffer = test::fx::sine(2, static_cast<int>(3.5 * delayRate), hz, amplitude, delayRate);
        const auto input = buffer;
        // Calls the stage directly so that `move` can act between sub-blocks. The length, 168000
        // samples, is a multiple of 32, so the last sub-block ends exactly at the end of the
        // buffer.
        for (int s = 0; s < buffer.getNumSamples(); s += 32)
        {
            c.move(rig, s / delayRate);
            rig.stage.processDelayBlock(s, 32, buffer);
        }
        const auto wet = test::fx::difference(buffer, input, 0);

        // After the first echo: every 20 ms window holds the echo at the input's level...
        const double expected = amplitude / std::sqrt(2.0);
        // A window is 960 samples, or 8.8 cycles of 440 Hz, long enough for its RMS to stay close
        // to the sine's 0.354. Checking from 0.5 s on leaves out the silence before the first echo
        // at 0.125 s.
        const auto window = static_cast<std::size_t>(0.02 * delayRate);
        for (auto from = static_cast<std::size_t>(0.5 * delayRate); from + window <= wet.size();
             from += window)
            ASSERT_NEAR(measure::gainToDb(measure::rms(wet, from, from + window) / expected), 0.0, 1.0)
                << "at " << from / delayRate << " s";
        // ...without clicks: no step steeper than the sine's own slope allows, with room for the glides.
        const double slope = 2.0 * test::fx::twoPi / 2.0 * hz / delayRate * amplitude;
        // The sine's steepest step is about 0.029 per sample, so the limit is about 0.043. The
        // extra half is needed because a changing delay briefly plays the echo faster.
        for (auto i = static_cast<std::size_t>(0.5 * delayRate); i < wet.size(); ++i)
            ASSERT_LT(std::fabs(wet[i] - wet[i - 1]), 1.5 * slope) << "at " << i / delayRate << " s";
    }
}

TEST(TK_DelayStage, AMonoBufferFeedsBothLinesAndReceivesBothEchoes)
{
    DelayRig rig;
    // Feedback has to be off here: the lines are 3000 and 6000 samples long at 120 bpm, so a
    // second echo from the left line would land on the first one from the right and hide its true
    // strength.
    rig.set(DelayFeedback, 0.0f);
    rig.set(DelayTimeL, 1.0f / 8.0f);
    rig.set(DelayTimeR, 1.0f / 4.0f);
    rig.settle();
    const auto left = static_cast<std::size_t>(std::lround(rig.delaySamples(DelayTimeL)));
    const auto right = static_cast<std::size_t>(std::lround(rig.delaySamples(DelayTimeR)));
    const std::size_t at = 64;
    auto buffer = test::fx::impulse(1, static_cast<int>(at + right + 1000), static_cast<int>(at));
    const auto input = buffer;
    rig.run(buffer);
    const auto wet = test::fx::difference(buffer, input, 0);
    EXPECT_NEAR(echoStrength(wet, at + left), 1.0, 1.0e-3);
    EXPECT_NEAR(echoStrength(wet, at + right), 1.0, 1.0e-3);
}

TEST(TK_DelayStage, AResetRequestSilencesTheEchoesAtTheNextSubBlock)
{
    DelayRig rig;
    rig.set(DelayFeedback, 0.9f);
    rig.setBothTimes(1.0f / 16.0f);
    rig.settle();
    auto start = test::fx::impulse(2, 9600, 64);
    rig.run(start);

    // The stage lowers this flag itself once it has acted on it. With echoes every 1500 samples at
    // feedback 0.9, the silent block that follows would otherwise contain several clear repeats.
    rig.stage.resetRequested = true;
    juce::AudioBuffer<float> after(2, 9600);
    after.clear();
    rig.run(after);
    EXPECT_FALSE(rig.stage.resetRequested.load());
    // Measures from sample 0, so the reset has to act before the first sub-block produces output.
    EXPECT_LT(measure::peak(test::fx::channel(after, 0), 0, 9600), 1.0e-12);
}
