#include "engine/dsp/WavetableData.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>

namespace
{
using dsp::StepResidualTable;
using dsp::WavetableData;

// Magnitudes of harmonics 0..n/2 of one level's cycle.
std::vector<std::complex<double>> harmonicsOf(const WavetableData& data, int level)
{
    std::vector<std::complex<double>> x(static_cast<std::size_t>(WavetableData::tableSize));
    for (int i = 0; i < WavetableData::tableSize; ++i)
        x[static_cast<std::size_t>(i)] = data.level(level)[i];
    measure::fft(x);
    for (auto& c : x)
        c /= static_cast<double>(WavetableData::tableSize);
    x.resize(WavetableData::tableSize / 2 + 1);
    return x;
}

TEST(WavetableData, TopLevelIsARampThatResetsBeforeTheCycleEnds)
{
    const auto& data = WavetableData::get();
    const std::int16_t* top = data.level(12);
    EXPECT_EQ(top[0], -15872);
    EXPECT_EQ(top[4031], 16376);
    EXPECT_EQ(top[4032], -16384);
    for (int i = 1; i < 4096; ++i)
    {
        if (i == 4032)
            continue;
        ASSERT_EQ(top[i] - top[i - 1], 8) << "at " << i;
    }
}

TEST(WavetableData, GuardSamplesRepeatTheWrapOfEveryLevel)
{
    const auto& data = WavetableData::get();
    for (int l = 0; l <= 12; ++l)
    {
        const std::int16_t* t = data.level(l);
        EXPECT_EQ(t[-1], t[4095]) << "level " << l;
        EXPECT_EQ(t[4096], t[0]) << "level " << l;
        EXPECT_EQ(t[4097], t[1]) << "level " << l;
    }
    // Levels lie back to back, level 12 first, inside the one array.
    EXPECT_EQ(data.levelStart[12], 1);
    EXPECT_EQ(data.levelStart[0] + 4097, WavetableData::totalSamples - 1);
}

TEST(WavetableData, EachLevelKeepsOnlyTheHarmonicsThatFitItsOctave)
{
    const auto& data = WavetableData::get();
    const auto top = harmonicsOf(data, 12);
    for (int l = 1; l <= 11; ++l)
    {
        const auto h = harmonicsOf(data, l);
        const int nyquistTerm = 1 << (l - 1);
        // Below the level's Nyquist term every harmonic is the top level's, to 16-bit rounding.
        for (int k = 0; k < nyquistTerm; ++k)
            ASSERT_LT(std::abs(h[static_cast<std::size_t>(k)] - top[static_cast<std::size_t>(k)]), 0.75)
                << "level " << l << " harmonic " << k;
        // The Nyquist term keeps its cosine part only.
        EXPECT_NEAR(h[static_cast<std::size_t>(nyquistTerm)].real(),
                    top[static_cast<std::size_t>(nyquistTerm)].real(), 0.75);
        EXPECT_NEAR(h[static_cast<std::size_t>(nyquistTerm)].imag(), 0.0, 0.75);
        // Above it, nothing but rounding noise.
        for (std::size_t k = static_cast<std::size_t>(nyquistTerm) + 1; k < h.size(); ++k)
            ASSERT_LT(std::abs(h[k]), 0.75) << "level " << l << " harmonic " << k;
    }
    const auto constantOnly = harmonicsOf(data, 0);
    for (std::size_t k = 1; k < constantOnly.size(); ++k)
        ASSERT_LT(std::abs(constantOnly[k]), 0.75);
    EXPECT_NEAR(constantOnly[0].real(), top[0].real(), 0.75);
}

TEST(WavetableData, HarmonicsFallLikeASawtooth)
{
    // The fundamental of a +-16384 ramp is 2 x 16384 / pi; harmonic h is 1/h of it.
    const auto h = harmonicsOf(WavetableData::get(), 11);
    const double fundamental = std::abs(h[1]) * 2.0;
    EXPECT_NEAR(fundamental, 2.0 * 16384.0 / measure::pi, 20.0);
    for (int k : {2, 3, 10, 100})
        EXPECT_NEAR(std::abs(h[static_cast<std::size_t>(k)]) * 2.0 * k / fundamental, 1.0, 0.02) << k;
}

TEST(WavetableData, BuiltOnceWhenManyThreadsAskAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<const WavetableData*> seen(8);
    std::vector<const StepResidualTable*> seenResiduals(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&, i]
            {
                seen[i] = &WavetableData::get();
                seenResiduals[i] = &StepResidualTable::get();
            });
    for (auto& t : threads)
        t.join();
    for (std::size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(seenResiduals[i], seenResiduals[0]);
    }
    EXPECT_EQ(seen[0]->level(12)[4032], -16384);
}

TEST(StepResidualTable, RowsAreBandLimitedStepsLessTheIdealStep)
{
    const auto& table = StepResidualTable::get();
    for (int r = 0; r < StepResidualTable::numRows; r += 17)
    {
        const std::int16_t* row = table.row(r);
        // Both ends are windowed to nothing.
        EXPECT_LT(std::abs(row[0]), 20) << "row " << r;
        EXPECT_LT(std::abs(row[15]), 60) << "row " << r;
        // Adding the ideal unit step (0 before the discontinuity, 1 from tap 8 on) gives a rising
        // band-limited step: about half way at the discontinuity.
        const double before = row[7] / 16384.0;
        const double after = row[8] / 16384.0 + 1.0;
        EXPECT_GT(after, before);
        // The discontinuity lies r/256 of a sample before tap 8: the step's midpoint crosses
        // between taps 7 and 8, closer to tap 8 for small r.
        const double mid = 0.5;
        EXPECT_LT(before, mid + 0.02) << "row " << r;
        EXPECT_GT(after, mid - 0.02) << "row " << r;
    }
    // Row 0: the discontinuity sits on tap 8, where the band-limited step is exactly half way.
    EXPECT_NEAR(table.row(0)[8] / 16384.0, -0.5, 0.002);
}

} // namespace
