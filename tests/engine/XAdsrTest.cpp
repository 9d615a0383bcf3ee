/*
 * Checks the envelope's levels and stage lengths against values worked out by hand at 48000 Hz.
 * Each test builds an Envelope, whose fake owner supplies the tempo and counts callbacks, then
 * starts a note, advances by single samples or longer steps and reads the level. Stage times are
 * given in beats and become samples through the owner's tempo, so a test that changes the tempo
 * resends the settings before its note. Several checks read the sample just before a stage ends as
 * well as the last one, which exposes an error of one sample.
 */
#include "FakeModulatorOwner.h"
#include "engine/XAdsr.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** An envelope at 48000 Hz and 120 bpm (one beat is 24000 samples) at full amount. */
struct Envelope
{
    explicit Envelope(float attackBeats = 0.02f, float decayBeats = 0.2f, float sustainLevel = 0.85f,
                      float sustainBeats = 8.0f, float releaseBeats = 0.5f)
        : adsr(owner)
    {
        adsr.setSampleRate(48000.0f);
        adsr.setAttack(attackBeats);
        adsr.setDecay(decayBeats);
        adsr.setSustainLevel(sustainLevel);
        adsr.setSustainTime(sustainBeats);
        adsr.setRelease(releaseBeats);
        adsr.setAmount(1.0f);
    }

    /** The output one sample at a time. */
    std::vector<float> run(int samples)
    {
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
        {
            // Advancing before reading makes out[i] the level after i + 1 samples, so a 480-sample
            // attack peaks at out[479].
            adsr.advance(1.0f);
            out.push_back(adsr.getValue());
        }
        return out;
    }

    // Must stay declared before adsr: members are built in declaration order, and adsr is
    // constructed from the owner.
    test::FakeModulatorOwner owner;
    XAdsr adsr;
};

TEST(XAdsr, StagesRiseFallAndSlopeToIdle)
{
    // 10 ms attack, 100 ms decay to 0.85, then a 4 s slope to 0.
    Envelope e;
    e.adsr.noteOn(1.0f);
    const std::vector<float> out = e.run(480 + 4800 + 192000 + 10);

    EXPECT_NEAR(out[239], 0.5f, 1e-5f);
    EXPECT_LT(out[478], 1.0f);
    EXPECT_EQ(out[479], 1.0f); // the peak after exactly 480 samples
    // Halfway through the decay the level is 1 - 0.15 * 0.5 = 0.925; halfway through the slope
    // below it is 0.85 * 0.5 = 0.425.
    EXPECT_NEAR(out[479 + 2400], 0.925f, 1e-5f);
    EXPECT_LT(out[479 + 4799], 0.86f);
    EXPECT_FLOAT_EQ(out[479 + 4800], 0.85f);
    EXPECT_NEAR(out[479 + 4800 + 96000], 0.425f, 1e-5f);
    EXPECT_GT(out[479 + 4800 + 191999], 0.0f);
    EXPECT_NEAR(out[479 + 4800 + 192000], 0.0f, 1e-6f);
    EXPECT_TRUE(e.adsr.isIdle());
    EXPECT_EQ(out.back(), 0.0f);
}

TEST(XAdsr, SubBlockReadingsMatchTheSampleAccurateCurve)
{
    Envelope perSample;
    Envelope perBlock;
    perSample.adsr.noteOn(1.0f);
    perBlock.adsr.noteOn(1.0f);
    const std::vector<float> reference = perSample.run(20000);
    for (int t = 32; t <= 20000; t += 32)
    {
        // The reading after a block belongs to the block's last sample: the first one, at t = 32,
        // is compared with reference[31].
        perBlock.adsr.advance(32.0f);
        ASSERT_NEAR(perBlock.adsr.getValue(), reference[static_cast<size_t>(t - 1)], 1e-6f) << "sample " << t;
    }
}

TEST(XAdsr, LongStepsLandExactlyWhereSingleSamplesDo)
{
    // A step of many samples takes the same additions as that many one-sample steps, across segment ends,
    // a note-off, a zero-length release and a holding sustain: the levels agree to the last bit.
    struct Shape
    {
        float attack, decay, sustainLevel, sustainTime, release;
    };
    // At 24000 samples a beat, the second shape has 24 samples of attack, 72 of decay and 240 of
    // sustain, so one step of 479 crosses all three. The third has a sustain of 48 million
    // samples, and the fourth has no decay.
    const Shape shapes[] = {{0.02f, 0.2f, 0.85f, 8.0f, 0.5f},
                            {0.001f, 0.003f, 0.3f, 0.01f, 0.0f},
                            {0.02f, 0.2f, 0.6f, 2000.0f, 0.5f},
                            {1.0f, 0.0f, 1.0f, 0.5f, 0.1f}};
    // 479, 480 and 481 end just before, on and just after the end of the 480-sample attack.
    const int steps[] = {1, 7, 32, 64, 479, 480, 481, 4801, 20000};
    for (const auto& shape : shapes)
        for (const int step : steps)
        {
            Envelope bySample(shape.attack, shape.decay, shape.sustainLevel, shape.sustainTime,
                              shape.release);
            Envelope byStep(shape.attack, shape.decay, shape.sustainLevel, shape.sustainTime, shape.release);
            bySample.adsr.noteOn(1.0f);
            byStep.adsr.noteOn(1.0f);
            for (int k = 0; k < 40; ++k)
            {
                // For the first shape this note-off comes after 25 samples, within the attack,
                // when the step is 1, and after 500000 samples, when the envelope has long ended,
                // when the step is 20000.
                if (k == 25)
                {
                    bySample.adsr.noteOff();
                    byStep.adsr.noteOff();
                }
                for (int i = 0; i < step; ++i)
                    bySample.adsr.advance(1.0f);
                byStep.adsr.advance(static_cast<float>(step));
                ASSERT_EQ(byStep.adsr.getLevel(), bySample.adsr.getLevel()) << "step " << step << ", " << k;
                ASSERT_EQ(byStep.adsr.getSegment(), bySample.adsr.getSegment()) << "step " << step;
                // Equal levels alone could hide a shifted clock while the level stands still, so
                // the remaining length is compared too.
                ASSERT_EQ(byStep.adsr.getSamplesLeftInSegment(), bySample.adsr.getSamplesLeftInSegment());
            }
        }
}

TEST(XAdsr, NoteOffDuringTheAttackReleasesFromTheLevelReached)
{
    Envelope e(1.0f, 0.2f, 0.85f, 8.0f, 0.5f); // 24000-sample attack, 12000-sample release
    e.adsr.noteOn(1.0f);
    e.adsr.advance(6000.0f);
    EXPECT_NEAR(e.adsr.getValue(), 0.25f, 1e-6f);
    e.adsr.noteOff();
    EXPECT_EQ(e.adsr.getSegment(), XAdsr::release);
    // The release takes its full 12000 samples from whatever level it starts at: from 0.25 it is
    // at 0.125 after 6000.
    const std::vector<float> out = e.run(12001);
    EXPECT_NEAR(out[5999], 0.125f, 1e-6f);
    EXPECT_GT(out[11998], 0.0f);
    EXPECT_NEAR(out[11999], 0.0f, 1e-7f);
    EXPECT_TRUE(e.adsr.isIdle());
}

TEST(XAdsr, ZeroReleaseEndsAfterOneSample)
{
    Envelope e(0.02f, 0.2f, 0.85f, 8.0f, 0.0f);
    e.adsr.noteOn(1.0f);
    e.adsr.advance(1000.0f);
    e.adsr.noteOff();
    // A release of zero length still needs one advance to reach zero; the level before it is about
    // 0.98, early in the decay.
    e.adsr.advance(1.0f);
    EXPECT_EQ(e.adsr.getValue(), 0.0f);
    EXPECT_TRUE(e.adsr.isIdle());
}

TEST(XAdsr, NoteOffOnAnIdleEnvelopeDoesNothing)
{
    Envelope e;
    e.adsr.noteOff();
    EXPECT_TRUE(e.adsr.isIdle());
    EXPECT_EQ(e.run(100).back(), 0.0f);
}

TEST(XAdsr, RetriggerRisesFromThePresentLevelAndEndsOnTime)
{
    Envelope e(0.5f, 0.2f, 0.85f, 8.0f, 1.0f); // 12000-sample attack, 24000-sample release
    e.adsr.noteOn(1.0f);
    e.adsr.advance(20000.0f);
    e.adsr.noteOff();
    // Half of the release is over, which leaves about 0.42. The new attack covers the remaining
    // 0.58 in its full 12000 samples, so its first step is far below 0.001.
    e.adsr.advance(12000.0f);
    const float level = e.adsr.getValue();
    EXPECT_GT(level, 0.3f);
    e.adsr.noteOn(1.0f);
    const std::vector<float> out = e.run(12000);
    EXPECT_GT(out[0], level);
    EXPECT_LT(out[0], level + 0.001f);
    EXPECT_LT(out[11998], 1.0f);
    EXPECT_EQ(out[11999], 1.0f);
}

TEST(XAdsr, AmountAndVelocityScaleTheOutput)
{
    struct Row
    {
        float amount;
        float velocity;
        float sensitivity;
        float expectedPeak;
    };
    // The expected peaks follow amount * (1 + sensitivity * (velocity - 1)): the row with 0.5, 1.5
    // and 0.5 gives 0.5 * 1.25 = 0.625. In the last two rows an amount of size 0.01 still counts
    // as off, and the tolerance of 0.002 is tight enough to tell 0 from 0.01.
    const Row rows[] = {{1.0f, 1.0f, 0.0f, 1.0f},   {-0.5f, 1.0f, 0.0f, -0.5f}, {1.0f, 2.0f, 1.0f, 2.0f},
                        {1.0f, 0.5f, 1.0f, 0.5f},   {1.0f, 0.5f, -1.0f, 1.5f},  {1.0f, 2.0f, 0.0f, 1.0f},
                        {0.5f, 1.5f, 0.5f, 0.625f}, {0.01f, 1.0f, 0.0f, 0.0f},  {-0.01f, 1.0f, 0.0f, 0.0f}};
    for (const Row& row : rows)
    {
        Envelope e(0.0f); // the peak after one sample
        e.adsr.setAmount(row.amount);
        e.adsr.setVelocitySensitivity(row.sensitivity);
        e.adsr.noteOn(row.velocity);
        e.adsr.advance(1.0f);
        EXPECT_NEAR(e.adsr.getValue(), row.expectedPeak, 0.002f)
            << "amount " << row.amount << " velocity " << row.velocity << " sensitivity " << row.sensitivity;
    }
}

TEST(XAdsr, EmptySubBlockStillStepsOnce)
{
    Envelope e; // 480-sample attack
    e.adsr.noteOn(1.0f);
    e.adsr.advance(0.0f);
    EXPECT_NEAR(e.adsr.getValue(), 1.0f / 480.0f, 1e-7f);
}

TEST(XAdsr, InactiveEnvelopeIsFrozenAndActivationCallsTheOwner)
{
    Envelope e;
    e.adsr.noteOn(1.0f);
    e.adsr.advance(100.0f);
    const float before = e.adsr.getValue();

    e.adsr.setAmount(0.005f);
    EXPECT_EQ(e.owner.deactivations, 1);
    EXPECT_EQ(e.adsr.getValue(), 0.0f);
    // These 100 samples must not count: the level read at the end is still the 100 / 480 reached
    // before the amount dropped.
    e.adsr.advance(100.0f);
    e.adsr.setAmount(1.0f);
    // The count covers the whole test, so switching the amount on in the constructor, before any
    // note, made no request.
    EXPECT_EQ(e.owner.updateRequests, 1); // running since the note-on
    EXPECT_EQ(e.adsr.getValue(), before);
}

TEST(XAdsr, StoppedEnvelopeKeepsItsLevelAndTheNextAttackRisesFromIt)
{
    Envelope e(0.02f, 0.2f, 0.85f, 8.0f, 4.0f);
    e.adsr.noteOn(1.0f);
    e.adsr.advance(2000.0f);
    e.adsr.noteOff();
    e.adsr.advance(1000.0f);
    const float stopped = e.adsr.getValue();
    EXPECT_GT(stopped, 0.5f); // a long release under way
    e.adsr.stopRunning();
    EXPECT_FALSE(e.adsr.isRunning());
    EXPECT_EQ(e.adsr.getSegment(), XAdsr::release);
    EXPECT_EQ(e.adsr.getValue(), stopped);

    // A note-on retriggers from the present level and still reaches the top after the attack time.
    e.adsr.noteOn(1.0f);
    EXPECT_TRUE(e.adsr.needsProcessing());
    const std::vector<float> out = e.run(480);
    EXPECT_NEAR(out[239], stopped + (1.0f - stopped) * 0.5f, 1e-5f);
    EXPECT_EQ(out[479], 1.0f);
}

TEST(XAdsr, AttackRestartedFromZeroStillEndsOnTime)
{
    Envelope e; // 480-sample attack
    e.adsr.noteOn(1.0f);
    e.adsr.advance(240.0f);
    // The 240 samples already spent stay spent, so the slope doubles to 1/240 per sample to reach
    // the top on time.
    e.adsr.restartAttackFromZero();
    EXPECT_EQ(e.adsr.getValue(), 0.0f);
    const std::vector<float> out = e.run(240);
    EXPECT_NEAR(out[119], 0.5f, 1e-5f);
    EXPECT_EQ(out[239], 1.0f);
}

TEST(XAdsr, TimesFollowTheTempo)
{
    Envelope e; // attack 0.02 beats
    e.owner.bpm = 60.0;
    // The constructor set the times at 120 bpm. Resent at 60 bpm, 0.02 beats become 960 samples
    // instead of 480.
    e.adsr.resendParameterValues();
    e.adsr.noteOn(1.0f);
    const std::vector<float> out = e.run(960);
    EXPECT_LT(out[958], 1.0f);
    EXPECT_EQ(out[959], 1.0f);
}

TEST(XAdsr, VeryLongSustainTimeHoldsTheLevel)
{
    Envelope e(0.02f, 0.2f, 0.6f, 256.0f, 0.5f);
    e.owner.bpm = 7.0; // 256 beats last about 2194 s
    e.adsr.resendParameterValues();
    e.adsr.noteOn(1.0f);
    e.adsr.advance(200000.0f); // attack and decay last about 90500 samples at this tempo
    EXPECT_EQ(e.adsr.getSegment(), XAdsr::sustain);
    EXPECT_FLOAT_EQ(e.adsr.getValue(), 0.6f);
    // A real slope over about 105 million samples would have fallen to roughly 0.57 by now, well
    // outside the comparison's tolerance.
    e.adsr.advance(4800000.0f);
    EXPECT_FLOAT_EQ(e.adsr.getValue(), 0.6f);
}

} // namespace
