/*
 * Plays notes through a generator rig and checks what lands in its signal block: pitch from zero
 * crossings, bus placement with a sentinel value, noise colour by band power. Each test builds its
 * own rig, makes its settings on rig.generator and then renders, so nothing carries over between
 * tests. Pitches are compared in cents with the frequency of the expected pitch word.
 */
#include "engine/GeneratorRig.h"
#include "engine/dsp/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using test::GeneratorRig;

// Renders one second at the rig's rate, so that even a low note gives many periods to measure.
double measuredFrequency(GeneratorRig& rig, int signalIndex = GeneratorRig::sawA)
{
    const auto x = rig.render(signalIndex, static_cast<int>(rig.rate()));
    return measure::zeroCrossingFrequency(x, rig.rate());
}

TEST(GeneratorStage, HeldNoteFollowsASampleRateChange)
{
    GeneratorRig rig(44100.0);
    rig.generator.setNoteWord(test::keyWord(69));
    const double expected = test::wordFrequency(test::keyWord(69));
    EXPECT_NEAR(measure::cents(measuredFrequency(rig), expected), 0.0, 0.5);
    for (double baseRate : {96000.0, 48000.0})
    {
        // The note word is not sent again: the held pitch must survive the change by itself. The
        // generator gets twice the base rate, 192000 and then 96000.
        rig.generator.setSampleRate(static_cast<float>(2.0 * baseRate));
        EXPECT_NEAR(measure::cents(measuredFrequency(rig), expected), 0.0, 0.5) << baseRate;
        // Oscillator B was never given a note, so it must stay at word 0.
        EXPECT_NEAR(measure::cents(measuredFrequency(rig, GeneratorRig::sawB), test::wordFrequency(0)), 0.0,
                    0.5);
    }
}

TEST(GeneratorStage, HeldNoteFollowsTheReference)
{
    GeneratorRig rig(48000.0);
    rig.generator.setNoteWord(test::keyWord(69));
    rig.generator.setVco2NoteWord(test::keyWord(57));
    // Set after both notes, so the reference has to retune words that are already held.
    rig.generator.setReferenceA4(442.0f);
    EXPECT_NEAR(measure::cents(measuredFrequency(rig), test::wordFrequency(test::keyWord(69), 442.0)), 0.0,
                0.5);
    EXPECT_NEAR(measure::cents(measuredFrequency(rig, GeneratorRig::sawB),
                               test::wordFrequency(test::keyWord(57), 442.0)),
                0.0, 0.5);
}

TEST(GeneratorStage, TuningsAddToTheKeyboardPitch)
{
    struct Case
    {
        int signalIndex;
        double semitonesAboveKey;
    };
    GeneratorRig rig(44100.0);
    const int key = test::keyWord(48);
    rig.generator.setNoteWord(key);
    rig.generator.setVco2NoteWord(key);
    rig.generator.setVco1TuneSemitones(7.0f);
    rig.generator.setVco2TuneSemitones(-5.0f);
    // Modulation words count 5461 to a semitone: +2 from the envelope and -1 from the LFO, on top
    // of the tuning's -5, give the -4 expected of sawB.
    rig.generator.setVco2EnvModWord(2 * 5461);
    rig.generator.setVco2LfoModWord(-5461);
    rig.generator.setSubTuneSemitones(-12.0f);
    for (const auto& c :
         {Case{GeneratorRig::sawA, 7.0}, Case{GeneratorRig::sawB, -4.0}, Case{GeneratorRig::sawSub, -12.0}})
    {
        const int word = key + static_cast<int>(c.semitonesAboveKey) * 5461;
        EXPECT_NEAR(measure::cents(measuredFrequency(rig, c.signalIndex), test::wordFrequency(word)), 0.0,
                    0.5)
            << c.signalIndex;
    }
    // In LFO mode oscillator A leaves the keyboard; the sub-oscillator stays with it.
    rig.generator.setVco1LfoMode(true);
    // This word alone gives oscillator A's pitch: neither the held key nor the 7 semitones set
    // earlier may show in it.
    rig.generator.setVco1TuneWord(test::keyWord(60));
    EXPECT_NEAR(measure::cents(measuredFrequency(rig), test::wordFrequency(test::keyWord(60))), 0.0, 0.5);
    EXPECT_NEAR(
        measure::cents(measuredFrequency(rig, GeneratorRig::sawSub), test::wordFrequency(key - 12 * 5461)),
        0.0, 0.5);
}

TEST(GeneratorStage, WritesSevenSignalsWhereTheBusLayoutPutsThem)
{
    GeneratorRig rig(44100.0);
    const float sentinel = 12345.0f;
    // Filled before rendering with a value far above the signals' peak near 1, so a float still
    // equal to it was not written.
    std::fill(rig.block.begin(), rig.block.end(), sentinel);
    rig.generator.setNoteWord(test::keyWord(60));
    rig.generator.setVco2NoteWord(test::keyWord(67));
    rig.generator.renderBlock(GeneratorRig::busLength);

    auto untouched = [&](int bus, int from)
    {
        for (int i = from; i < GeneratorRig::busLength; ++i)
            if (rig.block[static_cast<std::size_t>(bus * GeneratorRig::busLength + i)] != sentinel)
                return false;
        return true;
    };
    for (int bus : {0, 1, 9, 10, 11, 12, 13, 14})
        EXPECT_TRUE(untouched(bus, 0)) << "bus " << bus;
    // 16-bit signals fill the first half of their float bus.
    for (int bus = 2; bus <= 7; ++bus)
    {
        EXPECT_TRUE(untouched(bus, GeneratorRig::busLength / 2)) << "bus " << bus;
        double peak = 0.0;
        for (int i = 0; i < GeneratorRig::busLength; ++i)
            peak = std::max(peak, std::abs(rig.bus(bus, i)));
        EXPECT_NEAR(peak, 1.0, 0.2) << "bus " << bus;
    }
    // Bus 8 is filled to its end, unlike the half-filled ones: its very last float must have been
    // overwritten.
    EXPECT_FALSE(untouched(8, GeneratorRig::busLength - 1));

    rig.generator.clear();
    for (int bus = 2; bus <= 8; ++bus)
        for (int i = 0; i < GeneratorRig::busLength; ++i)
            ASSERT_EQ(rig.bus(bus, i), 0.0) << "bus " << bus;
    EXPECT_TRUE(untouched(9, 0));
}

TEST(GeneratorStage, NoiseColourFollowsTheChoice)
{
    // Far below both corners colour B passes at unity and colour A at 1/6; between 5 and 30 Hz
    // they lie about 15 dB apart.
    auto lowBandDb = [](bool colourB)
    {
        GeneratorRig rig(44100.0);
        rig.generator.setNoiseColour(colourB);
        constexpr std::size_t n = 65536;
        const auto x = rig.render(GeneratorRig::noise, static_cast<int>(n));
        const auto power = measure::powerSpectrum(x, n);
        const double binHz = rig.rate() / n;
        double sum = 0.0;
        for (auto k = static_cast<std::size_t>(5.0 / binHz); k * binHz < 30.0; ++k)
            sum += power[k];
        return measure::powerToDb(sum);
    };
    // A gain of 1/6 is 20 log10(1/6) = -15.6 dB; taking the difference cancels any scale the two
    // spectra share.
    EXPECT_NEAR(lowBandDb(true) - lowBandDb(false), 15.0, 1.5);
}

} // namespace
