#include "engine/MixerStage.h"
#include "engine/SignalAnalysis.h"
#include "engine/VoiceBusLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

/** A MixerStage in a signal block of its own, rendering sub-blocks of 32 samples unless told otherwise. */
struct MixerRig
{
    explicit MixerRig(float fs = 48000.0f)
        : sampleRate(fs)
        , block(static_cast<std::size_t>(voicebus::count * voicebus::length), 0.0f)
        , mixer(std::make_unique<MixerStage>())
    {
        mixer->setSignalBuses(block.data());
        mixer->setSampleRate(fs);
        // A wide-open, plain low-pass, so that the mix and the VCA are what is heard.
        mixer->setCutoff(fs / 2);
        mixer->setResonance(0.0f);
        mixer->setVcaGain(1.0f);
        mixer->setVcaModAmount(0.0f);
        mixer->reset();
    }

    float* bus(int index) { return voicebus::bus(block.data(), index); }
    std::int16_t* int16Bus(int index) { return reinterpret_cast<std::int16_t*>(bus(index)); }

    /** Renders `n` outputs; before each sub-block `fill` writes the sources for it. */
    std::vector<float> run(int n, const std::function<void(MixerRig&, long, int)>& fill = {})
    {
        std::vector<float> out;
        for (int pos = 0; pos < n; pos += subBlock)
        {
            const int len = std::min(subBlock, n - pos);
            if (fill)
                fill(*this, position, len);
            mixer->process(0, len);
            const float* y = bus(voicebus::voiceOutput);
            out.insert(out.end(), y, y + len);
            position += len;
        }
        return out;
    }

    float sampleRate;
    std::vector<float> block;
    std::unique_ptr<MixerStage> mixer;
    long position = 0; // base-rate samples rendered
    int subBlock = 32;
};

/** Fills a 16-bit source bus with a full-scale sine for the sub-block starting at `at`. */
void int16Sine(MixerRig& rig, int busIndex, double frequency, long at, int len)
{
    const double w = 2.0 * measure::pi * frequency / (2.0 * rig.sampleRate);
    std::int16_t* b = rig.int16Bus(busIndex);
    for (int i = 0; i < 2 * len; ++i)
        b[i] = static_cast<std::int16_t>(std::lrint(16383.0 * std::sin(w * static_cast<double>(2 * at + i))));
}

/** Half full scale on VCO1's pulse bus: a constant source, so that the output's envelope is the gain. */
void constant(MixerRig& rig, long, int len)
{
    for (int i = 0; i < 2 * len; ++i)
        rig.int16Bus(voicebus::vco1Pulse)[i] = 8192;
}

} // namespace

TEST(MixerStage, SilentSourcesLeaveOnlyTheDenormalGuard)
{
    MixerRig rig;
    rig.run(64);
    const float* mix = rig.bus(voicebus::mixer);
    for (int i = 0; i < 64; ++i)
    {
        const float expected = i == 0 ? 5e-20f : (i == 32 ? -1e-20f : 0.0f);
        ASSERT_EQ(mix[i], expected) << i;
    }
}

/** The source mix (bus 10) of `blocks` sub-blocks of 32 with VCO1's pulse bus held at
    full scale and its level turned from 0 to 1 at the start. */
std::vector<float> mixOfFullScaleVco1(float fs, int blocks)
{
    MixerRig rig(fs);
    rig.mixer->setVco1Level(1.0f);
    std::vector<float> mix;
    for (int k = 0; k < blocks; ++k)
    {
        std::int16_t* b = rig.int16Bus(voicebus::vco1Pulse);
        for (int i = 0; i < 64; ++i)
            b[i] = 16384;
        rig.mixer->process(0, 32);
        const float* m = rig.bus(voicebus::mixer);
        mix.insert(mix.end(), m, m + 64);
    }
    return mix;
}

TEST(MixerStage, LevelRampsInsideTheBlockAtOneFullScalePerFiveMilliseconds)
{
    for (float fs : {48000.0f, 96000.0f})
    {
        const auto mix = mixOfFullScaleVco1(fs, static_cast<int>(0.01f * fs) / 32);
        // Sample by sample at the doubled rate, across sub-block boundaries.
        const double slope = 1.0 / (0.005 * 2.0 * fs);
        const auto reached = static_cast<std::size_t>(std::lrint(1.0 / slope));
        for (std::size_t i = 0; i + 64 < reached; ++i)
            ASSERT_NEAR(mix[i], slope * static_cast<double>(i), 1e-5) << fs << " " << i;
        EXPECT_LT(mix[reached - 64], 1.0f);
        for (std::size_t i = reached + 64; i < mix.size(); ++i)
            ASSERT_EQ(mix[i], 1.0f) << fs << " " << i;
    }
}

struct SelectionCase
{
    int source;  // 0 VCO1, 1 VCO2, 2 sub
    float shape; // parameter value; NAN: as bound
    int expectedBus;
};

class MixerSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(MixerSelection, ShapeSelectsTheBus)
{
    const auto& p = GetParam();
    MixerRig rig;
    if (!std::isnan(p.shape))
    {
        if (p.source == 0)
            rig.mixer->setVco1Shape(p.shape);
        else if (p.source == 1)
            rig.mixer->setVco2Shape(p.shape);
        else
            rig.mixer->setSubShape(p.shape);
    }
    if (p.source == 0)
        rig.mixer->setVco1Level(1.0f);
    else if (p.source == 1)
        rig.mixer->setVco2Level(1.0f);
    else
        rig.mixer->setSubLevel(1.0f);
    rig.mixer->reset(); // levels at their targets
    // Each oscillator bus holds its own constant: bus b holds b / 16.
    for (int b = voicebus::vco1Saw; b <= voicebus::subB; ++b)
        for (int i = 0; i < 64; ++i)
            rig.int16Bus(b)[i] = static_cast<std::int16_t>(1024 * b);
    rig.mixer->process(0, 32);
    EXPECT_FLOAT_EQ(rig.bus(voicebus::mixer)[5], p.expectedBus / 16.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MixerSelection,
    ::testing::Values(SelectionCase{0, NAN, voicebus::vco1Pulse}, SelectionCase{1, NAN, voicebus::vco2Saw},
                      SelectionCase{2, NAN, voicebus::subA}, SelectionCase{0, 1.0f, voicebus::vco1Saw},
                      SelectionCase{0, 0.0f, voicebus::vco1Pulse},
                      SelectionCase{1, 0.0f, voicebus::vco2Pulse}, SelectionCase{1, 2.0f, voicebus::vco2Saw},
                      SelectionCase{2, 0.0f, voicebus::subB}, SelectionCase{2, 0.7f, voicebus::subA}));

TEST(MixerStage, RingModulatorGivesSumAndDifferenceOfThePulses)
{
    MixerRig rig;
    rig.mixer->setNoiseRingMod(0.0f);
    rig.mixer->setNoiseLevel(1.0f);
    rig.mixer->reset();
    ASSERT_TRUE(rig.mixer->isRingModulator());
    std::vector<float> mix;
    for (int k = 0; k < 1500; ++k)
    {
        int16Sine(rig, voicebus::vco1Pulse, 1000.0, rig.position, 32);
        int16Sine(rig, voicebus::vco2Pulse, 300.0, rig.position, 32);
        rig.mixer->process(0, 32);
        rig.position += 32;
        const float* m = rig.bus(voicebus::mixer);
        mix.insert(mix.end(), m, m + 64);
    }
    const double rate = 2.0 * rig.sampleRate;
    // sin a sin b = (cos(a - b) - cos(a + b)) / 2
    EXPECT_NEAR(measure::toneAmplitude(mix, 0, mix.size(), 700.0, rate), 0.5, 0.001);
    EXPECT_NEAR(measure::toneAmplitude(mix, 0, mix.size(), 1300.0, rate), 0.5, 0.001);
    EXPECT_LT(measure::toneAmplitude(mix, 0, mix.size(), 1000.0, rate), 1e-4);
    EXPECT_LT(measure::toneAmplitude(mix, 0, mix.size(), 300.0, rate), 1e-4);

    // "NoiseRingMod" 1 mixes the noise bus instead.
    rig.mixer->setNoiseRingMod(1.0f);
    EXPECT_FALSE(rig.mixer->isRingModulator());
    for (int i = 0; i < 64; ++i)
        rig.bus(voicebus::noise)[i] = 0.25f;
    rig.mixer->process(0, 32);
    EXPECT_FLOAT_EQ(rig.bus(voicebus::mixer)[7], 0.25f);
}

TEST(MixerStage, HighPassIsASecondOrderButterworth)
{
    const float fs = 48000.0f, corner = 1000.0f;
    auto level = [&](float hpf, double frequency)
    {
        MixerRig rig(fs);
        rig.mixer->setVco1Level(1.0f);
        rig.mixer->setHighPassCutoff(hpf);
        rig.mixer->reset();
        const auto out = rig.run(24000, [frequency](MixerRig& r, long at, int len)
                                 { int16Sine(r, voicebus::vco1Pulse, frequency, at, len); });
        return measure::toneAmplitude(out, 12000, out.size(), frequency, fs);
    };
    for (double f : {100.0, 500.0, 1000.0, 4000.0})
    {
        const double w = std::tan(measure::pi * f / fs) / std::tan(measure::pi * corner / fs);
        const double expected = measure::gainToDb(w * w / std::sqrt(1.0 + w * w * w * w));
        EXPECT_NEAR(measure::gainToDb(level(corner, f) / level(16.0f, f)), expected, 0.1) << f;
    }
}

TEST(MixerStage, HighPassCornerIsLimitedAndMovesFarIn2To1Steps)
{
    MixerRig rig;
    rig.mixer->setHighPassCutoff(30000.0f);
    EXPECT_FLOAT_EQ(rig.mixer->getHighPassTarget(), 0.42f * 48000.0f);
    rig.run(32 * 8);
    EXPECT_FLOAT_EQ(rig.mixer->getHighPassCutoff(), 0.42f * 48000.0f);

    // A steady input the high-pass has settled on: however far the corner falls, the settled state carries
    // on undisturbed, and the corner reaches its target in halves, one per sub-block.
    for (const float to : {500.0f, 400.0f, 16.0f})
    {
        MixerRig settled;
        settled.mixer->setVco1Level(1.0f);
        settled.mixer->setHighPassCutoff(1000.0f);
        settled.mixer->reset();
        settled.run(9600, constant);
        settled.mixer->setHighPassCutoff(to);
        EXPECT_FLOAT_EQ(settled.mixer->getHighPassTarget(), to);
        float corner = to >= 500.0f ? to : 1000.0f;
        EXPECT_FLOAT_EQ(settled.mixer->getHighPassCutoff(), corner) << to;
        std::vector<float> after;
        for (int k = 0; k < 8; ++k)
        {
            const auto y = settled.run(32, constant);
            after.insert(after.end(), y.begin(), y.end());
            corner = std::max(to, 0.5f * corner);
            EXPECT_FLOAT_EQ(settled.mixer->getHighPassCutoff(), corner) << to << ", sub-block " << k;
        }
        EXPECT_LT(measure::peak(after, 0, after.size()), 1.0e-3) << to;
    }

    // A voice that starts from silence takes a far move at once; a move within 2:1 is taken at once.
    rig.mixer->setHighPassCutoff(16.0f);
    rig.mixer->settleHighPass();
    EXPECT_FLOAT_EQ(rig.mixer->getHighPassCutoff(), 16.0f);
    rig.mixer->setHighPassCutoff(32.0f);
    EXPECT_FLOAT_EQ(rig.mixer->getHighPassCutoff(), 32.0f);
    // A far rise goes the same way as a far fall.
    rig.mixer->setHighPassCutoff(1000.0f);
    float corner = 32.0f;
    for (int k = 0; k < 6; ++k)
    {
        rig.run(32);
        corner = std::min(1000.0f, 2.0f * corner);
        EXPECT_FLOAT_EQ(rig.mixer->getHighPassCutoff(), corner) << "sub-block " << k;
    }
}

struct HighPassMoveCase
{
    float sampleRate;
    int subBlock;
    float from, to;
};

class MixerHighPassMove : public ::testing::TestWithParam<HighPassMoveCase>
{
};

/** The largest sample-to-sample step of y in [begin, end). */
double largestStep(const std::vector<float>& y, std::size_t begin, std::size_t end)
{
    double largest = 0.0;
    for (std::size_t i = std::max<std::size_t>(begin, 1); i < end && i < y.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(y[i] - y[i - 1])));
    return largest;
}

// A sounding voice's high-pass corner moves far (the knob turned, its envelope or a macro moving it, a new
// velocity scaling its envelope): the sound goes on from where it stands, its steps in the first 5 ms no
// larger than 1.5 times those of the sound before or after the move (scaling the state on a far fall put the
// whole input into one sample).
TEST_P(MixerHighPassMove, TheSoundMovesOnWithoutAStep)
{
    const auto c = GetParam();
    MixerRig rig(c.sampleRate);
    rig.subBlock = c.subBlock;
    rig.mixer->setVco1Level(0.5f);
    rig.mixer->setVco2Level(0.5f);
    rig.mixer->setHighPassCutoff(c.from);
    rig.mixer->reset();
    // A bass the high corner takes away and the low one lets through, and a tone above both.
    const auto fill = [](MixerRig& r, long at, int len)
    {
        int16Sine(r, voicebus::vco1Pulse, 110.0, at, len);
        int16Sine(r, voicebus::vco2Saw, 3300.0, at, len);
    };
    const auto window = static_cast<std::size_t>(0.005 * c.sampleRate);
    auto y = rig.run(static_cast<int>(0.1 * c.sampleRate), fill);
    const std::size_t at = y.size();
    rig.mixer->setHighPassCutoff(c.to);
    const auto after = rig.run(static_cast<int>(0.3 * c.sampleRate), fill);
    y.insert(y.end(), after.begin(), after.end());

    const double reference =
        std::max(largestStep(y, at - 4 * window, at), largestStep(y, y.size() - 4 * window, y.size()));
    ASSERT_GT(reference, 1.0e-3);
    EXPECT_LE(largestStep(y, at, at + window) / reference, 1.5);
    EXPECT_FLOAT_EQ(rig.mixer->getHighPassCutoff(), c.to);
}

std::vector<HighPassMoveCase> highPassMoveCases()
{
    std::vector<HighPassMoveCase> moves;
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
        for (const int subBlock : {1, 16, 32, 64})
            for (const auto& [from, to] :
                 {std::pair{2000.0f, 16.0f}, std::pair{16000.0f, 16.0f}, std::pair{2000.0f, 900.0f},
                  std::pair{16.0f, 2000.0f}, std::pair{16.0f, 16000.0f}})
                moves.push_back({rate, subBlock, from, to});
    return moves;
}

INSTANTIATE_TEST_SUITE_P(Table, MixerHighPassMove, ::testing::ValuesIn(highPassMoveCases()),
                         [](const ::testing::TestParamInfo<HighPassMoveCase>& p)
                         {
                             return std::to_string(static_cast<int>(p.param.sampleRate)) + "Hz_SubBlock" +
                                    std::to_string(p.param.subBlock) + "_" +
                                    std::to_string(static_cast<int>(p.param.from)) + "To" +
                                    std::to_string(static_cast<int>(p.param.to));
                         });

TEST(MixerStage, VcaUsesTheGainAloneWithoutDepthAndAddsTheEnvelopeWithIt)
{
    struct Case
    {
        float gain, depth, source;
    };
    for (const Case& c : {Case{0.5f, 0.0f, 0.0f}, Case{0.0f, 1.0f, 0.0f}, Case{0.25f, 0.5f, 1.0f}})
    {
        MixerRig reference, rig;
        for (MixerRig* r : {&reference, &rig})
            r->mixer->setVco1Level(1.0f);
        rig.mixer->setVcaGain(c.gain);
        rig.mixer->setVcaModAmount(c.depth);
        rig.mixer->setVcaModSource(c.source);
        for (MixerRig* r : {&reference, &rig})
            r->mixer->reset();
        // Envelope buses: the ADSR a ramp up, the AR a ramp down, over each sub-block.
        auto fill = [](MixerRig& r, long at, int len)
        {
            int16Sine(r, voicebus::vco1Pulse, 440.0, at, len);
            for (int i = 0; i < len; ++i)
            {
                r.bus(voicebus::adsr)[i] = static_cast<float>(i) / len;
                r.bus(voicebus::ar)[i] = 1.0f - static_cast<float>(i) / len;
            }
        };
        const auto y = rig.run(4800, fill);
        const auto x = reference.run(4800, fill);
        for (std::size_t i = 2400; i < y.size(); ++i)
        {
            if (std::fabs(x[i]) < 0.05f)
                continue;
            const auto k = static_cast<float>(i % 32);
            const float envelope = c.source != 0.0f ? k / 32.0f : 1.0f - k / 32.0f;
            ASSERT_NEAR(y[i] / x[i], c.gain + c.depth * envelope, 1e-4) << i;
        }
        const float lastEnvelope = c.source != 0.0f ? 31.0f / 32.0f : 1.0f / 32.0f;
        EXPECT_FLOAT_EQ(rig.mixer->getLastVcaLevel(),
                        c.depth > 0.0f ? c.gain + c.depth * lastEnvelope : c.gain);
    }
}

struct VcaVelocityCase
{
    float velocity;
    float amount;
    float factor;
};

class VcaVelocity : public ::testing::TestWithParam<VcaVelocityCase>
{
};

TEST_P(VcaVelocity, ScalesTheOutputByTheVelocityLaw)
{
    // Velocity arrives doubled: 0..2 with 1 neutral; the law is (v^2 - 1) a + 1.
    const auto& p = GetParam();
    MixerRig reference, rig;
    for (MixerRig* r : {&reference, &rig})
        r->mixer->setVco1Level(1.0f);
    rig.mixer->noteOn(p.velocity);
    rig.mixer->setVcaVelocityAmount(p.amount);
    for (MixerRig* r : {&reference, &rig})
        r->mixer->reset();
    auto fill = [](MixerRig& r, long at, int len) { int16Sine(r, voicebus::vco1Pulse, 440.0, at, len); };
    const auto y = rig.run(4800, fill);
    const auto x = reference.run(4800, fill);
    ASSERT_TRUE(measure::allFinite(y));
    const double ratio = measure::rms(y, 2400, y.size()) / measure::rms(x, 2400, x.size());
    EXPECT_NEAR(ratio, p.factor, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VcaVelocity,
    ::testing::Values(VcaVelocityCase{1.0f, 1.0f, 1.0f}, VcaVelocityCase{2.0f, 1.0f, 4.0f},
                      VcaVelocityCase{0.0f, 1.0f, 0.0f}, VcaVelocityCase{0.5f, 0.5f, 0.625f},
                      VcaVelocityCase{1.5f, 0.4f, 1.5f}, VcaVelocityCase{2.0f, 0.0f, 1.0f},
                      VcaVelocityCase{0.0f, 0.25f, 0.75f}, VcaVelocityCase{5.0f, 1.0f, 4.0f},
                      VcaVelocityCase{-1.0f, 0.5f, 0.5f}, VcaVelocityCase{NAN, 1.0f, 1.0f}));

// A sounding voice's new velocity: its factor moves at one full scale per 5 ms (240 samples at 48 kHz), as
// every level does, whatever the length of the sub-blocks; one sub-block's move is a step at a length of 1.
TEST(MixerStage, AVelocityChangeMovesAlongTheLevelRampInSubBlocksOfAnyLength)
{
    for (const int subBlock : {1, 7, 32, 64})
    {
        MixerRig rig;
        rig.subBlock = subBlock;
        rig.mixer->setVco1Level(1.0f);
        rig.mixer->setVcaVelocityAmount(1.0f);
        rig.mixer->reset();
        rig.run(4800, constant);
        const float steady = rig.run(64, constant).back();
        ASSERT_GT(steady, 0.1f);

        // Factor 1 down to (0.5^2 - 1) + 1 = 0.25 over 0.75 x 240 = 180 samples, then up to 4 over 900.
        rig.mixer->noteOn(0.5f);
        auto factors = rig.run(320, constant);
        rig.mixer->noteOn(2.0f);
        const auto rise = rig.run(960 + 128, constant);
        factors.insert(factors.end(), rise.begin(), rise.end());
        float previous = 1.0f;
        for (std::size_t i = 0; i < factors.size(); ++i)
        {
            const float factor = factors[i] / steady;
            ASSERT_LE(std::fabs(factor - previous), 1.01f / 240.0f)
                << "sub-blocks of " << subBlock << ", sample " << i;
            previous = factor;
        }
        // Each move ends within the sub-block where the ramp ends.
        EXPECT_NEAR(factors[static_cast<std::size_t>(180 + subBlock)] / steady, 0.25f, 1.0e-4f) << subBlock;
        EXPECT_NEAR(factors[static_cast<std::size_t>(320 + 900 + subBlock)] / steady, 4.0f, 1.0e-3f)
            << subBlock;
    }
}

// A voice at rest opens its amplifier from 0: behind it the velocity factor takes the note's value within the
// first sub-block, and the note's level is its velocity's from the start.
TEST(MixerStage, ANoteFromRestTakesItsVelocityFactorBehindTheClosedAmplifier)
{
    MixerRig rig;
    rig.mixer->setVco1Level(1.0f);
    rig.mixer->setVcaVelocityAmount(1.0f);
    rig.mixer->reset();
    rig.run(64);
    rig.mixer->noteOn(2.0f);
    rig.mixer->closeAmplifier(false);
    rig.run(32);
    EXPECT_EQ(rig.mixer->getVelocityFactor(), 4.0f);
}

TEST(MixerStage, ResetClearsItsBusesAndActivityFollowsTheRamps)
{
    MixerRig rig;
    rig.mixer->setVco1Level(1.0f);
    rig.run(480, [](MixerRig& r, long at, int len) { int16Sine(r, voicebus::vco1Pulse, 440.0, at, len); });
    rig.mixer->reset();
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(rig.bus(voicebus::voiceOutput)[i], 0.0f);
    for (int i = 0; i < voicebus::length; ++i)
        ASSERT_EQ(rig.bus(voicebus::mixer)[i], 0.0f);

    EXPECT_TRUE(rig.mixer->isVcaGainActive());
    EXPECT_FALSE(rig.mixer->isVcaModActive());
    rig.mixer->setVcaGain(0.0f);
    EXPECT_TRUE(rig.mixer->isVcaGainActive()); // still on its way down
    rig.run(480);
    EXPECT_FALSE(rig.mixer->isVcaGainActive());
}

TEST(MixerStage, SteadyLevelsAndVcaGiveTheSumsOfTheRampingLoops)
{
    // Levels and VCA controls at rest take loops without the ramps' additions; the values must be those
    // of the ramping loops, whose gains stay where they are: noise scaled, then each source added in turn,
    // and the output times gain plus depth times the envelope.
    MixerRig rig, plain;
    for (auto* r : {&rig, &plain})
    {
        r->mixer->setNoiseLevel(0.2f);
        r->mixer->setVco1Level(0.5f);
        r->mixer->setVco2Level(0.3f);
        r->mixer->setSubLevel(0.7f);
        r->mixer->setNoiseRingMod(1.0f);
    }
    rig.mixer->setVcaGain(0.6f);
    rig.mixer->setVcaModAmount(0.8f);
    for (auto* r : {&rig, &plain})
        r->mixer->reset();

    std::uint32_t seed = 12345u;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    const int sources[] = {voicebus::vco1Pulse, voicebus::vco2Saw, voicebus::subA};
    const float levels[] = {0.5f, 0.3f, 0.7f};
    for (int block = 0; block < 4; ++block)
    {
        const int n = 32;
        const auto fill = [&](MixerRig& r)
        {
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 2 * n; ++i)
                    r.int16Bus(sources[k])[i] = static_cast<std::int16_t>(next() >> 16);
            for (int i = 0; i < 2 * n; ++i)
                r.bus(voicebus::noise)[i] = static_cast<float>(next() >> 8) / 16777216.0f - 0.5f;
            for (int i = 0; i < n; ++i)
                r.bus(voicebus::ar)[i] = static_cast<float>(next() >> 8) / 16777216.0f;
        };
        const std::uint32_t start = seed;
        fill(rig);
        seed = start;
        fill(plain);
        rig.mixer->process(0, n);
        plain.mixer->process(0, n);

        const float* mix = rig.bus(voicebus::mixer);
        for (int i = 0; i < 2 * n; ++i)
        {
            float expected = 0.2f * rig.bus(voicebus::noise)[i];
            for (int k = 0; k < 3; ++k)
                expected = expected +
                           static_cast<float>(rig.int16Bus(sources[k])[i]) * levels[k] * (1.0f / 16384.0f);
            if (i == 0)
                expected += 5.0e-20f;
            if (i == n)
                expected -= 1.0e-20f;
            ASSERT_EQ(mix[i], expected) << block << ":" << i;
        }
        const float* y = rig.bus(voicebus::voiceOutput);
        const float* unscaled = plain.bus(voicebus::voiceOutput);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(y[i], unscaled[i] * (0.6f + 0.8f * rig.bus(voicebus::ar)[i])) << block << ":" << i;
    }
}
