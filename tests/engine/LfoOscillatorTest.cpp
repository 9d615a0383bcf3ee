#include "engine/LfoOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

/** Period in samples of an oscillator's output, from its rising zero crossings, reading it
    once per sub-block as the engine does and interpolating between readings. */
double measuredPeriodSamples(LfoOscillator& lfo, int subBlock, int totalSamples)
{
    std::vector<double> crossings;
    float previous = lfo.getValue();
    for (int t = subBlock; t <= totalSamples; t += subBlock)
    {
        lfo.advance(subBlock);
        const float v = lfo.getValue();
        if (previous < 0.0f && v >= 0.0f)
            crossings.push_back(t - subBlock + subBlock * (-previous / (v - previous)));
        previous = v;
    }
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

struct PeriodCase
{
    float rate;
    float period;
    int subBlock;
};

class LfoOscillatorPeriod : public ::testing::TestWithParam<PeriodCase>
{
};

TEST_P(LfoOscillatorPeriod, SineRunsAtItsPeriod)
{
    const PeriodCase c = GetParam();
    LfoOscillator lfo;
    lfo.setSampleRate(c.rate);
    lfo.setPeriod(c.period);
    const double expected = static_cast<double>(c.period) * c.rate;
    EXPECT_NEAR(measuredPeriodSamples(lfo, c.subBlock, static_cast<int>(expected * 20.5)), expected,
                expected * 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, LfoOscillatorPeriod,
                         ::testing::Values(PeriodCase{44100.0f, 1.0f, 32}, PeriodCase{48000.0f, 0.25f, 64},
                                           PeriodCase{96000.0f, 0.1f, 17}, PeriodCase{44100.0f, 3.0f, 256}));

TEST(LfoOscillator, NewOscillatorIsASineAtPhaseZero)
{
    LfoOscillator lfo;
    EXPECT_EQ(lfo.getShapeType(), LfoOscillator::sine);
    EXPECT_EQ(lfo.getValue(), 0.0f);
    lfo.advance(11025); // a quarter of a second at 44100 Hz, period 1 s
    EXPECT_FLOAT_EQ(lfo.getValue(), 1.0f);
}

TEST(LfoOscillator, ShapeSwitchKeepsThePhaseAndSettings)
{
    LfoOscillator lfo;
    lfo.setSampleRate(1000.0f);
    lfo.setPeriod(2.0f);
    lfo.advance(600); // phase 0.3
    lfo.setShape(LfoOscillator::saw);
    EXPECT_NEAR(lfo.getPhase(), 0.3, 1e-9);
    EXPECT_NEAR(lfo.getValue(), -0.4f, 1e-6f);

    lfo.setShape(LfoOscillator::square);
    EXPECT_EQ(lfo.getValue(), 1.0f); // first half of the cycle
    lfo.advance(400);                // phase 0.5: the period of 2 s is kept
    EXPECT_EQ(lfo.getValue(), -1.0f);
    EXPECT_FLOAT_EQ(lfo.getPeriod(), 2.0f);
}

TEST(LfoOscillator, SwitchingToTheCurrentShapeChangesNothing)
{
    LfoOscillator reference;
    LfoOscillator switched;
    reference.setShape(LfoOscillator::brownNoise);
    switched.setShape(LfoOscillator::brownNoise);
    for (int i = 0; i < 100; ++i)
    {
        reference.advance(300);
        switched.advance(300);
        if (i == 50)
            switched.setShape(LfoOscillator::brownNoise);
        ASSERT_EQ(switched.getValue(), reference.getValue()) << "step " << i;
    }
}

TEST(LfoOscillator, ShapeSwitchRestartsTheRandomState)
{
    LfoOscillator fresh;
    LfoOscillator used;
    fresh.setShape(LfoOscillator::redNoise);
    used.setShape(LfoOscillator::redNoise);
    used.advance(100000);
    used.setShape(LfoOscillator::sine);
    used.setShape(LfoOscillator::redNoise);
    for (int i = 0; i < 50; ++i)
    {
        fresh.advance(256);
        used.advance(256);
        ASSERT_EQ(used.getValue(), fresh.getValue()) << "step " << i;
    }
}

TEST(LfoOscillator, ShapeMappingOfTheLfoShapeSetting)
{
    struct Row
    {
        int setting;
        int type;
        float polarity;
    };
    const Row rows[] = {{0, LfoOscillator::sine, 1.0f},        {1, LfoOscillator::triangle, 1.0f},
                        {2, LfoOscillator::square, 1.0f},      {3, LfoOscillator::saw, 1.0f},
                        {4, LfoOscillator::halfCosine, 1.0f},  {5, LfoOscillator::saw, -1.0f},
                        {6, LfoOscillator::halfCosine, -1.0f}, {7, LfoOscillator::chaosSine, 1.0f},
                        {8, LfoOscillator::brownNoise, 1.0f},  {9, LfoOscillator::redNoise, 1.0f},
                        {10, LfoOscillator::sine, 1.0f},       {-1, LfoOscillator::sine, 1.0f}};
    for (const Row& row : rows)
    {
        const LfoShapeMapping m = getLfoShapeMapping(row.setting);
        EXPECT_EQ(m.shapeType, row.type) << "setting " << row.setting;
        EXPECT_EQ(m.polarity, row.polarity) << "setting " << row.setting;
    }
}

TEST(LfoOscillator, SampleAndHoldTakesTheValueAtTheLastTickInACall)
{
    LfoOscillator lfo;
    lfo.setShape(LfoOscillator::saw);  // the saw's value tells the phase
    lfo.setSampleAndHoldLength(0.25f); // a tick every 11025 samples at 44100 Hz, period 1 s
    EXPECT_TRUE(lfo.isSampleAndHoldOn());
    EXPECT_EQ(lfo.getValue(), -1.0f);

    lfo.advance(16538);                     // one and a half tick intervals
    EXPECT_FLOAT_EQ(lfo.getValue(), -0.5f); // the saw at the tick, a quarter cycle in
    EXPECT_GT(lfo.getShapeValue(), -0.5f);

    lfo.advance(5000); // no tick in this call
    EXPECT_FLOAT_EQ(lfo.getValue(), -0.5f);
    lfo.advance(15000); // ticks at 22050 and 33075: the last one counts
    EXPECT_NEAR(lfo.getValue(), 0.5f, 1e-6f);
}

TEST(LfoOscillator, SmootherFollowsTheHeldValueFromTheTickOn)
{
    LfoOscillator lfo;
    lfo.setShape(LfoOscillator::saw);
    lfo.setSampleAndHoldLength(0.25f);
    lfo.setSmoothingLength(1.0f); // 44100 samples
    EXPECT_EQ(lfo.getValue(), -1.0f);

    LfoOscillator splitAtTick;
    splitAtTick.setShape(LfoOscillator::saw);
    splitAtTick.setSampleAndHoldLength(0.25f);
    splitAtTick.setSmoothingLength(1.0f);

    lfo.advance(16538);
    splitAtTick.advance(11025);
    splitAtTick.advance(5513);
    EXPECT_NEAR(lfo.getValue(), splitAtTick.getValue(), 1e-5f);

    // Before the tick the smoother aimed at the old held value, so only the 5513 samples
    // after it moved it towards the new one (-0.5): about 2^(-5.75 x 5513 / 44100) of the
    // step remains, where following it for all 16538 samples would leave about a fifth.
    const double remaining = (lfo.getValue() - (-0.5)) / (-1.0 - (-0.5));
    EXPECT_NEAR(remaining, std::pow(2.0, -5.75 * 5513.0 / 44100.0), 0.03);
}

TEST(LfoOscillator, SmootherLeavesAboutTwoPercentOfAStepAfterOneSmoothingLength)
{
    // However the smoothing length is cut into sub-blocks.
    for (int chunk : {1, 21, 441})
    {
        LfoOscillator lfo;
        lfo.setShape(LfoOscillator::square);
        lfo.setSmoothingLength(0.01f); // 441 samples at 44100 Hz, period 1 s
        EXPECT_EQ(lfo.getValue(), 1.0f);
        lfo.setPhase(0.5); // the square steps to -1
        for (int done = 0; done < 441; done += chunk)
            lfo.advance(chunk);
        const double remaining = (lfo.getValue() + 1.0) / 2.0;
        EXPECT_NEAR(remaining, 0.02, 0.005) << "chunks of " << chunk;
    }
}

TEST(LfoOscillator, ZeroLengthsSwitchSmoothingAndSampleAndHoldOff)
{
    LfoOscillator lfo;
    lfo.setSampleAndHoldLength(1.0e-6f);
    EXPECT_FALSE(lfo.isSampleAndHoldOn());
    lfo.setSampleAndHoldLength(2.0e-6f);
    EXPECT_TRUE(lfo.isSampleAndHoldOn());
    lfo.setSampleAndHoldLength(0.0f);

    lfo.setSmoothingLength(0.5f);
    lfo.advance(11025);
    EXPECT_LT(lfo.getValue(), 0.9f); // lagging behind the sine's peak
    lfo.setSmoothingLength(0.0f);
    EXPECT_FALSE(lfo.isSmoothingOn());
    EXPECT_FLOAT_EQ(lfo.getValue(), 1.0f);
}

TEST(LfoOscillator, ChaosSineFollowsTheSineUntilItsFirstEvent)
{
    LfoOscillator chaos;
    LfoOscillator sine;
    chaos.setShape(LfoOscillator::chaosSine);
    // Two thirds of the 1 s period at 44100 Hz pass without an event.
    for (int i = 0; i < 29300; i += 100)
    {
        chaos.advance(100);
        sine.advance(100);
        ASSERT_EQ(chaos.getValue(), sine.getValue()) << "sample " << i;
    }
    bool pushed = false;
    for (int i = 0; i < 44100 && !pushed; i += 100)
    {
        chaos.advance(100);
        sine.advance(100);
        pushed = chaos.getValue() != sine.getValue();
    }
    EXPECT_TRUE(pushed);
}

} // namespace
