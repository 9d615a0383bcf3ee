#include "engine/FilterRig.h"
#include "engine/SignalAnalysis.h"
#include "engine/dsp/BiquadLadder.h"
#include "engine/dsp/Downsampler2x.h"
#include "engine/dsp/HalfBandDesign.h"
#include "engine/dsp/ShapedBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{

using measure::pi;

// Resonance-0 prototypes: the ladders are (s + 1)^4, the two-pole type s^2 + 2.6 s + 1.
double ladderHalfPowerRatio()
{
    return std::sqrt(std::pow(2.0, 0.25) - 1.0);
}

double twoPoleHalfPowerRatio()
{
    const double d2 = 2.6 * 2.6 - 2.0;
    return std::sqrt((-d2 + std::sqrt(d2 * d2 + 4.0)) / 2.0);
}

// The two-pole type's fixed voicing: input -5.5 dB, output -1.85 dB, and at resonance 0
// an output gain of 2 that the resonance takes back.
const double twoPoleVoicingDb = -5.5 - 1.85;

/** The frequency (by bisection) where the gain has fallen 3.01 dB below the DC gain. */
double halfPowerFrequency(int type, float cutoff)
{
    FilterRig dc(48000.0f, type);
    dc.set(cutoff, 0.0f);
    const double reference = dc.gainDb(0.0, 0.01);
    double lo = 0.2 * cutoff, hi = 0.8 * cutoff;
    for (int i = 0; i < 14; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        FilterRig rig(48000.0f, type);
        rig.set(cutoff, 0.0f);
        (rig.gainDb(mid, 0.01, 0.1, 0.1) > reference - 3.0103 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

/** Response of the filter core alone (no resampling), wide open at resonance 0. */
double coreResponseDb(int type, double f, double cutoff, double fs)
{
    if (type == 0) // (s + 1)^4 by the bilinear transform at 2 fs
    {
        const double w = std::tan(pi * f / (2 * fs)) / std::tan(pi * cutoff / (2 * fs));
        return -40.0 * std::log10(1.0 + w * w);
    }
    if (type == 1) // four bilinear one-poles at 4 fs between the emphasis pair at 2 fs
    {
        const double w = std::tan(pi * f / (4 * fs)) / std::tan(pi * cutoff / (4 * fs));
        const std::complex<double> s(0.0, std::tan(pi * f / (2 * fs)) / std::tan(pi * 10000.0 / (2 * fs)));
        const auto emphasis = (1.0 + 1.1764705 * s) / ((1.0 + 0.3529412 * s) * (1.0 + 1.1111112 * s));
        return -40.0 * std::log10(1.0 + w * w) + measure::gainToDb(std::abs(emphasis));
    }
    // The state-variable recursion at 4 fs: LP = c^2 z^-1 / (1 + (c^2 + cD - 2) z^-1 + (1 - cD) z^-2)
    const double c = 2.0 * std::sin(pi * cutoff / (4 * fs));
    const double d = 2.6;
    const auto z1 = std::polar(1.0, -2.0 * pi * f / (4 * fs));
    const auto h = c * c * z1 / (1.0 + (c * c + c * d - 2.0) * z1 + (1.0 - c * d) * z1 * z1);
    return measure::gainToDb(std::abs(h)) + twoPoleVoicingDb + measure::gainToDb(2.0);
}

/** Four full-level sources as the mixer sums them: sawtooth, pulse, sub square and noise. */
std::function<float(long)> fourSources(unsigned seed)
{
    auto gen = std::make_shared<std::mt19937>(seed);
    return [gen](long i)
    {
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        const double t = static_cast<double>(i) / 96000.0;
        const float saw = static_cast<float>(2.0 * std::fmod(t * 110.0, 1.0) - 1.0);
        const float pulse = std::fmod(t * 164.8, 1.0) < 0.3 ? 1.0f : -1.0f;
        const float sub = std::fmod(t * 55.0, 1.0) < 0.5 ? 1.0f : -1.0f;
        return saw + pulse + sub + noise(*gen);
    };
}

/** Power of the components that are neither the tone nor its in-band harmonics, and of
    the harmonics, each relative to the tone (dB). The tone must sit on an analysis bin. */
std::pair<double, double> foreignAndHarmonicDb(const std::vector<float>& out, double f0, double rate)
{
    const std::size_t size = 32768;
    const auto p = measure::powerSpectrum(out, out.size() - size, size);
    const double bin = rate / static_cast<double>(size);
    double fundamental = 0.0, harmonics = 0.0, foreign = 0.0;
    for (std::size_t k = 4; k < p.size(); ++k)
    {
        const double f = static_cast<double>(k) * bin;
        const double nearest = std::round(f / f0) * f0;
        const bool onHarmonic = nearest > 0.0 && std::fabs(f - nearest) < 3.0 * bin;
        if (std::fabs(f - f0) < 3.0 * bin)
            fundamental += p[k];
        else if (onHarmonic)
            harmonics += p[k];
        else
            foreign += p[k];
    }
    return {10.0 * std::log10(foreign / fundamental), 10.0 * std::log10(harmonics / fundamental)};
}

class FilterTypes : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(FilterTypes, HalfPowerPointAndDcGainFollowTheResonanceZeroPrototype)
{
    const int type = GetParam();
    const float cutoff = 1000.0f;
    FilterRig rig(48000.0f, type);
    rig.set(cutoff, 0.0f);
    const double dc = rig.gainDb(0.0, 0.01);
    EXPECT_NEAR(dc, type == 2 ? twoPoleVoicingDb + measure::gainToDb(2.0) : 0.0, 0.05);

    const double expected = (type == 2 ? twoPoleHalfPowerRatio() : ladderHalfPowerRatio()) * cutoff;
    EXPECT_NEAR(halfPowerFrequency(type, cutoff), expected, 0.01 * expected);
}

TEST_P(FilterTypes, ResonancePeaksNearTheCutoff)
{
    const int type = GetParam();
    // Below the resonance where the ladder of type 1 breaks into oscillation.
    const float resonance = type == 1 ? 0.5f : 0.9f;
    const float cutoff = 2000.0f;
    FilterRig probe(48000.0f, type);
    probe.set(cutoff, resonance);
    const double dc = probe.gainDb(0.0, 0.01);
    double best = -300.0, bestFrequency = 0.0;
    for (double f = 0.8 * cutoff; f <= 1.2 * cutoff; f += 0.01 * cutoff)
    {
        FilterRig rig(48000.0f, type);
        rig.set(cutoff, resonance);
        const double g = rig.gainDb(f, 0.01, 0.2, 0.1);
        if (g > best)
        {
            best = g;
            bestFrequency = f;
        }
    }
    EXPECT_NEAR(bestFrequency, cutoff, 0.1 * cutoff);
    EXPECT_GT(best - dc, 15.0);
}

TEST(Filter, LinearLadderMatchesItsPrototypeAtResonance)
{
    // Type 0 is linear at low level: |H| = 1 / |(j w + 1)^4 + 4.05 r| (the corner at 1 kHz
    // is far enough below 2 fs for the bilinear warping not to matter).
    for (float r : {0.0f, 0.25f, 0.5f, 0.9f})
        for (double ratio : {0.0, 0.5, 0.98, 1.5})
        {
            FilterRig rig(48000.0f, 0);
            rig.set(1000.0f, r);
            const std::complex<double> s(0.0, ratio);
            const double expected = -measure::gainToDb(std::abs(std::pow(s + 1.0, 4) + 4.05 * r));
            EXPECT_NEAR(rig.gainDb(1000.0 * ratio, 0.01, 0.3, 0.1), expected, 0.1) << r << " at " << ratio;
        }
}

TEST_P(FilterTypes, FullResonanceRingsOrOscillatesAtTheCutoffWithinBounds)
{
    const int type = GetParam();
    for (float cutoff : {1000.0f, 4000.0f, 10000.0f})
    {
        FilterRig rig(48000.0f, type);
        rig.set(cutoff, 1.0f);
        const auto out = rig.run([](long i) { return i < 4 ? 0.5f : 0.0f; }, 96000);
        ASSERT_TRUE(measure::allFinite(out));
        const auto p = measure::powerSpectrum(out, out.size() - 32768, 32768);
        const auto strongest = std::max_element(p.begin() + 1, p.end()) - p.begin();
        const double frequency = static_cast<double>(strongest) * 48000.0 / 32768.0;
        EXPECT_NEAR(frequency, cutoff, 0.1 * cutoff) << cutoff;
        EXPECT_LT(measure::peak(out, 48000, out.size()), 2.0) << cutoff;
        // The ladders sustain a self-oscillation; the two-pole type keeps ringing.
        EXPECT_GT(measure::rms(out, 48000, out.size()), type == 2 ? 1e-3 : 0.1) << cutoff;
    }
}

TEST_P(FilterTypes, FourFullLevelSourcesAtFullResonanceStayFiniteAndBounded)
{
    // Eight seconds of the loudest mix at full resonance while the cutoff sweeps its whole
    // range: first in block mode, then with the strongest key tracking from a
    // sample-and-hold mix of a slow pulse, noise and offset (up to four octaves per sample).
    const int type = GetParam();
    FilterRig rig(48000.0f, type);
    rig.set(16000.0f, 1.0f);
    auto sources = fourSources(7);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    auto modulation = [&](long i)
    {
        const double t = static_cast<double>(i) / 96000.0;
        return (std::fmod(t * 9.0, 1.0) < 0.5 ? 1.0f : -1.0f) + noise(gen) + 0.5f;
    };
    double worst = 0.0;
    bool finite = true;
    for (int segment = 0; segment < 80; ++segment)
    {
        const float position = static_cast<float>(segment % 20) / 19.0f;
        rig.filter->setCutoff(16.0f * std::pow(1000.0f, position));
        rig.filter->setModulationDepth(segment >= 40 ? 19.0f / 12.0f : 0.0f);
        const auto out = rig.run(sources, 4800, 32, modulation);
        finite = finite && measure::allFinite(out);
        worst = std::max(worst, measure::peak(out, 0, out.size()));
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(worst, 10.0);
}

TEST_P(FilterTypes, HeldJumpsOfManyOctavesPerSampleStayFinite)
{
    // Far beyond what key tracking can ask: held steps of up to eight octaves.
    const int type = GetParam();
    FilterRig rig(48000.0f, type);
    rig.set(1000.0f, 1.0f);
    rig.filter->setModulationDepth(4.0f);
    auto sources = fourSources(8);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    float held = 0.0f;
    const auto out = rig.run(sources, 48000 * 4, 32,
                             [&](long i)
                             {
                                 if (i % 4800 == 0)
                                     held = step(gen);
                                 return held;
                             });
    EXPECT_TRUE(measure::allFinite(out));
}

TEST(Filter, CutoffIsLimitedOnEntryAndByTheLaw)
{
    FilterRig rig(48000.0f, 0);
    rig.filter->setCutoff(30000.0f);
    EXPECT_EQ(rig.filter->getCutoffTarget(), 24000.0f);

    // Above min(0.48 fs, 21 kHz) every cutoff sounds the same.
    for (float fs : {32000.0f, 48000.0f})
        for (int type = 0; type < 3; ++type)
        {
            const float top = std::min(0.48f * fs, 21000.0f);
            FilterRig atTop(fs, type), above(fs, type);
            atTop.set(top, 0.3f);
            above.set(fs / 2, 0.3f);
            EXPECT_EQ(atTop.run(fourSources(1), 4800), above.run(fourSources(1), 4800)) << fs << " " << type;
        }

    // Below 16 Hz too, however far velocity pulls the cutoff down.
    for (int type = 0; type < 3; ++type)
    {
        FilterRig floor(48000.0f, type), pulled(48000.0f, type);
        floor.set(16.0f, 0.3f);
        pulled.set(16.0f, 0.3f);
        pulled.filter->setVelocityAmount(1.0f);
        pulled.filter->noteOn(0.0f);
        EXPECT_EQ(floor.run(fourSources(2), 4800), pulled.run(fourSources(2), 4800)) << type;
    }
}

TEST(Filter, PerSampleModulationFarBelowItsRangeStopsAtTheFloor)
{
    // The per-sample law's cubic for 2^m turns negative below m = -2.7: the corner must
    // still stop at 16 Hz, exactly where a less extreme pull puts it.
    for (int type = 0; type < 3; ++type)
    {
        FilterRig far(48000.0f, type), less(48000.0f, type);
        for (FilterRig* rig : {&far, &less})
        {
            rig->set(100.0f, 0.5f);
            rig->filter->setModulationDepth(1.0f);
        }
        const auto a = far.run(fourSources(4), 9600, 32, [](long) { return -40.0f; });
        const auto b = less.run(fourSources(4), 9600, 32, [](long) { return -2.7f; });
        ASSERT_TRUE(measure::allFinite(a)) << type;
        EXPECT_EQ(a, b) << type;
    }
}

TEST(Filter, PerSampleModulationMovesTheCutoffByOctaves)
{
    // A held sample-and-hold value of 0.5 at depth 2 lifts the corner one octave.
    for (int type = 0; type < 3; ++type)
    {
        FilterRig modulated(48000.0f, type), direct(48000.0f, type);
        modulated.set(1000.0f, 0.0f);
        modulated.filter->setModulationDepth(2.0f);
        direct.set(2000.0f, 0.0f);
        auto tone = modulated.sine(1500.0, 0.01);
        const auto a = modulated.run(tone, 9600, 32, [](long) { return 0.5f; });
        const auto b = direct.run(tone, 9600, 32);
        const double ga = measure::toneAmplitude(a, 4800, a.size(), 1500.0, 48000.0);
        const double gb = measure::toneAmplitude(b, 4800, b.size(), 1500.0, 48000.0);
        EXPECT_NEAR(measure::gainToDb(ga / gb), 0.0, 0.3) << type;
    }
}

struct VelocityCase
{
    float velocity;
    float amount;
    float cutoffFactor;
};

class FilterVelocity : public ::testing::TestWithParam<VelocityCase>
{
};

TEST_P(FilterVelocity, VelocityShiftsTheCutoffByUpToThreeOctaves)
{
    // Velocity arrives doubled (0..2, 1 neutral); out-of-range values count as the nearest
    // end, and a broken value as neutral.
    const auto& p = GetParam();
    for (int type = 0; type < 3; ++type)
    {
        FilterRig byVelocity(48000.0f, type), byCutoff(48000.0f, type);
        byVelocity.set(800.0f, 0.4f);
        byVelocity.filter->setVelocityAmount(p.amount);
        byVelocity.filter->noteOn(p.velocity);
        // A voice that starts from rest takes its velocity's offset at once; a sounding one glides to it.
        byVelocity.filter->settleVelocityOffset();
        byCutoff.set(800.0f * p.cutoffFactor, 0.4f);
        const auto a = byVelocity.run(fourSources(5), 4800);
        const auto b = byCutoff.run(fourSources(5), 4800);
        ASSERT_TRUE(measure::allFinite(a));
        double difference = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            difference = std::max(difference, static_cast<double>(std::fabs(a[i] - b[i])));
        EXPECT_LT(difference, 1e-3 * measure::peak(b, 0, b.size())) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FilterVelocity,
                         ::testing::Values(VelocityCase{1.0f, 1.0f, 1.0f}, VelocityCase{2.0f, 1.0f, 8.0f},
                                           VelocityCase{0.0f, 1.0f, 0.125f},
                                           VelocityCase{2.0f, 0.5f, 2.828427f},
                                           VelocityCase{0.5f, 0.5f, 0.594604f},
                                           VelocityCase{2.0f, 0.0f, 1.0f}, VelocityCase{9.0f, 1.0f, 8.0f},
                                           VelocityCase{-3.0f, 1.0f, 0.125f},
                                           VelocityCase{std::nanf(""), 1.0f, 1.0f}));

/** Output of a filter that runs type `from` and switches to `to` at sample `at`, with one
    output per block so that the fade is seen sample by sample, beside a filter that ran
    `from` all along and one that starts `to` fresh at `at`. */
struct SwitchRun
{
    std::vector<float> switched, before, after;
};

SwitchRun runSwitch(float fs, int from, int to, int at, int length, int switchBackAfter = -1)
{
    FilterRig switching(fs, from), stays(fs, from), fresh(fs, to);
    for (FilterRig* rig : {&switching, &stays, &fresh})
        rig->set(2000.0f, 0.3f);
    auto input = fourSources(6);
    std::vector<float> source(static_cast<std::size_t>(2 * length));
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = input(static_cast<long>(i));
    auto feed = [&source](long i) { return source[static_cast<std::size_t>(i)]; };

    SwitchRun r;
    r.switched = switching.run(feed, at, 1);
    switching.filter->setType(to);
    if (switchBackAfter < 0)
    {
        const auto rest = switching.run(feed, length - at, 1);
        r.switched.insert(r.switched.end(), rest.begin(), rest.end());
    }
    else
    {
        auto part = switching.run(feed, switchBackAfter, 1);
        r.switched.insert(r.switched.end(), part.begin(), part.end());
        switching.filter->setType(from);
        part = switching.run(feed, length - at - switchBackAfter, 1);
        r.switched.insert(r.switched.end(), part.begin(), part.end());
    }
    r.before = stays.run(feed, length, 1);
    fresh.position = at;
    r.after = std::vector<float>(static_cast<std::size_t>(at), 0.0f);
    const auto tail = fresh.run(feed, length - at, 1);
    r.after.insert(r.after.end(), tail.begin(), tail.end());
    return r;
}

TEST(Filter, TypeChangeCrossfadesForTheSameTimeAtEveryRate)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f})
    {
        const int at = 1000;
        const auto r = runSwitch(fs, 0, 1, at, 1400);
        for (int i = 0; i <= at; ++i)
            ASSERT_EQ(r.switched[static_cast<std::size_t>(i)], r.before[static_cast<std::size_t>(i)]) << i;
        int end = at;
        while (r.switched[static_cast<std::size_t>(end)] != r.after[static_cast<std::size_t>(end)])
            ++end;
        for (int i = end; i < 1400; ++i)
            ASSERT_EQ(r.switched[static_cast<std::size_t>(i)], r.after[static_cast<std::size_t>(i)]) << i;
        // 50 samples at 44.1 kHz: about 1.13 ms.
        EXPECT_NEAR((end - at) / fs, 50.0 / 44100.0, 1.0 / fs) << fs;

        // In between the output moves linearly from the old type to the new.
        const int mid = at + (end - at) / 2;
        const auto m = static_cast<std::size_t>(mid);
        const double weight = (r.switched[m] - r.before[m]) / (r.after[m] - r.before[m]);
        EXPECT_NEAR(weight, static_cast<double>(mid - at) / (end - at), 0.03) << fs;
    }
}

TEST(Filter, ChangingBackDuringAFadeFirstCompletesIt)
{
    const int at = 1000;
    const auto r = runSwitch(48000.0f, 0, 2, at, 1200, 10);
    // At the second change the first fade is complete: the new type alone sounds.
    EXPECT_EQ(r.switched[static_cast<std::size_t>(at + 10)], r.after[static_cast<std::size_t>(at + 10)]);
    // And the way back to type 0 then fades again.
    EXPECT_NE(r.switched[static_cast<std::size_t>(at + 20)], r.after[static_cast<std::size_t>(at + 20)]);
    EXPECT_NE(r.switched[static_cast<std::size_t>(at + 20)], r.before[static_cast<std::size_t>(at + 20)]);
}

TEST(Filter, TypesAboveTwoSelectTheTwoPoleType)
{
    FilterRig five(48000.0f, 5), two(48000.0f, 2);
    five.set(1000.0f, 0.5f);
    two.set(1000.0f, 0.5f);
    EXPECT_EQ(five.filter->getCurrentType(), 2);
    EXPECT_EQ(five.run(fourSources(8), 2400), two.run(fourSources(8), 2400));
}

class OpenFilterTypes : public ::testing::TestWithParam<int>
{
};

TEST_P(OpenFilterTypes, ResamplingKeepsTheTopOctave)
{
    const int type = GetParam();
    for (float fs : {48000.0f, 96000.0f})
    {
        FilterRig rig(fs, type);
        rig.set(fs / 2, 0.0f);
        const double cutoff = std::min(0.48 * fs, 21000.0);
        for (double f : {1000.0, 10000.0, 16000.0, 20000.0})
            EXPECT_NEAR(rig.gainDb(f, 0.01, 0.05, 0.05), coreResponseDb(type, f, cutoff, fs), 0.1)
                << fs << " Hz rate, " << f << " Hz";
    }
}

class NonlinearFilterTypes : public ::testing::TestWithParam<int>
{
};

TEST_P(NonlinearFilterTypes, OversamplingKeepsDistortionFromFolding)
{
    const int type = GetParam();
    const double rate = 48000.0;
    for (int bins : {843, 3217, 4789})
    {
        const double f0 = bins * rate / 32768.0;
        FilterRig rig(static_cast<float>(rate), type);
        rig.set(24000.0f, 0.0f);
        const auto out = rig.run(rig.sine(f0, 4.0), 48000);
        const auto [foreign, harmonics] = foreignAndHarmonicDb(out, f0, rate);
        EXPECT_GT(harmonics, -40.0) << f0 << " Hz: driven hard enough to distort";
        EXPECT_LT(foreign, -45.0) << f0 << " Hz";
        EXPECT_LT(foreign, harmonics - 25.0) << f0 << " Hz";
    }
}

TEST(Filter, TwoPoleTypeWideOpenStaysStableBelow48k)
{
    // Heavy damping with a corner near the top would make the two-pole recursion unstable
    // at rates below 48 kHz: it would keep ringing, clamped, after the input stops.
    for (float fs : {32000.0f, 44100.0f, 48000.0f})
    {
        FilterRig rig(fs, 2);
        rig.set(fs / 2, 0.0f);
        auto tone = rig.sine(1000.0, 0.5);
        const auto out = rig.run([&](long i) { return i < 48000 ? tone(i) : 0.0f; }, 48000);
        EXPECT_LT(measure::peak(out, 36000, out.size()), 1e-9) << fs;

        const double f0 = 701 * fs / 32768.0;
        FilterRig quiet(fs, 2);
        quiet.set(fs / 2, 0.0f);
        const auto clean = quiet.run(quiet.sine(f0, 0.01), 48000);
        EXPECT_LT(foreignAndHarmonicDb(clean, f0, fs).first, -90.0) << fs;
    }
}

TEST_P(FilterTypes, CutoffMoveWithoutModulationArrives)
{
    // A knob move glides over 50 ms; 200 ms later the sound matches a filter set there.
    const int type = GetParam();
    for (float fs : {48000.0f, 96000.0f})
    {
        FilterRig moved(fs, type), reference(fs, type);
        moved.set(500.0f, 0.2f);
        reference.set(4000.0f, 0.2f);
        std::mt19937 gen(11);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        std::vector<float> source(static_cast<std::size_t>(fs));
        for (auto& s : source)
            s = noise(gen);
        auto feed = [&source](long i) { return source[static_cast<std::size_t>(i) % source.size()]; };
        moved.run(feed, static_cast<int>(0.1f * fs));
        moved.filter->setCutoff(4000.0f);
        const int settle = static_cast<int>(0.2f * fs);
        const auto a = moved.run(feed, settle + 8192);
        reference.position = moved.position - settle - 8192;
        const auto b = reference.run(feed, settle + 8192);
        const double ca = measure::spectralCentroid(measure::powerSpectrum(a, a.size() - 8192, 8192), fs);
        const double cb = measure::spectralCentroid(measure::powerSpectrum(b, b.size() - 8192, 8192), fs);
        EXPECT_NEAR(ca, cb, 0.03 * cb) << fs;
    }
}

// Resonance jumps from one end to the other within a block while a tone sounds: the sound moves on from
// where it stands, in every type, its steps no larger than 1.5 times those of the sound at either end over
// the same stretch (the two-pole type's damping took a new resonance at once while its output gain glided,
// and stepped). Blocks of 1 and 32 samples, at 44.1 and 96 kHz.
TEST_P(FilterTypes, AResonanceJumpMovesTheSoundOnWithoutAStep)
{
    const int type = GetParam();
    for (const float fs : {44100.0f, 96000.0f})
        for (const int blockSize : {1, 32})
            for (const auto& [from, to] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}})
            {
                SCOPED_TRACE(testing::Message()
                             << fs << " Hz, blocks of " << blockSize << ", " << from << " to " << to);
                const auto play = [&](float before, float after)
                {
                    FilterRig rig(fs, type);
                    rig.set(1200.0f, before);
                    // Just below the cutoff, where the resonance moves the level most.
                    const auto tone = rig.sine(1000.0, 0.2);
                    rig.run(tone, static_cast<int>(0.1f * fs), blockSize);
                    rig.filter->setResonance(after);
                    return rig.run(tone, static_cast<int>(0.1f * fs), blockSize);
                };
                const auto largestStep = [](const std::vector<float>& y)
                {
                    double largest = 0.0;
                    for (std::size_t i = 1; i < y.size(); ++i)
                        largest = std::max(largest, static_cast<double>(std::fabs(y[i] - y[i - 1])));
                    return largest;
                };
                const double own = std::max(largestStep(play(from, from)), largestStep(play(to, to)));
                EXPECT_LE(largestStep(play(from, to)), 1.5 * own);
            }
}

TEST(Filter, ResetSilencesEveryType)
{
    for (int type = 0; type < 3; ++type)
    {
        FilterRig rig(48000.0f, type);
        rig.set(3000.0f, 1.0f);
        rig.run(fourSources(9), 4800);
        rig.filter->reset();
        const auto out = rig.run([](long) { return 0.0f; }, 4800);
        EXPECT_EQ(measure::peak(out, 0, out.size()), 0.0) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, FilterTypes, ::testing::Values(0, 1, 2));
INSTANTIATE_TEST_SUITE_P(AllTypes, OpenFilterTypes, ::testing::Values(0, 1, 2));
// Type 0 is linear below its soft-clip range; the other two distort at four times the rate.
INSTANTIATE_TEST_SUITE_P(Oversampled, NonlinearFilterTypes, ::testing::Values(1, 2));

TEST(Filter, StepAfterTheFilterGivesTheSumsOfOnePassAfterAnother)
{
    // The linear ladder runs its two sections, the limiter, the decimator and the step after it in one loop;
    // the other types, a fade and per-sample modulation run the step after the filter. Either way the
    // output must be the passes' one after another, bit for bit: loud and resonant enough for the soft clip
    // and the limiter, in blocks of changing lengths.
    struct Case
    {
        int type;
        float resonance;
        bool perSample;
        int fadeTo;
    };
    for (const Case c : {Case{0, 0.0f, false, -1}, Case{0, 0.8f, false, -1}, Case{0, 1.0f, false, -1},
                         Case{0, 0.9f, true, -1}, Case{0, 0.6f, false, 2}, Case{2, 0.6f, false, -1}})
    {
        SCOPED_TRACE(::testing::Message()
                     << c.type << " " << c.resonance << " " << c.perSample << " " << c.fadeTo);
        FilterRig together(48000.0f, c.type), apart(48000.0f, c.type);
        std::vector<dsp::ShapedBiquad> highPasses(2);
        for (auto& highPass : highPasses)
        {
            highPass.shape = dsp::ShapedBiquad::highPass;
            highPass.p1 = 0.70710677f;
            highPass.setSampleRate(48000.0f);
            highPass.setFrequency(150.0f);
            highPass.updateShape();
        }
        for (auto* rig : {&together, &apart})
        {
            rig->set(1500.0f, c.resonance);
            rig->filter->setModulationDepth(c.perSample ? 1.0f : 0.0f);
            if (c.fadeTo >= 0)
                rig->filter->setType(c.fadeTo);
        }
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> y(72), expected(72);
        for (int block = 0, n = 1; block < 120; ++block, n = n % 64 + 7)
        {
            std::vector<float> input(static_cast<std::size_t>(2 * n)), modulation(input.size());
            for (auto& x : input)
                x = 30.0f * noise(generator);
            for (auto& m : modulation)
                m = noise(generator);
            for (auto* rig : {&together, &apart})
            {
                std::copy(input.begin(), input.end(), voicebus::bus(rig->block.data(), voicebus::mixer));
                std::copy(modulation.begin(), modulation.end(),
                          voicebus::bus(rig->block.data(), voicebus::sampleHoldMix));
            }
            together.filter->process(y.data(), n, &highPasses[0]);
            apart.filter->process(expected.data(), n);
            highPasses[1].process(expected.data(), expected.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(y[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                    << block << ":" << i;
        }
    }
}

TEST(Filter, LinearLadderLoopGivesTheLadderThenTheDecimator)
{
    // The ladder and the decimator share one loop; the sums must be those of the ladder's block run and
    // the decimator's, one after the other.
    for (const float resonance : {0.0f, 0.8f, 1.0f})
    {
        SCOPED_TRACE(resonance);
        FilterRig rig(48000.0f, 0);
        rig.set(1500.0f, resonance);
        dsp::BiquadLadder ladder;
        ladder.setSampleRate(96000.0f);
        ladder.setResonance(resonance);
        ladder.setCutoff(1500.0f);
        dsp::Downsampler2x<8> decimator;
        decimator.setCoefficients(dsp::designHalfBandCoefficients(69.0, 0.01));

        std::mt19937 generator(11);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        std::vector<float> twice(144), y(72), expected(72);
        for (int block = 0, n = 1; block < 120; ++block, n = n % 64 + 5)
        {
            for (int j = 0; j < 2 * n; ++j)
                twice[static_cast<std::size_t>(j)] = 30.0f * noise(generator);
            std::copy(twice.begin(), twice.begin() + 2 * n, voicebus::bus(rig.block.data(), voicebus::mixer));
            rig.filter->process(y.data(), n);
            ladder.process(twice.data(), twice.data(), 2 * n);
            decimator.processBlock(expected.data(), twice.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(y[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                    << block << ":" << i;
        }
    }
}
