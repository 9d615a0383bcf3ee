/*
 * Checks a synth voice's sound generator from the outside: parameters and modulation go in, one
 * oscillator or noise bus is rendered, and pitch, pulse width or spectrum is measured on the
 * samples. Tests that compare pitches mostly follow one path: set the key, settle the rig,
 * measure, change something, settle again, measure again. Modulation that the voice would feed in
 * during playback is passed to the render as a callback, or applied in a single sub-block to show
 * that the stage holds it. The stage runs at twice the voice rate given to the rig, so analysis
 * takes its rate from the rig. The last test renders nothing for analysis and counts heap activity
 * instead.
 */
#include "AllocationGuard.h"
#include "engine/GeneratorRig.h"
#include "engine/NoiseGen.h"
#include "engine/VoiceStageRig.h"
#include "engine/dsp/SignalAnalysis.h"
#include "parameters/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using test::GeneratorStageRig;
namespace ids = ParamIDs;

// An octave below key 69, which the tests take as 440 Hz.
constexpr int defaultKey = 57; // 220 Hz

// VCO2 takes its key through a call of its own, so both calls are made with the same key. A test
// that makes only the first one moves the note without moving VCO2.
void playKey(GeneratorStageRig& rig, int key = defaultKey)
{
    rig.stage.setNotePitch(test::keyWord(key));
    rig.stage.setVco2NotePitch(test::keyWord(key));
}

// Gives one mean frequency over the whole render. A vibrato that swings evenly up and down largely
// cancels out here, which is why the LFO test looks at single cycles instead.
double pitchOf(GeneratorStageRig& rig, int bus, double seconds = 1.0)
{
    return measure::zeroCrossingFrequency(rig.render(bus, seconds), rig.rate());
}

// Fraction of the time a pulse spends low: its width.
double lowFraction(const std::vector<double>& pulse)
{
    // A sample of exactly 0.0 counts as high. The pulse must not be empty, since the count is
    // divided by its size.
    const auto low = std::count_if(pulse.begin(), pulse.end(), [](double v) { return v < 0.0; });
    return static_cast<double>(low) / static_cast<double>(pulse.size());
}

// Frequency of every cycle (between upward zero crossings), at the time of the cycle's middle.
struct CyclePitch
{
    // Parallel vectors of equal length: entry i of both belongs to the same cycle, with the time
    // in seconds from the start of the render.
    std::vector<double> time, hz;
};

// Finds upward zero crossings to a fraction of a sample and turns the distance between neighbours
// into a frequency. N crossings give N - 1 cycles; with fewer than two, both vectors stay empty.
CyclePitch cyclePitch(const std::vector<double>& x, double rate)
{
    CyclePitch out;
    // Negative means no crossing has been seen yet. A real crossing lies after sample 0, so its
    // position is above zero and can't be mistaken for this.
    double previous = -1.0;
    for (std::size_t i = 1; i < x.size(); ++i)
    {
        // The left sample must be strictly negative, so a wave resting at zero isn't counted
        // again, and the divisor in the interpolation below can't be zero.
        if (!(x[i - 1] < 0.0 && x[i] >= 0.0))
            continue;
        // Straight line between the two samples: from -0.25 to 0.75 the result is -0.25 / -1.0 =
        // 0.25, a quarter of a sample after i - 1.
        const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
        if (previous >= 0.0)
        {
            // With crossings at samples 100 and 300 and a rate of 48000, the cycle is 240 Hz and
            // is placed at sample 200, about 4.2 ms.
            out.time.push_back(0.5 * (t + previous) / rate);
            out.hz.push_back(rate / (t - previous));
        }
        previous = t;
    }
    return out;
}

//==============================================================================
struct TuneCase
{
    // Holds the address of the id, not a copy, so a case can be built before the string it points
    // to has been constructed. The test body is what reads it.
    const juce::String* id;
    float value;
    int bus;
    // Expected shift against the same rig's pitch before the change, not against a nominal
    // frequency.
    double cents;
};

class GeneratorStageTuning : public ::testing::TestWithParam<TuneCase>
{
};

// Both pitches come from one rig and one bus, so a constant tuning error cancels and only the
// parameter's effect is left.
TEST_P(GeneratorStageTuning, ParameterShiftsTheMeasuredPitch)
{
    const auto c = GetParam();
    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.settle();
    const double before = pitchOf(rig, c.bus);

    rig.set(*c.id, c.value);
    rig.settle();
    EXPECT_NEAR(measure::cents(pitchOf(rig, c.bus), before), c.cents, 0.5) << *c.id;
}

INSTANTIATE_TEST_SUITE_P(
    CoarseAndFine, GeneratorStageTuning,
    ::testing::Values(TuneCase{&ids::VCO1FreqCoarse, 12.0f, GeneratorStageRig::sawA, 1200.0},
                      TuneCase{&ids::VCO1FreqCoarse, -7.0f, GeneratorStageRig::sawA, -700.0},
                      TuneCase{&ids::VCO1FreqFine, 0.5f, GeneratorStageRig::sawA, 50.0},
                      TuneCase{&ids::VCO2FreqCoarse, 5.0f, GeneratorStageRig::sawB, 500.0},
                      TuneCase{&ids::VCO2FreqFine, -1.0f, GeneratorStageRig::sawB, -100.0},
                      TuneCase{&ids::SubOscFreqCoarse, -12.0f, GeneratorStageRig::sawSub, -1200.0},
                      TuneCase{&ids::SubOscFreqFine, 0.25f, GeneratorStageRig::sawSub, 25.0}));

// The key isn't sent again after the reference moves, so the stage has to retune notes it already
// holds.
TEST(GeneratorStage, ReferenceMovesEveryHeldOscillator)
{
    GeneratorStageRig rig(44100.0f);
    playKey(rig);
    rig.settle();
    const int buses[] = {GeneratorStageRig::sawA, GeneratorStageRig::sawB, GeneratorStageRig::sawSub};
    double before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = pitchOf(rig, buses[i]);

    // Both steps are compared with the pitch at 440, not with the step before: 442 gives about
    // +7.9 cents and 430 about -39.8. A stage that piled one change on another would miss the
    // second value.
    for (float a4 : {442.0f, 430.0f})
    {
        rig.set(ids::GlobalA440, a4);
        rig.settle();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(measure::cents(pitchOf(rig, buses[i]), before[i]), 1200.0 * std::log2(a4 / 440.0),
                        0.5)
                << a4 << " Hz, bus " << buses[i];
    }
}

// The key is given once, before the loop. If the oscillator kept its old increment per sample
// after a rate change, the pitch would move with the rate.
TEST(GeneratorStage, HeldNoteFollowsARateChangeOfTheStage)
{
    GeneratorStageRig rig(44100.0f);
    playKey(rig, 69);
    rig.settle();
    for (float voiceRate : {44100.0f, 96000.0f, 48000.0f})
    {
        // The stage wants its own doubled rate here, not the voice rate.
        rig.stage.setSampleRate(2.0f * voiceRate);
        rig.settle();
        EXPECT_NEAR(measure::cents(pitchOf(rig, GeneratorStageRig::sawA), 440.0), 0.0, 0.5) << voiceRate;
    }
}

//==============================================================================
struct WidthCase
{
    const juce::String* id;
    float value;
    int bus;
    // Expected share of the cycle spent low, as lowFraction measures it.
    double width;
};

class GeneratorStagePulseWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(GeneratorStagePulseWidth, ParameterSetsTheMeasuredWidth)
{
    const auto c = GetParam();
    GeneratorStageRig rig(44100.0f);
    playKey(rig, 31); // about 49 Hz: 1800 samples a cycle
    rig.set(*c.id, c.value);
    rig.settle();
    // At 1800 samples a cycle one sample is about 0.00056 of the width, so the tolerance is
    // between three and four samples.
    EXPECT_NEAR(lowFraction(rig.render(c.bus, 2.0)), c.width, 0.002) << *c.id << " " << c.value;
}

// The host value v narrows the square: the width is 0.5 - v, a square kept just below half a cycle.
INSTANTIATE_TEST_SUITE_P(
    Limits, GeneratorStagePulseWidth,
    ::testing::Values(WidthCase{&ids::VCO1PulseWidth, 0.0f, GeneratorStageRig::pulseA, 0.499},
                      WidthCase{&ids::VCO1PulseWidth, 0.45f, GeneratorStageRig::pulseA, 0.05},
                      WidthCase{&ids::VCO1PulseWidth, 0.2f, GeneratorStageRig::pulseA, 0.3},
                      WidthCase{&ids::VCO2PulseWidth, 0.45f, GeneratorStageRig::pulseB, 0.05},
                      WidthCase{&ids::VCO2PulseWidth, 0.0f, GeneratorStageRig::pulseB, 0.499}));

struct PwmCase
{
    int oscillator;
    // Must be 0 or 1, because the test starts from the opposite position, 1 - source.
    float source;
    float depth;
    float sourceValue;
    double width;
};

class GeneratorStagePwm : public ::testing::TestWithParam<PwmCase>
{
};

// The voice applies its modulation source times getPwmDepth; the depth's sign and scale follow the source
// switch, also when the switch moves after the depth.
TEST_P(GeneratorStagePwm, DepthAndSourceSetTheMeasuredWidth)
{
    const auto c = GetParam();
    const auto& depthId = c.oscillator == 0 ? ids::VCO1PwmDepth : ids::VCO2PwmDepth;
    const auto& sourceId = c.oscillator == 0 ? ids::VCO1PwmSource : ids::VCO2PwmSource;
    const int bus = c.oscillator == 0 ? GeneratorStageRig::pulseA : GeneratorStageRig::pulseB;

    GeneratorStageRig rig(44100.0f);
    playKey(rig, 31);
    // Starts from the other switch position, so the depth is first scaled for the wrong source.
    // The width only comes out right if the later switch move rescales it.
    rig.set(sourceId, 1.0f - c.source);
    rig.set(depthId, c.depth);
    rig.settle();
    rig.set(sourceId, c.source);
    rig.settle();

    // Reads the depth afresh at each call, as it already carries the source's sign and scale; the
    // callback only multiplies in the source's value.
    const auto modulate = [&]
    { rig.stage.setPwmOffset(c.oscillator, rig.stage.getPwmDepth(c.oscillator) * c.sourceValue); };
    EXPECT_NEAR(lowFraction(rig.render(bus, 2.0, modulate)), c.width, 0.002);
}

// The offset adds to a width of one half. Case one: 0.5 x 0.3 x -1 = -0.15, giving 0.35. Case two:
// 0.5 x -0.8 x 0.25 = -0.1, giving 0.4. The last two run into the limits: 0.5 - 0.8 would be
// negative and stops at 0.01, and 0.5 + 0.15 stops at 0.499.
INSTANTIATE_TEST_SUITE_P(SourcesAndDepths, GeneratorStagePwm,
                         ::testing::Values(PwmCase{0, 1.0f, 0.5f, -1.0f, 0.35}, // 0.3 per unit of the LFO
                                           PwmCase{0, 0.0f, 0.5f, 0.25f, 0.4},  // -0.8 per unit of the ADSR
                                           PwmCase{1, 0.0f, 1.0f, 1.0f, 0.01},
                                           PwmCase{1, 1.0f, 0.5f, 1.0f, 0.499}));

// The stage holds an offset until something replaces it: one sub-block writes it, and the
// following render, with no callback, still shows 0.4.
TEST(GeneratorStage, PwmDepthOfZeroClearsTheOffsetAtOnce)
{
    GeneratorStageRig rig(44100.0f);
    playKey(rig, 31);
    rig.set(ids::VCO1PwmDepth, 0.5f);
    rig.settle();
    rig.subBlock(32, [&] { rig.stage.setPwmOffset(0, rig.stage.getPwmDepth(0) * 0.25f); });
    EXPECT_NEAR(lowFraction(rig.render(GeneratorStageRig::pulseA, 1.0)), 0.4, 0.002);

    // The voice stops applying a depth of 0; nothing of the last offset stays.
    rig.set(ids::VCO1PwmDepth, 0.0f);
    // Nobody calls setPwmOffset from here on, so the stage itself has to drop the held -0.1 when
    // it takes up the depth of 0.
    rig.settle();
    EXPECT_NEAR(lowFraction(rig.render(GeneratorStageRig::pulseA, 1.0)), 0.499, 0.002);
}

//==============================================================================
enum class FmInput
{
    vco1Lfo,
    vco1Env,
    vco2Lfo,
    vco2Env
};

struct FmCase
{
    const juce::String* depthId;
    float depth;
    const juce::String* selectorId;
    float selector;
    FmInput input;
    float sourceValue;
    // Signed shift in semitones: depth x full scale for the selector x source value.
    double semitones;
};

class GeneratorStageFm : public ::testing::TestWithParam<FmCase>
{
};

// Depth scales as the panel promises: VCO1's LFO one octave per unit from the square and half an octave from
// the sine; VCO2's LFO 19 semitones from the sample-and-hold mix and half an octave from the sine; the
// envelopes 7.5 octaves from the ADSR and 19 semitones from the sample-and-hold.
TEST_P(GeneratorStageFm, DepthAndSelectorSetTheMeasuredPitchShift)
{
    const auto c = GetParam();
    // The oscillator is derived from the input, so a case can't pair a VCO1 input with VCO2's bus.
    const bool first = c.input == FmInput::vco1Lfo || c.input == FmInput::vco1Env;
    const int bus = first ? GeneratorStageRig::sawA : GeneratorStageRig::sawB;

    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.settle();
    const double before = pitchOf(rig, bus);

    // The selector moves after the depth: the scale must follow it all the same.
    rig.set(*c.selectorId, 1.0f - c.selector);
    rig.set(*c.depthId, c.depth);
    rig.settle();
    rig.set(*c.selectorId, c.selector);
    rig.settle();

    const auto modulate = [&]
    {
        // VCO1 takes LFO and envelope in one call, so the unused one is passed as 0 to keep it out
        // of the result. VCO2 has a separate call for each.
        switch (c.input)
        {
        case FmInput::vco1Lfo:
            rig.stage.setVco1Modulation(c.sourceValue, 0.0f);
            break;
        case FmInput::vco1Env:
            rig.stage.setVco1Modulation(0.0f, c.sourceValue);
            break;
        case FmInput::vco2Lfo:
            rig.stage.setVco2LfoModulation(c.sourceValue);
            break;
        case FmInput::vco2Env:
            rig.stage.setVco2EnvModulation(c.sourceValue);
            break;
        }
    };
    const double after = measure::zeroCrossingFrequency(rig.render(bus, 1.0, modulate), rig.rate());
    EXPECT_NEAR(measure::cents(after, before), 100.0 * c.semitones, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    DepthsAndSources, GeneratorStageFm,
    ::testing::Values(
        FmCase{&ids::VCO1FmLfoDepth, 0.5f, &ids::VCO1FmLfoShape, 0.0f, FmInput::vco1Lfo, 1.0f, 6.0},
        FmCase{&ids::VCO1FmLfoDepth, 0.5f, &ids::VCO1FmLfoShape, 1.0f, FmInput::vco1Lfo, 1.0f, 3.0},
        FmCase{&ids::VCO1FmEnvDepth, 0.1f, &ids::VCO1FmEnvSource, 0.0f, FmInput::vco1Env, 1.0f, 9.0},
        FmCase{&ids::VCO1FmEnvDepth, 0.1f, &ids::VCO1FmEnvSource, 1.0f, FmInput::vco1Env, 1.0f, 1.9},
        FmCase{&ids::VCO2FmLfoDepth, 0.5f, &ids::VCO2FmLfoShape, 0.0f, FmInput::vco2Lfo, -1.0f, -9.5},
        FmCase{&ids::VCO2FmLfoDepth, 0.5f, &ids::VCO2FmLfoShape, 1.0f, FmInput::vco2Lfo, 1.0f, 3.0},
        FmCase{&ids::VCO2FmEnvDepth, 0.2f, &ids::VCO2FmEnvSource, 0.0f, FmInput::vco2Env, -0.5f, -9.0},
        FmCase{&ids::VCO2FmEnvDepth, 0.2f, &ids::VCO2FmEnvSource, 1.0f, FmInput::vco2Env, 0.5f, 1.9}));

// The count tells the voice how often it still has to apply FM: negative means on every sub-block,
// 1 means once more to write the zero, 0 means not at all. The voice reports each application with
// fmUpdateApplied, which counts a 1 down to 0.
TEST(GeneratorStage, FmUpdateCountsAskForOneLastZeroThenStop)
{
    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.settle();
    // Both depths at 0: one application writes the zero, then the voice leaves the modulation alone.
    EXPECT_EQ(rig.stage.getFmUpdateCount(0), 1);
    EXPECT_EQ(rig.stage.getFmUpdateCount(1), 1);
    EXPECT_EQ(rig.stage.getFmEnvUpdateCount(), 1);
    rig.stage.fmUpdateApplied(0);
    EXPECT_EQ(rig.stage.getFmUpdateCount(0), 0);

    // A depth runs the modulation every sub-block, however long the note lasts.
    rig.set(ids::VCO1FmEnvDepth, 0.25f);
    rig.settle();
    // Reports alone must not use up a running modulation: after a thousand of them the count is
    // still negative.
    for (int i = 0; i < 1000; ++i)
        rig.stage.fmUpdateApplied(0);
    EXPECT_LT(rig.stage.getFmUpdateCount(0), 0);

    // The depth is already up, but no source value has been applied with it, so this is still the
    // unmodulated pitch.
    const double plain = pitchOf(rig, GeneratorStageRig::sawA, 0.5);
    // One application is enough, as the stage holds the shift: 0.25 x 90 x 0.5 is 11.25 semitones,
    // or 1125 cents, above the limit of 1000.
    rig.subBlock(32, [&] { rig.stage.setVco1Modulation(0.0f, 0.5f); });
    EXPECT_GT(measure::cents(pitchOf(rig, GeneratorStageRig::sawA, 0.5), plain), 1000.0);

    // Back to 0: the one last application takes the shift away.
    rig.set(ids::VCO1FmEnvDepth, 0.0f);
    rig.settle();
    // Stops the test if the count is wrong, because the steps below act out that one remaining
    // application.
    ASSERT_EQ(rig.stage.getFmUpdateCount(0), 1);
    // The source is still at 0.5; the depth of 0 is what makes the product zero and so overwrites
    // the held shift.
    rig.subBlock(32, [&] { rig.stage.setVco1Modulation(0.0f, 0.5f); });
    rig.stage.fmUpdateApplied(0);
    EXPECT_EQ(rig.stage.getFmUpdateCount(0), 0);
    EXPECT_NEAR(measure::cents(pitchOf(rig, GeneratorStageRig::sawA, 0.5), plain), 0.0, 0.5);
}

//==============================================================================
TEST(GeneratorStage, SyncMakesVco2RepeatAtVco1sPeriod)
{
    // VCO2 is tuned seven semitones above VCO1, 329.6 Hz against 220. Running free it has no
    // partial at 220; restarted by VCO1 it repeats 220 times a second, so its partials fall on
    // multiples of 220 and the one at 329.6 goes.
    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.set(ids::VCO2FreqCoarse, 7.0f);
    const double master = 220.0, slave = 220.0 * std::pow(2.0, 7.0 / 12.0);
    constexpr std::size_t n = 65536;

    const auto spectrum = [&]
    {
        // Settling inside the lambda lets the sync switch take effect before the second spectrum.
        rig.settle();
        return measure::powerSpectrum(rig.render(GeneratorStageRig::sawB, n / rig.rate()), n);
    };
    // About 1.46 Hz a bin, so a search of two bins either side can't confuse peaks 110 Hz apart.
    const double binHz = rig.rate() / n;

    const auto free = spectrum();
    EXPECT_GT(measure::powerToDb(measure::peakNear(free, slave, binHz, 2)) -
                  measure::powerToDb(measure::peakNear(free, master, binHz, 2)),
              40.0);

    rig.set(ids::VCOSync, 1.0f);
    const auto synced = spectrum();
    EXPECT_GT(measure::powerToDb(measure::peakNear(synced, master, binHz, 2)) -
                  measure::powerToDb(measure::peakNear(synced, slave, binHz, 2)),
              20.0);
}

// Plays two keys an octave apart: VCO1 has to stay where it is while the sub oscillator moves by
// the full 1200 cents.
TEST(GeneratorStage, LfoModeTakesTheKeyboardFromVco1Only)
{
    GeneratorStageRig rig(48000.0f);
    rig.set(ids::VCOLfoMode, 1.0f);
    rig.set(ids::VCO1FreqCoarse, 36.0f);
    double vco1[2], sub[2];
    for (int i = 0; i < 2; ++i)
    {
        playKey(rig, i == 0 ? 57 : 69);
        rig.settle();
        // VCO1 sits near 65.4 Hz here, so two seconds give the measurement about 130 cycles.
        vco1[i] = pitchOf(rig, GeneratorStageRig::sawA, 2.0);
        sub[i] = pitchOf(rig, GeneratorStageRig::sawSub);
    }
    // VCO1 plays its tuning alone, counted from key 0: 36 semitones up is key 36.
    EXPECT_NEAR(measure::cents(vco1[0], 440.0 * std::pow(2.0, (36 - 69) / 12.0)), 0.0, 0.5);
    EXPECT_NEAR(measure::cents(vco1[1], vco1[0]), 0.0, 0.5);
    EXPECT_NEAR(measure::cents(sub[1], sub[0]), 1200.0, 0.5);
}

TEST(GeneratorStage, NoiseTypeChoosesTheColour)
{
    struct Case
    {
        float noiseType;
        bool colourB;
    };
    for (const auto c : {Case{0.0f, true}, Case{1.0f, false}})
    {
        GeneratorStageRig rig(48000.0f);
        rig.set(ids::NoiseType, c.noiseType);
        // Exactly four transform lengths, with no settling before it. The comparison below is
        // sample for sample, so drawing noise from the rig first would put it out of step with the
        // fresh reference.
        const auto noise = rig.render(GeneratorStageRig::noise, 4.0 * 65536 / rig.rate());

        // The same generator through the chosen colour.
        NoiseGen reference;
        // The reference has to run at the stage's doubled rate, or its colour filter would differ.
        reference.setSampleRate(static_cast<float>(rig.rate()));
        reference.setNoiseColour(c.colourB);
        std::vector<float> expected(noise.size());
        reference.process(expected.data(), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < noise.size(); ++i)
            ASSERT_EQ(noise[i], static_cast<double>(expected[i])) << i;

        // Colour B keeps the low frequencies and falls above 430 Hz; colour A lifts from 200 Hz.
        constexpr std::size_t n = 65536;
        std::vector<double> power(n / 2 + 1, 0.0);
        // Sums the power of four blocks in a row, which steadies the estimate for noise. The sum
        // isn't divided by four, since only a ratio of bands is used.
        for (std::size_t s = 0; s + n <= noise.size(); s += n)
        {
            const auto part = measure::powerSpectrum(
                std::vector<double>(noise.begin() + static_cast<std::ptrdiff_t>(s),
                                    noise.begin() + static_cast<std::ptrdiff_t>(s + n)),
                n);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] += part[k];
        }
        const double binHz = rig.rate() / n;
        // Mean power per bin, both end bins included, so a band 40 Hz wide can be compared with
        // one 2000 Hz wide.
        const auto band = [&](double low, double high)
        {
            double sum = 0.0;
            int count = 0;
            for (auto k = static_cast<std::size_t>(low / binHz); k <= static_cast<std::size_t>(high / binHz);
                 ++k, ++count)
                sum += power[k];
            return measure::powerToDb(sum / count);
        };
        const double lowOverMid = band(20.0, 60.0) - band(1500.0, 3500.0);
        if (c.colourB)
            EXPECT_GT(lowOverMid, 6.0);
        else
            EXPECT_LT(lowOverMid, -4.0);
    }
}

//==============================================================================
TEST(GeneratorStage, AnalogueVariationRetunesAllThreeOscillators)
{
    GeneratorStageRig rig(48000.0f, 3);
    playKey(rig);
    rig.settle();
    const int buses[] = {GeneratorStageRig::sawA, GeneratorStageRig::sawB, GeneratorStageRig::sawSub};
    double before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = pitchOf(rig, buses[i]);

    // What the voice's variation tables ask of a tuning of 0 semitones.
    const auto varied = [&](int k)
    {
        auto& v = rig.vintage;
        const double o = k == 0 ? v.getVco1Offset() : v.getVco2Offset();
        const double s = k == 0 ? v.getVco1Scale() : v.getVco2Scale();
        const double p = k == 0 ? v.getPivotNote1() : v.getPivotNote2();
        // The offset is added to the tuning, then the result is stretched around the pivot, which
        // is the same as o + s x (o - p). With o = 0.3, s = 0.01 and p = 10 that is 0.303 - 0.1 =
        // 0.203 semitones.
        return o * (1.0 + s) - s * p;
    };
    // Taken before the amount changes, because the measured pitches also start from this state;
    // only the difference is compared.
    const double plain[2] = {varied(0), varied(1)};
    rig.vintage.amount.setValue(1.0f);
    rig.settle();

    for (int k = 0; k < 2; ++k)
    {
        // At least 5 cents of change, ten times the tolerance below. Without this an oscillator
        // that ignored the variation could pass.
        ASSERT_GT(std::abs(varied(k) - plain[k]), 0.05);
        EXPECT_NEAR(measure::cents(pitchOf(rig, buses[k]), before[k]), 100.0 * (varied(k) - plain[k]), 0.5)
            << k;
    }
    // The sub oscillator has a detune of its own, outside the offset and scale formula. The full
    // value is expected, so it has to be zero while before[2] is measured.
    EXPECT_NEAR(measure::cents(pitchOf(rig, GeneratorStageRig::sawSub), before[2]),
                100.0 * rig.vintage.getSubDetune(), 0.5);
}

//==============================================================================
class GeneratorStageXMod : public ::testing::TestWithParam<float>
{
};

// A one-beat LFO at 120 bpm on the fine tuning: the measured pitch swings by the depth, twice a second, at
// every rate the host prepares (the stage was built at 48 kHz).
TEST_P(GeneratorStageXMod, LfoOnTheTuningModulatesThePitchAtItsRate)
{
    // The fine tuning counts in semitones, so a depth of 0.5 swings the pitch 50 cents each way
    // around 440 Hz.
    GeneratorStageRig rig(GetParam());
    playKey(rig, 69);
    rig.set(ids::VCO1FreqFine + XModSuffixes::LfoRate, 1.0f);
    rig.set(ids::VCO1FreqFine + XModSuffixes::LfoDepth, 0.5f);
    rig.settle();
    rig.stage.noteOnAllModulators(69, 1.0f);

    // Three seconds hold six LFO periods, each with about 220 cycles of the tone, enough to follow
    // the swing cycle by cycle.
    const auto pitch = cyclePitch(rig.render(GeneratorStageRig::sawA, 3.0), rig.rate());
    std::vector<double> cents;
    for (double hz : pitch.hz)
        cents.push_back(measure::cents(hz, 440.0));

    EXPECT_NEAR(test::modulationPeriod(pitch.time, cents, 20.0), 0.5, 0.005);
    // Reading the two extremes needs at least one complete cycle in the render.
    const auto [lowest, highest] = std::minmax_element(cents.begin(), cents.end());
    EXPECT_NEAR(*highest, 50.0, 3.0);
    EXPECT_NEAR(*lowest, -50.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(VoiceRates, GeneratorStageXMod, ::testing::Values(48000.0f, 96000.0f));

} // namespace

//==============================================================================
// The voice's performance mappers route aftertouch to VCO2's pitch (36 semitones per unit of pressure x
// amount) and to the LFO FM depths (pressure x amount added to the depth).
TEST(GeneratorStage, PerformanceInputsMoveVco2sPitchAndTheLfoDepths)
{
    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.settle();
    const double vco1 = pitchOf(rig, GeneratorStageRig::sawA);
    const double vco2 = pitchOf(rig, GeneratorStageRig::sawB);

    // 36 x 0.25 x 0.5 = 4.5 semitones, the 450 cents expected below. Amount and pressure are set
    // separately, and the stage multiplies them.
    rig.stage.setVco2PitchInputAmount(0.25f);
    rig.stage.setVco2PitchInput(0.5f);
    EXPECT_NEAR(measure::cents(pitchOf(rig, GeneratorStageRig::sawB), vco2), 450.0, 0.5);

    // The square LFO at full swing: VCO1's depth of 0 gains 0.5 x 0.5, a quarter of an octave.
    rig.stage.setFmLfoInputAmount(0, 0.5f);
    rig.stage.setFmLfoInput(0, 0.5f);
    const auto modulate = [&] { rig.stage.setVco1Modulation(1.0f, 0.0f); };
    EXPECT_NEAR(measure::cents(measure::zeroCrossingFrequency(
                                   rig.render(GeneratorStageRig::sawA, 1.0, modulate), rig.rate()),
                               vco1),
                300.0, 0.5);
    // The depth parameter is still 0, so the performance input alone has to keep the count
    // negative; otherwise the voice would stop applying the LFO and the pressure would go unheard.
    EXPECT_LT(rig.stage.getFmUpdateCount(0), 0);
}

// Everything the voice does with the stage on the audio thread, with changes waiting and modulators running,
// neither allocates nor frees.
TEST(GeneratorStage, SubBlocksNeitherAllocateNorFree)
{
    GeneratorStageRig rig(48000.0f);
    playKey(rig);
    rig.settle();
    // These changes are made ahead of the guard and not settled, so that the stage takes them up
    // inside the guarded stretch while setting them stays out of the count.
    rig.set(ids::VCO1FreqFine + XModSuffixes::LfoDepth, 0.5f);
    rig.set(ids::VCO2PulseWidth + XModSuffixes::EnvAmp, 0.5f);
    rig.set(ids::VCO1FreqCoarse, 3.0f);
    rig.set(ids::VCO1PwmDepth, 0.5f);
    rig.set(ids::VCO2FmLfoDepth, 0.3f);
    rig.set(ids::VCOSync, 1.0f);
    rig.set(ids::GlobalA440, 441.0f);
    rig.set(ids::NoiseType, 1.0f);

    // Counting starts here, so the rig and everything it builds must exist already.
    test::AllocationGuard guard;
    rig.stage.noteOnAllModulators(57, 1.0f);
    rig.vintage.amount.setValue(0.5f);
    for (int block = 0; block < 200; ++block)
    {
        // The key word moves by one each time round, so the stage gets a new pitch in every block
        // instead of a repeated one.
        rig.stage.setNotePitch(test::keyWord(57) + block);
        rig.subBlock(32,
                     [&]
                     {
                         rig.stage.setVco1Modulation(0.5f, 0.25f);
                         rig.stage.setPwmOffset(0, rig.stage.getPwmDepth(0) * 0.5f);
                         rig.stage.setVco2EnvModulation(0.1f);
                     });
        // Audio-rate FM of VCO2, sample by sample.
        rig.stage.resetSamplePosition();
        for (int i = 0; i < 64; ++i)
        {
            rig.stage.renderOscillators();
            // Set after the sample is rendered, so each value is first heard in the next one.
            rig.stage.setVco2LfoModulation(static_cast<float>(i) / 64.0f);
        }
    }
    // The release is inside the guard too, with one more sub-block to run the modulators after it.
    rig.stage.noteOffAllModulators();
    rig.subBlock(32);
    EXPECT_EQ(guard.getCount(), 0);
    EXPECT_EQ(guard.getFreeCount(), 0);
}
