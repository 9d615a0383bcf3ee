#include "engine/GeneratorRig.h"
#include "engine/dsp/SignalAnalysis.h"

#include <gtest/gtest.h>

namespace
{
using test::GeneratorRig;

constexpr std::size_t fftSize = 65536;

int ratioWord(double ratio)
{
    return static_cast<int>(std::lround(std::log2(ratio) * 65536.0));
}

// A at `key`, B `ratio` times higher, sync as asked and aligned to A.
void setUpPair(GeneratorRig& rig, int key, double ratio, bool sync)
{
    rig.generator.setNoteWord(test::keyWord(key));
    rig.generator.setVco2NoteWord(test::keyWord(key));
    rig.generator.setVco2TuneWord(ratioWord(ratio));
    rig.generator.setSyncOn(sync);
    rig.generator.requestSyncRealign();
}

TEST(HardSync, SlaveRestartsOnEveryCycleOfTheMaster)
{
    for (bool sync : {true, false})
    {
        GeneratorRig rig(44100.0);
        setUpPair(rig, 57, 2.37, sync);
        const double fA = test::wordFrequency(test::keyWord(57));
        const auto saw = rig.render(GeneratorRig::sawB, static_cast<int>(fftSize));
        const double binHz = rig.rate() / fftSize;
        const auto power = measure::powerSpectrum(saw, fftSize);
        double strongest = 0.0;
        for (double p : power)
            strongest = std::max(strongest, p);
        const double foreign = measure::strongestNonHarmonic(power, binHz, fA, 20.0, 20000.0, 8);
        if (sync)
            // Restarted every master cycle, the slave repeats with the master's period: its
            // spectrum holds the master's harmonics only.
            EXPECT_LT(measure::powerToDb(foreign) - measure::powerToDb(strongest), -60.0);
        else
            // Free-running at 2.37 times the master, its own fundamental is foreign to A.
            EXPECT_GT(measure::powerToDb(foreign) - measure::powerToDb(strongest), -3.0);
    }
}

// Resets: falls of more than a quarter of the full swing within two samples.
std::vector<std::size_t> resets(const std::vector<double>& x)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 2; i < x.size(); ++i)
        if (x[i] - x[i - 2] < -0.5 && (at.empty() || i - at.back() > 4))
            at.push_back(i);
    return at;
}

class HardSyncRestart : public ::testing::TestWithParam<bool>
{
};

TEST_P(HardSyncRestart, ShowsAsAnExtraResetOnEveryMasterWrap)
{
    const bool vibrato = GetParam();
    GeneratorRig rig(44100.0);
    // A about 110 Hz (802 samples a cycle). At 2.7 times A (2.55 to 2.86 with vibrato) the
    // slave is well up its ramp when A wraps, so its restart is a clear fall.
    setUpPair(rig, 45, 2.7, true);

    // Ten seconds, long enough for any drift between the restarts and A to show; with
    // vibrato A's pitch moves by up to a semitone every sub-block.
    std::vector<double> a, b, cycle;
    for (int sub = 0; sub < 882000 / 64; ++sub)
    {
        if (vibrato)
            rig.generator.setVco1ModWord(
                static_cast<int>(5461.0 * std::sin(2.0 * measure::pi * 5.0 * sub * 64.0 / rig.rate())));
        const double period = rig.rate() / test::wordFrequency(rig.generator.getOscillatorA().getPitchWord());
        rig.generator.applyPendingPulseWidths();
        rig.generator.renderBlock(64);
        for (int i = 0; i < 64; ++i)
        {
            a.push_back(rig.bus(GeneratorRig::sawA, i));
            b.push_back(rig.bus(GeneratorRig::sawB, i));
            cycle.push_back(period);
        }
    }

    const auto resetsA = resets(a);
    const auto resetsB = resets(b);
    // A free slave at 2.7 times would reset 2.7 times per master cycle; synced it resets
    // twice on its own and once more at the master's wrap: 3 per master cycle.
    const double perCycle = static_cast<double>(resetsB.size()) / static_cast<double>(resetsA.size());
    EXPECT_NEAR(perCycle, 3.0, 0.01);
    // The master's wrap comes 1/64 of its cycle after its sawtooth's reset; the slave shows
    // it 8 samples later still.
    std::size_t next = 0;
    for (std::size_t k = 1; k + 1 < resetsA.size(); ++k)
    {
        const double expected = static_cast<double>(resetsA[k]) + cycle[resetsA[k]] / 64.0 + 8.0;
        while (next + 1 < resetsB.size() && static_cast<double>(resetsB[next]) < expected - 100.0)
            ++next;
        double nearest = 1e9;
        for (std::size_t j = next; j < std::min(resetsB.size(), next + 4); ++j)
            nearest = std::min(nearest, std::abs(static_cast<double>(resetsB[j]) - expected));
        ASSERT_LT(nearest, 3.5) << "master cycle " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(SteadyAndVibrato, HardSyncRestart, ::testing::Values(false, true));

TEST(HardSync, SyncedOutputLagsEightSamples)
{
    for (bool sync : {true, false})
    {
        GeneratorRig rig(48000.0);
        setUpPair(rig, 60, 1.0, sync);
        std::vector<double> a, b;
        rig.render2(GeneratorRig::sawA, GeneratorRig::sawB, 20000, a, b);
        int bestLag = -1;
        double best = -1e30;
        for (int lag = 0; lag <= 20; ++lag)
        {
            double sum = 0.0;
            for (std::size_t i = 1000; i < a.size() - 20; ++i)
                sum += a[i] * b[i + static_cast<std::size_t>(lag)];
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_EQ(bestLag, sync ? 8 : 0);
    }
}

double aliasPower(GeneratorRig& rig, double fA, int signalIndex)
{
    const auto x = rig.render(signalIndex, static_cast<int>(fftSize));
    const double binHz = rig.rate() / fftSize;
    const auto power = measure::powerSpectrum(x, fftSize);
    const double fundamental = measure::peakNear(power, fA, binHz, 3);
    // Total power that is not a harmonic of the master, relative to the fundamental.
    double foreign = 0.0;
    const double harmonicBins = fA / binHz;
    for (std::size_t k = static_cast<std::size_t>(20.0 / binHz); k < power.size() && k * binHz <= 20000.0;
         ++k)
    {
        const double h = std::round(static_cast<double>(k) / harmonicBins);
        if (std::abs(static_cast<double>(k) - h * harmonicBins) > 8)
            foreign += power[k];
    }
    return measure::powerToDb(foreign) - measure::powerToDb(fundamental);
}

TEST(HardSync, StepResidualLowersAliasingAgainstANaiveRestart)
{
    std::vector<std::int16_t> noResidual(256 * 16, 0);
    // Slaves up to about 1 kHz; higher up, the restart's change of slope (the band-limited
    // sawtooth is not straight at its start) dominates what remains.
    for (int signalIndex : {GeneratorRig::sawB, GeneratorRig::pulseB})
        for (int key : {45, 52, 57})
        {
            const double fA = test::wordFrequency(test::keyWord(key));
            GeneratorRig corrected(44100.0);
            setUpPair(corrected, key, 3.3, true);
            GeneratorRig naive(44100.0);
            setUpPair(naive, key, 3.3, true);
            naive.generator.getOscillatorB().setResidualTable(noResidual.data());

            const double withResidual = aliasPower(corrected, fA, signalIndex);
            const double without = aliasPower(naive, fA, signalIndex);
            EXPECT_LT(withResidual, without - 15.0) << "key " << key << " signal " << signalIndex;
        }
}

TEST(HardSync, BlockAndPerSampleRenderingAgree)
{
    GeneratorRig block(44100.0), single(44100.0);
    for (auto* rig : {&block, &single})
    {
        setUpPair(*rig, 52, 2.71, true);
        rig->generator.setPulseWidthBase(0, 0.3f);
        rig->generator.setPulseWidthBase(1, 0.2f);
        rig->generator.setSubTuneSemitones(-12.0f);
    }
    for (int sub = 0; sub < 50; ++sub)
    {
        block.generator.applyPendingPulseWidths();
        single.generator.applyPendingPulseWidths();
        block.generator.renderBlock(200);
        single.generator.resetSamplePosition();
        for (int i = 0; i < 200; ++i)
            single.generator.renderOscillators();
        for (int s = GeneratorRig::sawA; s <= GeneratorRig::noise; ++s)
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ(block.bus(s, i), single.bus(s, i)) << "signal " << s << " sample " << i;
    }
}

} // namespace
