#include "engine/GeneratorRig.h"
#include "engine/dsp/FixedPoint.h"
#include "engine/dsp/OscWavetableSub.h"
#include "engine/dsp/SignalAnalysis.h"
#include "engine/dsp/WavetableData.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using test::GeneratorRig;

struct PitchCase
{
    double baseRate;
    int key;
};

class OscillatorPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(OscillatorPitch, FundamentalWithinHalfACent)
{
    const auto [baseRate, key] = GetParam();
    GeneratorRig rig(baseRate);
    const int word = test::keyWord(key);
    rig.generator.setNoteWord(word);
    const double expected = test::wordFrequency(word);

    // At least one second and at least 20 cycles.
    const int total = static_cast<int>(std::max(rig.rate(), 20.0 * rig.rate() / expected));
    const auto saw = rig.render(GeneratorRig::sawA, total);
    const double measured = measure::zeroCrossingFrequency(saw, rig.rate());
    EXPECT_NEAR(measure::cents(measured, expected), 0.0, 0.5) << "key " << key << " at " << baseRate;

    // The sub-oscillator follows the same keyboard pitch.
    GeneratorRig sub(baseRate);
    sub.generator.setNoteWord(word);
    const auto square = sub.render(GeneratorRig::squareSub, total);
    EXPECT_NEAR(measure::cents(measure::zeroCrossingFrequency(square, sub.rate()), expected), 0.0, 0.5);
}

std::vector<PitchCase> pitchCases()
{
    std::vector<PitchCase> cases;
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int key : {0, 12, 21, 33, 40, 45, 57, 60, 64, 69, 76, 81, 93, 100, 105, 112, 120, 127})
            cases.push_back({rate, key});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KeysAndRates, OscillatorPitch, ::testing::ValuesIn(pitchCases()));

TEST(OscillatorAliasing, SawSweepStaysBelowMinus70dBInTheAudibleBand)
{
    constexpr std::size_t n = 65536;
    // A stepped sweep up to 5 kHz, with fundamentals on both sides of every table change
    // (at 88.2 kHz the levels change at 44100 / 2^k Hz).
    std::vector<double> fundamentals;
    for (double f = 40.0; f < 5000.0; f *= 1.2599)
        fundamentals.push_back(f);
    for (double border : {86.13, 172.27, 344.53, 689.06, 1378.1, 2756.25})
    {
        fundamentals.push_back(border * 0.995);
        fundamentals.push_back(border * 1.005);
    }
    fundamentals.push_back(5000.0);

    for (double f : fundamentals)
    {
        GeneratorRig rig(44100.0);
        const int word = static_cast<int>(std::lround((std::log2(f / 440.0) + 5.75) * 65536.0));
        rig.generator.setNoteWord(word);
        const auto saw = rig.render(GeneratorRig::sawA, static_cast<int>(n));
        const double f0 = measure::zeroCrossingFrequency(saw, rig.rate());
        const double binHz = rig.rate() / static_cast<double>(n);
        const auto power = measure::powerSpectrum(saw, n);

        const double fundamental = measure::peakNear(power, f0, binHz, 3);
        const double alias = measure::strongestNonHarmonic(power, binHz, f0, 20.0, 20000.0, 8);
        EXPECT_LT(measure::powerToDb(alias) - measure::powerToDb(fundamental), -70.0)
            << "fundamental " << f << " Hz";
    }
}

struct WidthCase
{
    float base;
    float offset;
    double expectedWidth;
};

class PulseWidthLimits : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(PulseWidthLimits, LowPartLastsTheClampedWidthAndSwingsFullScale)
{
    const auto c = GetParam();
    GeneratorRig rig(44100.0);
    rig.generator.setNoteWord(test::keyWord(31)); // about 49 Hz: 1800 samples a cycle
    rig.generator.setPulseWidthBase(0, c.base);
    rig.generator.setPulseWidthOffset(0, c.offset);
    const auto pulse = rig.render(GeneratorRig::pulseA, 88200 * 2);

    int low = 0;
    double lowest = 0.0, highest = 0.0;
    for (double v : pulse)
    {
        low += v < 0.0 ? 1 : 0;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_NEAR(static_cast<double>(low) / static_cast<double>(pulse.size()), c.expectedWidth, 0.0015);
    // The pulse reaches both rails; the band-limited edges overshoot by up to the two
    // sawtooths' Gibbs ripple (about 9 % each).
    EXPECT_NEAR(lowest, -1.0, 0.25);
    EXPECT_NEAR(highest, 1.0, 0.25);
}

INSTANTIATE_TEST_SUITE_P(Widths, PulseWidthLimits,
                         ::testing::Values(WidthCase{0.5f, 0.0f, 0.499}, WidthCase{0.7f, 0.0f, 0.499},
                                           WidthCase{0.01f, -0.5f, 0.01}, WidthCase{0.0f, 0.0f, 0.01},
                                           WidthCase{0.3f, -0.1f, 0.2}, WidthCase{0.2f, 0.5f, 0.499}));

// Counts falling edges (with hysteresis, so overshoot ripple does not count).
int fallingEdges(const std::vector<double>& x)
{
    int edges = 0;
    bool high = x.front() > 0.0;
    for (double v : x)
    {
        if (high && v < -0.5)
        {
            ++edges;
            high = false;
        }
        else if (!high && v > 0.5)
            high = true;
    }
    return edges;
}

TEST(PulseWidthModulation, WidthChangesNeverAddAnEdge)
{
    GeneratorRig rig(44100.0);
    rig.generator.setNoteWord(test::keyWord(50)); // about 147 Hz: 600 samples a cycle
    std::mt19937 random(7);
    std::uniform_real_distribution<float> width(0.02f, 0.48f);

    std::vector<double> saw, pulse;
    for (int sub = 0; sub < 4000; ++sub)
    {
        rig.generator.setPulseWidthBase(0, width(random));
        rig.generator.applyPendingPulseWidths();
        rig.generator.renderBlock(64);
        for (int i = 0; i < 64; ++i)
        {
            saw.push_back(rig.bus(GeneratorRig::sawA, i));
            pulse.push_back(rig.bus(GeneratorRig::pulseA, i));
        }
    }
    // One low pulse per cycle of the sawtooth, whatever the widths did.
    EXPECT_NEAR(fallingEdges(pulse), fallingEdges(saw), 1);
}

TEST(OscWavetableSub, PitchAtOrAboveNyquistPlaysJustBelowIt)
{
    dsp::OscWavetableSub osc;
    osc.setLimitWord(900000);
    for (int word : {900000, 950000, 2000000000})
    {
        osc.setPitchWord(word);
        EXPECT_EQ(osc.getPitchWord(), 899999);
        EXPECT_EQ(osc.getLevel(), 1);
        // Table samples per output sample (of 4096 a cycle): just under half a cycle.
        const double step = static_cast<double>(osc.getIncrement()) / 4294967296.0;
        EXPECT_LT(step, 2048.0);
        EXPECT_GT(step, 2047.9);
    }
    // Far below the lowest table's octave the step shrinks instead, and never turns negative.
    osc.setPitchWord(-2000000000);
    EXPECT_EQ(osc.getLevel(), 12);
    EXPECT_EQ(osc.getIncrement(), 0u);
}

// The one-sample read the block renders replaced, kept as it was: they must give its samples to the bit.
std::int32_t oscTestReferenceRead(const std::int16_t* samples, std::uint64_t at)
{
    const auto i = static_cast<int>((at >> 32) & 4095u);
    const auto f = static_cast<std::int64_t>(static_cast<std::uint32_t>(at));
    const std::int32_t xm = samples[i - 1];
    const std::int32_t x0 = samples[i];
    const std::int32_t x1 = samples[i + 1];
    const std::int32_t x2 = samples[i + 2];

    const std::int32_t c1 = (x1 - xm) / 2;
    const std::int32_t c3 = x0 + c1 + (x2 - x0) / 2 + x0 - 2 * x1;
    const std::int32_t c2 = x1 - c3 - x0 - c1;

    std::int64_t acc = dsp::fixed::shiftRight(f * c3, 32) + c2;
    acc = dsp::fixed::shiftRight(f * acc, 32) + c1;
    acc = dsp::fixed::shiftRight(f * acc, 32);
    return x0 + static_cast<std::int32_t>(acc);
}

// Block renders read several samples at once where they can, four or (where the processor has the
// instructions) eight. Pitches on every level, from just below Nyquist to far below the lowest table's
// octave, random cycle positions (the reads cross the cycle's wrap), pulse widths and lifts up to ones that
// drive the pulse into the 16-bit clamp, and runs of every length around the groups, each one continuing the
// last: the sawtooth and pulse are the one-sample reads' to the bit, whichever reads the processor takes.
class OscWavetableSubReads : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (dsp::OscWavetableSub::allowWideReads(GetParam()) != GetParam())
            GTEST_SKIP() << "the processor has no eight-sample reads";
    }
    void TearDown() override { dsp::OscWavetableSub::allowWideReads(true); }
};

TEST_P(OscWavetableSubReads, BlockRendersGiveTheOneSampleReadsToTheBit)
{
    std::mt19937_64 random(35);
    const auto& data = dsp::WavetableData::get();
    constexpr int busSize = 160;
    std::vector<float> storage(3 * busSize);
    const dsp::Int16Bus saw(storage.data()), pulse(storage.data() + busSize),
        sawAlone(storage.data() + 2 * busSize);
    const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 64, 67, 128};
    const std::int16_t lifts[] = {0, 16384, -16384, 32767, -32768, 1234};
    constexpr int limit = 1178000;

    for (int round = 0; round < 300; ++round)
    {
        dsp::OscWavetableSub full, partial;
        const int word = limit - 1 - static_cast<int>(random() % (14 * 65536));
        const auto width = static_cast<std::uint32_t>(random());
        const std::int16_t lift = lifts[round % 6];
        const auto position = static_cast<std::uint32_t>(random());
        for (auto* osc : {&full, &partial})
        {
            osc->setLimitWord(limit);
            osc->setPitchWord(word);
            osc->setPulse(width, lift);
            osc->setCyclePosition(position);
        }
        const std::int16_t* samples = data.level(full.getLevel());
        const std::uint64_t step = full.getIncrement();
        std::uint64_t p = static_cast<std::uint64_t>(position) << dsp::WavetableData::log2TableSize;
        std::uint64_t q = p - (static_cast<std::uint64_t>(width) << dsp::WavetableData::log2TableSize);

        for (int block = 0; block < 4; ++block)
        {
            const int n = lengths[(round + block * 5) % 16];
            const int start = static_cast<int>(random() % 17);
            full.render(saw, pulse, start, n);
            partial.renderSaw(sawAlone, start, n);
            for (int j = start; j < start + n; ++j)
            {
                const std::int32_t y = oscTestReferenceRead(samples, p);
                const std::int16_t expectedSaw = dsp::fixed::toInt16(y);
                const std::int16_t expectedPulse =
                    dsp::fixed::toInt16(y + lift - oscTestReferenceRead(samples, q));
                ASSERT_EQ(saw.get(j), expectedSaw)
                    << "round " << round << ", block " << block << ", sample " << j;
                ASSERT_EQ(sawAlone.get(j), expectedSaw)
                    << "round " << round << ", block " << block << ", sample " << j;
                ASSERT_EQ(pulse.get(j), expectedPulse)
                    << "round " << round << ", block " << block << ", sample " << j;
                p += step;
                q += step;
            }
        }
        ASSERT_EQ(full.getCyclePosition(),
                  static_cast<std::uint32_t>(p >> dsp::WavetableData::log2TableSize));
        ASSERT_EQ(partial.getCyclePosition(), full.getCyclePosition());
    }
}

INSTANTIATE_TEST_SUITE_P(OscWavetableSub, OscWavetableSubReads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p)
                         { return p.param ? "EightAtOnce" : "FourAtOnce"; });

TEST(OscWavetableSub, NoteZeroAtTwiceFortyFourPointOneKilohertz)
{
    GeneratorRig rig(44100.0);
    const auto saw = rig.render(GeneratorRig::sawA, 88200 * 4);
    EXPECT_NEAR(measure::cents(measure::zeroCrossingFrequency(saw, rig.rate()), 440.0 * std::pow(2.0, -5.75)),
                0.0, 0.5);
}

} // namespace

// A block whose pulse nobody reads renders the sawtooth alone, and one whose outputs nobody reads only steps
// the phase: the sawtooth is the full render's to the bit, and the phases go on as the full render's do.
TEST(OscWavetableSub, PartialRendersKeepTheFullRendersSawAndPhase)
{
    std::vector<float> sawFull(256), pulseFull(256), sawPart(256), pulsePart(256);
    const dsp::Int16Bus sawA(sawFull.data()), pulseA(pulseFull.data()), sawB(sawPart.data()),
        pulseB(pulsePart.data());
    dsp::OscWavetableSub full, partial;
    for (auto* osc : {&full, &partial})
    {
        osc->setLimitWord(test::keyWord(124));
        osc->setPitchWord(test::keyWord(61));
        osc->setPulse(0x50000000u, 1234);
    }

    const int lengths[] = {100, 37, 256, 1, 200};
    for (int round = 0; round < 15; ++round)
    {
        const int n = lengths[round % 5];
        full.render(sawA, pulseA, 0, n);
        if (round % 3 == 0)
        {
            partial.renderSaw(sawB, 0, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(sawA.get(i), sawB.get(i)) << "round " << round << ", sample " << i;
        }
        else if (round % 3 == 1)
        {
            partial.skip(n);
        }
        else
        {
            partial.render(sawB, pulseB, 0, n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(pulseA.get(i), pulseB.get(i)) << "round " << round << ", sample " << i;
        }
        ASSERT_EQ(full.getCyclePosition(), partial.getCyclePosition()) << "round " << round;
    }
}
