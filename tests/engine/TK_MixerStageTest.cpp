/*
 * Drives the mixer, filter and amplifier stage through a VoiceStagesRig and judges it by its
 * rendered output: parameters are set, samples rendered so they arrive, then levels, slopes,
 * corners or spectra are measured. The filter tests build on stageGainDb, which measures the gain
 * for one tone, and minus3dBPoint, which searches with it for the cutoff. Expected values are
 * compared as ratios or dB differences against a reference render where the absolute level of the
 * path does not matter. Rigs carry filter state and a running sample position from one render to
 * the next, so configurations to be compared get a rig each. The last two tests check the VCA
 * source callback and the set of bound parameters instead of sound.
 */
#include "SignalAnalysis.h"
#include "VoiceStagesRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
using test::VoiceStagesRig;
using namespace ParamIDs;

/** Gain in dB of the whole stage for a tone on VCO1's bus, after the filter has settled on it. */
double stageGainDb(VoiceStagesRig& rig, double frequency, double amplitude = 0.05)
{
    // At least 50 ms, and eight periods for low tones: 125 Hz takes 64 ms, while 1000 Hz stays at
    // the 50 ms floor.
    const double measureSeconds = std::max(0.05, 8.0 / frequency);
    const int settle = static_cast<int>(0.04 * rig.sampleRate);
    const int window = static_cast<int>(measureSeconds * rig.sampleRate);
    const auto source = VoiceStagesRig::tone(frequency, amplitude);
    rig.render(settle, source);
    const auto y = rig.renderOutput(window, source);
    // The position is read after the render, when it stands at the window's end; taking the window
    // off gives its first sample.
    const auto first = static_cast<std::size_t>(rig.position - window);
    // The correlation runs against the absolute sample index, so shift it to the window's start.
    std::vector<float> padded(first, 0.0f);
    padded.insert(padded.end(), y.begin(), y.end());
    // Dividing by the source amplitude makes this a gain, so calls with different amplitudes
    // remain comparable as long as the stage behaves linearly.
    return measure::gainToDb(measure::toneAmplitude(padded, first, padded.size(), frequency, rig.sampleRate) /
                             amplitude);
}

/** The frequency at which the stage's gain has fallen 3 dB below its gain at cutoff / 8. */
double minus3dBPoint(VoiceStagesRig& rig, double cutoff)
{
    const double reference = stageGainDb(rig, cutoff / 8.0);
    // Bisects in log frequency from three octaves below the nominal cutoff to two above it.
    // Fourteen halvings of these five octaves leave about 0.0003 octave. The search needs a gain
    // that crosses the -3 dB level once within the bracket; a crossing outside it would end up at
    // one of the bracket's ends.
    double lo = std::log(cutoff / 8.0), hi = std::log(cutoff * 4.0);
    for (int i = 0; i < 14; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        // Still less than 3 dB down, so the corner lies above mid and the lower bound moves up.
        if (stageGainDb(rig, std::exp(mid)) > reference - 3.0)
            lo = mid;
        else
            hi = mid;
    }
    return std::exp(0.5 * (lo + hi));
}

// The first measurement uses cutoffA at neutral velocity with no velocity or envelope modulation;
// the B fields describe the second one alone.
struct CutoffCase
{
    int type;
    float cutoffA;
    float cutoffB;
    float vcfVelocityB; // "VCFVelocity" in the second measurement
    float velocityB;    // note velocity of the second measurement, 0..2
    float envDepthB;    // "VCFEnvModDepth" in the second measurement (AR envelope held at 1)
    double ratio;       // expected -3 dB point of the second over the first
};

// Lets GoogleTest print a readable case when one fails, instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const CutoffCase& c)
{
    return os << "type " << c.type << ": " << c.cutoffA << " -> " << c.cutoffB << " Hz, VCFVelocity "
              << c.vcfVelocityB << " at velocity " << c.velocityB << ", env depth " << c.envDepthB;
}

class StageCutoffMoves : public testing::TestWithParam<CutoffCase>
{
};

// Compares two measured corners rather than one corner with its nominal cutoff, so a constant
// factor between nominal cutoff and -3 dB point, which can differ by filter type, cancels out.
TEST_P(StageCutoffMoves, Minus3dBPointFollowsTheCutoffLaw)
{
    const auto c = GetParam();
    const auto pointFor = [&c](float cutoff, float vcfVelocity, float velocity, float envDepth)
    {
        // A new rig for each measurement keeps the first one's envelopes and filter state out of
        // the second.
        VoiceStagesRig rig;
        rig.openTonePath();
        rig.set(FilterType, static_cast<float>(c.type));
        rig.set(VCFFreq, cutoff);
        rig.set(VCFVelocity, vcfVelocity);
        rig.set(VCFEnvModDepth, envDepth);
        rig.noteOn(velocity);
        rig.render(4800);
        // Velocity 1 is neutral. With an amount of 1/3, velocity 2 gives (2 - 1) * 1/3 * 3 = 1
        // octave and velocity 0 gives -1 octave.
        const double velocityOctaves = (velocity - 1.0) * rig.valueOf(VCFVelocity) * 3.0;
        const double envOctaves = rig.valueOf(VCFEnvModDepth) * 7.5;
        // The law only places the search bracket here; the check rests on the measured corners. A
        // stage that ignored one octave of velocity would stay at 1000 Hz, still inside the 250 to
        // 8000 Hz bracket around 2000 Hz, and would fail on the ratio.
        return minus3dBPoint(rig, rig.valueOf(VCFFreq) * std::exp2(velocityOctaves + envOctaves));
    };
    const double a = pointFor(c.cutoffA, 0.0f, 1.0f, 0.0f);
    const double b = pointFor(c.cutoffB, c.vcfVelocityB, c.velocityB, c.envDepthB);
    // The tolerance is relative: an expected ratio of 4 may be off by 0.16, a ratio of 0.5 by
    // 0.02.
    EXPECT_NEAR(b / a, c.ratio, 0.04 * c.ratio) << a << " -> " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, StageCutoffMoves,
    testing::Values(CutoffCase{0, 500.0f, 2000.0f, 0.0f, 1.0f, 0.0f, 4.0},
                    CutoffCase{1, 500.0f, 2000.0f, 0.0f, 1.0f, 0.0f, 4.0},
                    CutoffCase{2, 500.0f, 2000.0f, 0.0f, 1.0f, 0.0f, 4.0},
                    // Velocity 2 with a third: one octave up; velocity 0: one octave down.
                    CutoffCase{0, 1000.0f, 1000.0f, 1.0f / 3.0f, 2.0f, 0.0f, 2.0},
                    CutoffCase{2, 1000.0f, 1000.0f, 1.0f / 3.0f, 0.0f, 0.0f, 0.5},
                    // The held AR envelope with depth 2 / 7.5: two octaves up.
                    CutoffCase{1, 500.0f, 500.0f, 0.0f, 1.0f, 2.0f / 7.5f, 4.0}));

class StageFilterTypes : public testing::TestWithParam<int>
{
};

// The peak is the highest gain around the cutoff relative to the gain three octaves below it.
// Without resonance it must stay under 0.5 dB; at 0.6 it must exceed 4 dB for each type.
TEST_P(StageFilterTypes, ResonanceRaisesAPeakNearTheCutoff)
{
    const int type = GetParam();
    const double cutoff = 1000.0;
    for (float resonance : {0.0f, 0.6f})
    {
        VoiceStagesRig rig;
        rig.openTonePath();
        rig.set(FilterType, static_cast<float>(type));
        rig.set(VCFFreq, static_cast<float>(cutoff));
        rig.set(VCFResonance, resonance);
        rig.render(4800);
        // The reference and the sweep share one amplitude, so a level-dependent gain cannot pass
        // for a resonance peak.
        const double reference = stageGainDb(rig, cutoff / 8.0, 0.02);
        double peak = -1000.0;
        // Sixth-octave steps from 250 Hz up to 2000 Hz, about 18 probes, fine enough not to step
        // over the peak.
        for (double f = cutoff / 4.0; f < cutoff * 2.0; f *= std::exp2(1.0 / 6.0))
            peak = std::max(peak, stageGainDb(rig, f, 0.02) - reference);
        if (resonance == 0.0f)
            EXPECT_LT(peak, 0.5) << "type " << type;
        else
            EXPECT_GT(peak, 4.0) << "type " << type;
    }
}

// Measures the fall over one octave well above the cutoff, from two to three octaves up, where the
// slope is close to its limit of 6 dB per octave and pole. The tolerance of 4 dB keeps the two
// outcomes apart: 8 to 16 dB against 20 to 28 dB.
TEST_P(StageFilterTypes, FourPoleTypesFallTwiceAsSteeplyAsTheTwoPoleType)
{
    const int type = GetParam();
    VoiceStagesRig rig;
    rig.openTonePath();
    rig.set(FilterType, static_cast<float>(type));
    rig.set(VCFFreq, 1000.0f);
    rig.render(4800);
    // Four poles take roughly 72 dB off at 8 kHz, so the tone goes in louder than in the cutoff
    // searches to stay measurable.
    const double slope = stageGainDb(rig, 4000.0, 0.25) - stageGainDb(rig, 8000.0, 0.25);
    EXPECT_NEAR(slope, type == 2 ? 12.0 : 24.0, 4.0);
}

// With no modulation active, a cutoff move must arrive in full, not stop where its first deliveries left it.
TEST_P(StageFilterTypes, CutoffMoveWithoutModulationReachesItsTarget)
{
    const int type = GetParam();
    const auto centroidAfterMove = [type](float from, float to)
    {
        VoiceStagesRig rig;
        // Routes the noise bus rather than the ring modulator into the mix. The fixed VCA gain
        // with no modulation depth then lets it through without a note.
        rig.set(NoiseRingMod, 1.0f);
        rig.set(NoiseAmp, 1.0f);
        rig.set(VCAGain, 1.0f);
        rig.set(VCAModAmount, 0.0f);
        rig.set(FilterType, static_cast<float>(type));
        rig.set(VCFFreq, from);
        rig.render(4800, VoiceStagesRig::noise());
        // Also set when the value stays the same, so the moved and the direct run go through
        // identical steps and lengths.
        rig.set(VCFFreq, to);
        rig.render(static_cast<int>(0.2 * rig.sampleRate), VoiceStagesRig::noise());
        const auto y = rig.renderOutput(8192, VoiceStagesRig::noise());
        return measure::spectralCentroid(measure::powerSpectrum(y, 0, 8192), rig.sampleRate);
    };
    // A cutoff that stopped short of 1000 Hz would let more high noise through and lift the
    // spectral centroid above that of the run which was there from the start.
    const double moved = centroidAfterMove(16000.0f, 1000.0f);
    const double direct = centroidAfterMove(1000.0f, 1000.0f);
    EXPECT_NEAR(moved / direct, 1.0, 0.1) << moved << " " << direct;
}

INSTANTIATE_TEST_SUITE_P(Types, StageFilterTypes, testing::Values(0, 1, 2));

struct FadeCase
{
    int from;
    int to;
    float sampleRate;
};

std::ostream& operator<<(std::ostream& os, const FadeCase& c)
{
    return os << c.from << " -> " << c.to << " at " << c.sampleRate;
}

class StageTypeFades : public testing::TestWithParam<FadeCase>
{
};

// The switched output is old + g (new - old), with g read off against two stages that keep one type each.
// The fade takes as long as 50 samples at 44.1 kHz at every rate; within a sub-block g moves in a straight
// line from where the fade stood at its start to where it stands at its end. All three stages start the
// tone from rest at the switch, so the new type, which has not run before, starts alike in all of them.
TEST_P(StageTypeFades, TypeChangeCrossfadesOverItsFadeTime)
{
    const auto c = GetParam();
    // The 400 samples must cover the fade plus two sub-blocks at the highest rate tested, since
    // the checking loop indexes the renders that far without a bounds check. The fade alone takes
    // about 109 samples at 96 kHz.
    const int before = 4800, after = 400;
    const auto tone = VoiceStagesRig::tone(2000.0, 0.25);
    const VoiceStagesRig::Sources toneFromSwitch = [&tone](VoiceStagesRig& rig, long at, int len)
    {
        // Testing only the start of the chunk is enough: the first render ends exactly at the
        // switch, so no chunk straddles it. The silent branch has to write zeros, two per output
        // sample, because the bus runs at twice the output rate.
        if (at >= before)
            tone(rig, at, len);
        else
            std::fill_n(rig.int16Bus(voicebus::vco1Pulse), 2 * len, std::int16_t{0});
    };
    // Returns the whole output from sample 0, so index `before` is the first sample after the
    // switch in all three renders.
    const auto render = [&](int firstType, int secondType)
    {
        VoiceStagesRig rig(c.sampleRate);
        rig.openTonePath();
        rig.set(FilterType, static_cast<float>(firstType));
        rig.render(before, toneFromSwitch);
        rig.set(FilterType, static_cast<float>(secondType));
        rig.render(after, toneFromSwitch);
        return rig.out;
    };
    const auto oldType = render(c.from, c.from);
    const auto newType = render(c.to, c.to);
    const auto switched = render(c.from, c.to);

    // 54.4 samples at 48 kHz, 50 at 44.1 kHz and 108.8 at 96 kHz. It stays fractional because the
    // expected ramp is computed from it.
    const double fade = 50.0 / 44100.0 * c.sampleRate;
    const int subBlock = VoiceStagesRig::defaultSubBlock;
    const auto fadeAt = [fade](int k) { return std::min(k / fade, 1.0); };
    double largest = 0.0;
    for (auto i = static_cast<std::size_t>(before); i < oldType.size(); ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(newType[i]) - oldType[i]));
    ASSERT_GT(largest, 0.02) << "the two types must tell apart";
    int checked = 0;
    // Runs two sub-blocks past the fade to check as well that g stays at 1 once the fade is over.
    for (int k = 0; k < static_cast<int>(fade) + 2 * subBlock; ++k)
    {
        const auto i = static_cast<std::size_t>(before + k);
        const double difference = static_cast<double>(newType[i]) - oldType[i];
        // Where the two types nearly meet, dividing by their difference would blow rounding up
        // into a meaningless g, so those samples are skipped.
        if (std::fabs(difference) < 0.3 * largest)
            continue;
        // Sub-blocks are counted from the switch. If they were 16 samples long, k = 20 at 48 kHz
        // would lie in the block from 16 to 32, where the fade goes from 0.294 to 0.588, and a
        // quarter of the way in g would be 0.367.
        const int blockStart = k - k % subBlock;
        const double expected = fadeAt(blockStart) + (fadeAt(blockStart + subBlock) - fadeAt(blockStart)) *
                                                         (k - blockStart) / subBlock;
        const double g = (switched[i] - oldType[i]) / difference;
        EXPECT_NEAR(g, expected, 0.03) << k;
        ++checked;
    }
    // Guards against a pass by skipping: more samples than half the fade's length must have been
    // compared.
    EXPECT_GT(checked, static_cast<int>(fade / 2.0));
}

INSTANTIATE_TEST_SUITE_P(Parameters, StageTypeFades,
                         testing::Values(FadeCase{0, 2, 48000.0f}, FadeCase{2, 0, 44100.0f},
                                         FadeCase{0, 2, 96000.0f}));

struct HighPassCase
{
    float corner;
    float sampleRate;
};

class StageHighPass : public testing::TestWithParam<HighPassCase>
{
};

// Each gain is taken relative to a rig with the high-pass at 16 Hz, so the low-pass and the rest
// of the path drop out and the high-pass response remains.
TEST_P(StageHighPass, CornerFollowsHPFCutoff)
{
    const auto c = GetParam();
    const auto gainsAt = [&c](float hpf, std::initializer_list<double> frequencies)
    {
        VoiceStagesRig rig(c.sampleRate);
        rig.openTonePath();
        rig.set(HPFCutoff, hpf);
        rig.render(4800);
        std::vector<double> gains;
        for (double f : frequencies)
            gains.push_back(stageGainDb(rig, f, 0.25));
        return gains;
    };
    // Reads back the value the parameter really holds, so the probe tones sit on the actual corner
    // even if the request was rounded.
    VoiceStagesRig probe;
    probe.set(HPFCutoff, c.corner);
    const double corner = probe.valueOf(HPFCutoff);

    const auto open = gainsAt(16.0f, {corner, corner / 4.0, corner * 4.0});
    const auto cut = gainsAt(c.corner, {corner, corner / 4.0, corner * 4.0});
    // -3.01 dB is half power, 10 log10(0.5).
    EXPECT_NEAR(cut[0] - open[0], -3.01, 0.3) << "at the corner";
    // A one-pole filter would lose only about 12.3 dB two octaves below its corner, so this bound
    // demands a steeper slope.
    EXPECT_LT(cut[1] - open[1], -20.0) << "two octaves below";
    EXPECT_NEAR(cut[2] - open[2], 0.0, 0.3) << "two octaves above";
}

INSTANTIATE_TEST_SUITE_P(Parameters, StageHighPass,
                         testing::Values(HighPassCase{100.0f, 48000.0f}, HighPassCase{1000.0f, 44100.0f},
                                         HighPassCase{4000.0f, 96000.0f}));

TEST(TK_MixerStage, VcaGainScalesTheOutput)
{
    const auto levelDb = [](float gain)
    {
        VoiceStagesRig rig;
        rig.openTonePath();
        rig.set(VCAGain, gain);
        rig.render(4800);
        return std::make_pair(stageGainDb(rig, 1000.0, 0.25), rig.valueOf(VCAGain));
    };
    const auto full = levelDb(1.0f);
    for (float gain : {0.5f, 0.1f})
    {
        const auto [db, value] = levelDb(gain);
        // Gain 1 is the 0 dB reference, so 0.5 must land near -6.02 dB and 0.1 near -20 dB.
        EXPECT_NEAR(db - full.first, measure::gainToDb(value), 0.05) << gain;
    }
}

struct VcaEnvelopeCase
{
    float modSource; // "VCAModSource": 0 AR, 1 ADSR
    float modAmount; // "VCAModAmount"
};

class StageVcaEnvelope : public testing::TestWithParam<VcaEnvelopeCase>
{
};

// Per 10 ms window, the output level over the input level is the selected envelope times the depth.
TEST_P(StageVcaEnvelope, OutputFollowsTheSelectedEnvelope)
{
    const auto c = GetParam();
    VoiceStagesRig rig;
    rig.openTonePath();
    // With no fixed gain the envelope alone opens the VCA, and the output level reads directly as
    // envelope times depth.
    rig.set(VCAGain, 0.0f);
    rig.set(VCAModAmount, c.modAmount);
    rig.set(VCAModSource, c.modSource);
    rig.set(ARAttack, 0.2f);
    rig.set(ADSRAttack, 0.02f);
    rig.set(ADSRDecay, 0.05f);
    rig.set(ADSRSustain, 0.5f);
    const auto source = VoiceStagesRig::tone(1000.0, 0.25);
    rig.render(4800, source);
    // Marks the first sample of the note; the tone before it only lets the parameters arrive and
    // is not compared.
    const auto from = rig.out.size();
    rig.noteOn();
    rig.render(static_cast<int>(0.3 * rig.sampleRate), source);

    // The rig records both envelopes sample by sample alongside its output, so one index addresses
    // all three.
    const auto& selected = c.modSource != 0.0f ? rig.adsr : rig.ar;
    const auto& other = c.modSource != 0.0f ? rig.ar : rig.adsr;
    const double depth = rig.valueOf(VCAModAmount);
    const double inputRms = 0.25 / std::sqrt(2.0);
    // 10 ms at 48 kHz, ten whole periods of the 1 kHz tone, so a window's RMS does not depend on
    // the tone's phase.
    const std::size_t window = 480;
    double largestDifference = 0.0;
    for (std::size_t w = from; w + window <= rig.out.size(); w += window)
    {
        double selectedPower = 0.0, otherPower = 0.0;
        for (std::size_t i = w; i < w + window; ++i)
        {
            selectedPower += static_cast<double>(selected[i]) * selected[i];
            otherPower += static_cast<double>(other[i]) * other[i];
        }
        // The envelope is averaged as RMS because the output is measured that way: for a slowly
        // moving envelope, the RMS of tone times envelope is the product of both RMS values.
        const double expected = depth * std::sqrt(selectedPower / window);
        const double level = measure::rms(rig.out, w, w + window) / inputRms;
        // The fixed 0.02 carries the check where the envelope is near zero and in the zero-depth
        // case, where a purely relative tolerance would vanish.
        EXPECT_NEAR(level, expected, 0.02 + 0.03 * expected) << (w - from);
        largestDifference = std::max(
            largestDifference, std::fabs(std::sqrt(otherPower / window) - std::sqrt(selectedPower / window)));
    }
    EXPECT_GT(largestDifference, 0.3) << "the two envelopes must tell apart";
}

INSTANTIATE_TEST_SUITE_P(Parameters, StageVcaEnvelope,
                         testing::Values(VcaEnvelopeCase{0.0f, 1.0f}, VcaEnvelopeCase{1.0f, 1.0f},
                                         VcaEnvelopeCase{1.0f, 0.5f}, VcaEnvelopeCase{0.0f, 0.0f}));

struct VelocityCase
{
    float amount;   // "VCAVelocity"
    float velocity; // as the voice passes it: 0..2, 1 neutral
    double factor;  // output level over the level at velocity 1
};

std::ostream& operator<<(std::ostream& os, const VelocityCase& c)
{
    return os << "VCAVelocity " << c.amount << " at velocity " << c.velocity;
}

class StageVcaVelocity : public testing::TestWithParam<VelocityCase>
{
};

// Compares each level with that at velocity 1, using a new rig for each. The second half of the
// render is measured, so the note's onset does not count.
TEST_P(StageVcaVelocity, OutputScalesWithTheSquareOfVelocity)
{
    const auto c = GetParam();
    const auto levelAt = [&c](float velocity)
    {
        VoiceStagesRig rig;
        rig.openTonePath();
        rig.set(VCAVelocity, c.amount);
        rig.render(256);
        rig.noteOn(velocity);
        const auto y = rig.renderOutput(9600, VoiceStagesRig::tone(1000.0, 0.25));
        // Matters for the extreme velocities: a NaN or infinity that got into the signal path
        // would show up here.
        EXPECT_TRUE(measure::allFinite(y));
        return measure::rms(y, 4800, y.size());
    };
    const double neutral = levelAt(1.0f);
    const double level = levelAt(c.velocity);
    // A factor of zero has no finite dB value, so silence is checked as an absolute level.
    if (c.factor == 0.0)
        EXPECT_LT(level, 1e-6);
    else
        EXPECT_NEAR(measure::gainToDb(level / neutral), measure::gainToDb(c.factor), 0.05);
}

// The factors follow 1 + amount * (velocity² - 1): amount 0.5 at velocity 2 gives 1 + 0.5 * 3 =
// 2.5, and amount 0 always gives 1. A NaN velocity counts as neutral.
INSTANTIATE_TEST_SUITE_P(Table, StageVcaVelocity,
                         testing::Values(VelocityCase{1.0f, 2.0f, 4.0}, VelocityCase{1.0f, 0.5f, 0.25},
                                         VelocityCase{1.0f, 0.0f, 0.0}, VelocityCase{0.5f, 0.0f, 0.5},
                                         VelocityCase{0.5f, 2.0f, 2.5}, VelocityCase{0.0f, 2.0f, 1.0},
                                         VelocityCase{0.0f, 0.0f, 1.0},
                                         // Beyond what the voice passes: held to the ends of the range.
                                         VelocityCase{1.0f, 1.0e9f, 4.0}, VelocityCase{1.0f, -3.0f, 0.0},
                                         VelocityCase{1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0}));

// A product of two sines holds only their difference and sum, here 800 and 1400 Hz, so energy at
// 300 Hz would mean that an input leaks past the multiplication.
TEST(TK_MixerStage, RingModulatorOrNoiseFromNoiseRingMod)
{
    const double f1 = 300.0, f2 = 1100.0;
    const auto render = [&](float noiseRingMod)
    {
        VoiceStagesRig rig;
        rig.set(NoiseAmp, 1.0f);
        rig.set(NoiseRingMod, noiseRingMod);
        rig.set(VCAGain, 1.0f);
        rig.set(VCAModAmount, 0.0f);
        const auto sources = [&](VoiceStagesRig& r, long at, int len)
        {
            // The source buses hold two samples per output sample, hence the doubled rate here and
            // the 2 * at + i index below. That index is absolute, which keeps the phase continuous
            // from one call to the next.
            const double w1 = 2.0 * measure::pi * f1 / (2.0 * r.sampleRate);
            const double w2 = 2.0 * measure::pi * f2 / (2.0 * r.sampleRate);
            for (int i = 0; i < 2 * len; ++i)
            {
                const double t = static_cast<double>(2 * at + i);
                r.int16Bus(voicebus::vco1Pulse)[i] =
                    static_cast<std::int16_t>(std::lrint(8192.0 * std::sin(w1 * t)));
                r.int16Bus(voicebus::vco2Pulse)[i] =
                    static_cast<std::int16_t>(std::lrint(8192.0 * std::sin(w2 * t)));
                r.bus(voicebus::noise)[i] = 0.0f;
            }
        };
        rig.render(4800, sources);
        // Zeros stand in for the samples already rendered, so the tail sits at its absolute index
        // and toneAmplitude correlates in the right phase.
        std::vector<float> y(static_cast<std::size_t>(rig.position), 0.0f);
        const auto tail = rig.renderOutput(9600, sources);
        y.insert(y.end(), tail.begin(), tail.end());
        const auto begin = static_cast<std::size_t>(rig.position - 9600);
        return std::vector<double>{measure::toneAmplitude(y, begin, y.size(), f2 - f1, rig.sampleRate),
                                   measure::toneAmplitude(y, begin, y.size(), f2 + f1, rig.sampleRate),
                                   measure::toneAmplitude(y, begin, y.size(), f1, rig.sampleRate),
                                   measure::rms(y, begin, y.size())};
    };
    const auto ring = render(0.0f);
    // Two half-scale sines multiply into two tones of an eighth each.
    EXPECT_NEAR(ring[0], 0.125, 0.01);
    EXPECT_NEAR(ring[1], 0.125, 0.01);
    EXPECT_LT(ring[2], 1e-3);
    // The oscillators still run at the same level, so silence shows that the switch replaces the
    // ring modulator instead of adding noise to it.
    const auto noise = render(1.0f);
    EXPECT_LT(noise[3], 1e-6) << "the noise bus is silent";
}

TEST(TK_MixerStage, VcaModSourceCallbackRunsOnlyOnceInstalled)
{
    VoiceStagesRig rig;
    rig.set(VCAModSource, 1.0f);
    // Without a callback installed, the change must still reach the stage.
    rig.render(64);
    EXPECT_EQ(rig.mixer.getMixerStage().getVcaModSource(), 1);

    std::vector<float> reported;
    rig.mixer.setVcaModSourceCallback([&reported](float v) { reported.push_back(v); });
    rig.set(VCAModSource, 0.0f);
    rig.render(64);
    // One single entry: installing the callback does not replay the earlier 1, and the change to 0
    // is reported once, not once per sub-block.
    EXPECT_EQ(reported, std::vector<float>{0.0f});
    EXPECT_EQ(rig.mixer.getMixerStage().getVcaModSource(), 0);
}

TEST(TK_MixerStage, BindsEveryMixerFilterAndAmplifierParameter)
{
    VoiceStagesRig rig;
    std::set<juce::String> bound;
    for (auto* handle : rig.mixer.getRegisteredParameters())
        bound.insert(handle->getParameterID());

    const juce::StringArray modulatable{VCFFreq,        VCFResonance,   HPFCutoff,    VCO1Amp,    VCO2Amp,
                                        SubOscAmp,      NoiseAmp,       VCAModAmount, VCAGain,    KbrdTrack,
                                        VCFLfoModDepth, VCFEnvModDepth, VCFVelocity,  VCAVelocity};
    std::set<juce::String> expected{FilterType,          VCO1Shape,       VCO2Shape,
                                    SubOscShape,         NoiseRingMod,    VCAModSource,
                                    KeyboardTrackSwitch, VCFLfoModSource, VCFEnvModSource};
    // A modulatable parameter brings its own ID plus one for each cross-modulation suffix, all of
    // which must be bound.
    for (const auto& id : modulatable)
    {
        expected.insert(id);
        for (const auto& suffix : XModSuffixes::getAll())
            expected.insert(id + suffix);
    }
    // Set equality fails on a missing as well as on an extra binding, so a parameter added to the
    // mixer has to be listed here too.
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(rig.mixer.getXModParameters().size(), static_cast<std::size_t>(modulatable.size()));
}
} // namespace
