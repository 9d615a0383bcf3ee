/*
 * Drives a ControlStage through render calls and checks the timing of its LFO, its two envelopes
 * and its gate logic from the recorded output. ControlVoice owns the signal block the stage writes
 * to, asks the stage for each sub-block length, renders that much and appends the envelope buses
 * and the LFO square to growing vectors. An index into those vectors is therefore a sample
 * position since construction, and edgesOf and differences turn it into gate positions and
 * periods. Gate requests and settings are made between runs and take effect at the next clock
 * call. The last tests compare the ways of moving the phase without rendering.
 */
#include "engine/ControlStage.h"
#include "engine/VoiceBusLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

/** A ControlStage driven the way a voice drives it: render calls of 512 samples split into
    sub-blocks that end at the LFO's half periods (and never grow within a call). */
struct ControlVoice
{
    // The stage keeps using the block through the raw pointer it is given, so block has to stay at
    // the same address for as long as stage is used. Nothing here may resize the vector or copy
    // the struct.
    explicit ControlVoice(float fs = 48000.0f)
        : block(static_cast<std::size_t>(voicebus::count * voicebus::length))
    {
        stage.setSignalBuses(block.data());
        stage.setSampleRate(fs);
        // Fast, full-level envelopes make the gate visible on the buses.
        for (ControlEnvelope* env : {&stage.getAdsr(), &stage.getAr()})
        {
            env->setAttack(0.001f);
            env->setDecay(0.001f);
            env->setSustainLevel(1.0f);
            env->setRelease(0.001f);
        }
    }

    // Continues from wherever the previous run stopped, so consecutive runs form one unbroken
    // signal. The keyHeld flag only reports the key's state; starting or releasing a note also
    // takes requestGateOn or requestGateOff beforehand.
    void run(int n, bool keyHeld)
    {
        int done = 0;
        while (done < n)
        {
            const int call = std::min(512, n - done);
            // The cap starts afresh at 64 for each call of up to 512 samples. With a boundary 32
            // samples ahead it drops to 32 and stays there for the rest of that call, then returns
            // to 64.
            int limit = 64;
            for (int pos = 0; pos < call;)
            {
                // The clock call has to come before the getters and the render, since the pulse,
                // boundary and length read below belong to the sub-block about to be rendered. The
                // pulse position is the size of adsr before the append, which is the index of that
                // sub-block's first sample.
                stage.controlClockSubBlockLength(keyHeld);
                if (stage.getPulse())
                    pulses.push_back(static_cast<long>(adsr.size()));
                // The length is stored before the cap is applied, so a test can see a value such
                // as 12000 although no more than 64 samples are rendered at once.
                if (stage.getSamplesToBoundary() == 0)
                    boundaryLengths.push_back(stage.getSubBlockLength());
                limit = std::min(limit, stage.getSubBlockLength());
                const int len = std::min(limit, call - pos);
                stage.renderEnvelopes(len);
                const float* a = voicebus::bus(block.data(), voicebus::adsr);
                const float* r = voicebus::bus(block.data(), voicebus::ar);
                adsr.insert(adsr.end(), a, a + len);
                ar.insert(ar.end(), r, r + len);
                // The square is one value per sub-block, repeated len times so that squares and
                // adsr share the same index.
                squares.insert(squares.end(), static_cast<std::size_t>(len), stage.getSquareOut());
                pos += len;
            }
            done += call;
        }
    }

    std::vector<float> block;
    ControlStage stage;
    std::vector<float> adsr, ar, squares;
    std::vector<long> pulses;
    std::vector<int> boundaryLengths;
};

/** Where the envelope starts rising (gate-on) and starts falling (gate-off). */
struct Edges
{
    std::vector<long> on, off;
};

// Compares each sample with the next and records index i when the direction changes, so an edge is
// the last sample before the movement. For 0, 0, 1, 1, 0 the result is on = {1} and off = {3}. A
// flat step ends a movement, so a rise that pauses and goes on counts as two edges. Fewer than two
// samples give no edges.
Edges edgesOf(const std::vector<float>& x)
{
    Edges e;
    int previous = 0; // -1 falling, 0 flat, 1 rising
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
    {
        const int now = x[i + 1] > x[i] ? 1 : (x[i + 1] < x[i] ? -1 : 0);
        if (now == 1 && previous != 1)
            e.on.push_back(static_cast<long>(i));
        if (now == -1 && previous != -1)
            e.off.push_back(static_cast<long>(i));
        if (now != 0 || previous == 0)
            previous = now;
        else
            previous = 0;
    }
    return e;
}

// Distances between neighbouring positions, one fewer than the positions given. An empty or
// single-entry input gives an empty result, and a loop over it then checks nothing.
std::vector<long> differences(const std::vector<long>& x)
{
    std::vector<long> d;
    for (std::size_t i = 1; i < x.size(); ++i)
        d.push_back(x[i] - x[i - 1]);
    return d;
}

} // namespace

// The 100 samples beyond four periods put a fifth gate-on at 96000 inside the run. The tolerance
// of one sample allows for a period boundary that does not fall exactly on a sample.
TEST(ControlStage, LfoRepeatGatesTheAdsrEveryPeriodForHalfOfIt)
{
    // 2 Hz at 48 kHz: a gate-on every 24000 samples and a gate-off 12000 after each.
    ControlVoice v;
    v.stage.setRate(2.0f);
    v.stage.setAdsrLfoTrigger(true);
    v.stage.requestGateOn();
    v.run(24000 * 4 + 100, true);
    const auto e = edgesOf(v.adsr);
    ASSERT_GE(e.on.size(), 4u);
    ASSERT_GE(e.off.size(), 4u);
    for (long d : differences(e.on))
        EXPECT_NEAR(d, 24000, 1);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(e.off[i] - e.on[i], 12000, 1) << i;
    // The gate follows the LFO's square.
    EXPECT_EQ(v.squares[100], 1.0f);
    // Sample 12100 lies 100 samples into the second half of the period, clear of the switch at
    // 12000.
    EXPECT_EQ(v.squares[12100], 0.0f);
}

// At 96 kHz a 2 Hz period is 48000 samples, twice the count at 48 kHz. The AR envelope is used
// here, so its LFO trigger is covered as well.
TEST(ControlStage, SamplePeriodFollowsTheSampleRate)
{
    ControlVoice v(96000.0f);
    v.stage.setRate(2.0f);
    v.stage.setArLfoTrigger(true);
    v.stage.requestGateOn();
    v.run(48000 * 3 + 100, true);
    for (long d : differences(edgesOf(v.ar).on))
        EXPECT_NEAR(d, 48000, 1);
}

// At 120 bpm two beats last one second, or 48000 samples, and a rate of 2 divides them into
// periods of 24000. At 60 bpm the two beats last 96000 samples and the period is 48000; at 240 bpm
// it is 12000.
TEST(ControlStage, SyncedRateCountsCyclesPerTwoBeats)
{
    for (const auto& [bpm, period] :
         {std::pair{120.0f, 24000L}, std::pair{60.0f, 48000L}, std::pair{240.0f, 12000L}})
    {
        ControlVoice v;
        v.stage.setRate(2.0f);
        v.stage.setSync(true);
        v.stage.setTempo(bpm);
        v.stage.setAdsrLfoTrigger(true);
        v.stage.requestGateOn();
        v.run(static_cast<int>(period) * 3 + 100, true);
        for (long d : differences(edgesOf(v.adsr).on))
            EXPECT_NEAR(d, period, 1) << bpm;
    }
}

// A rate of 4 gives 48000 / 4 = 12000 samples without sync. At 60 bpm the synced period would be
// 96000 / 4 = 24000, so the expected 12000 in both passes shows that the bound ignores the tempo.
TEST(ControlStage, AfterABoundaryTheSubBlockBoundIsOneUnsyncedPeriod)
{
    for (bool sync : {false, true})
    {
        ControlVoice v;
        v.stage.setRate(4.0f);
        v.stage.setSync(sync);
        v.stage.setTempo(60.0f);
        v.run(48000, false);
        ASSERT_FALSE(v.boundaryLengths.empty());
        for (int length : v.boundaryLengths)
            EXPECT_EQ(length, 12000) << sync;
    }
}

// The first run covers 1000 samples without a request and must give no pulse, otherwise pulses[0]
// would be less than 1000. The gate-on then restarts the cycle, which puts the following pulses at
// about 25000 and 49000.
TEST(ControlStage, PulsesAtRetriggerAndAtEveryCycleStart)
{
    ControlVoice v;
    v.stage.setRate(2.0f);
    v.run(1000, false);
    v.stage.requestGateOn();
    v.run(24000 * 3, true);
    ASSERT_GE(v.pulses.size(), 3u);
    EXPECT_EQ(v.pulses[0], 1000);
    EXPECT_EQ(v.stage.getPhase() < 2.0 * 3.141592653589793, true);
    for (long d : differences(v.pulses))
        EXPECT_NEAR(d, 24000, 1);
}

// Both requests are made with no clock call between them, so the stage has to settle their order
// itself. Starting in the middle of a long release makes the outcome visible: the envelope climbs
// if gate-on came last and keeps falling if gate-off did.
TEST(ControlStage, LaterOfTwoGateRequestsDecides)
{
    for (bool onLast : {false, true})
    {
        ControlVoice v;
        v.stage.getAdsr().setRelease(0.5f);
        v.stage.requestGateOn();
        v.run(960, true);
        v.stage.requestGateOff();
        v.run(4800, false); // releasing, well above 0
        if (onLast)
        {
            v.stage.requestGateOff();
            v.stage.requestGateOn();
        }
        else
        {
            v.stage.requestGateOn();
            v.stage.requestGateOff();
        }
        const std::size_t at = v.adsr.size();
        v.run(480, onLast);
        EXPECT_EQ(v.adsr.back() > v.adsr[at - 1], onLast);
    }
}

// One row of the table: the two trigger switches, then what must be seen after the key goes up.
// Releasing means below 0.01 within 200 samples, repeating means at least four new rises in the
// 24000 samples after that.
struct TriggerCase
{
    bool lfoRepeat;
    bool autoRepeat;
    bool releasesAtKeyUp;
    bool repeatsAfterKeyUp;
};

class AdsrTriggers : public ::testing::TestWithParam<TriggerCase>
{
};

// At 10 Hz a period is 4800 samples and its first half ends at 2400. Key-up is judged at 2000 +
// 200 = 2200, before the LFO itself can close the gate, so a fall by then comes from the key.
TEST_P(AdsrTriggers, KeyUpFollowsTheTriggerSettings)
{
    const auto& p = GetParam();
    ControlVoice v;
    v.stage.setRate(10.0f);
    v.stage.setAdsrLfoTrigger(p.lfoRepeat);
    v.stage.setAutoRepeat(p.autoRepeat);
    v.stage.requestGateOn();
    v.run(2000, true); // key down, within the first half period
    ASSERT_GT(v.adsr.back(), 0.99f);
    v.stage.requestGateOff();
    v.run(200, false);
    EXPECT_EQ(v.adsr.back() < 0.01f, p.releasesAtKeyUp);
    // Edges are counted from here on, which leaves out the attack of the first gate. The next
    // 24000 samples span five periods, so asking for four rises leaves room at the ends.
    const std::size_t keyUpEnd = v.adsr.size();
    v.run(24000, false);
    const auto e = edgesOf(std::vector<float>(v.adsr.begin() + static_cast<long>(keyUpEnd), v.adsr.end()));
    EXPECT_EQ(e.on.size() >= 4, p.repeatsAfterKeyUp);
}

// Auto-repeat alone holds the sustain after key-up, and LFO repeat alone stops with the key. Only
// the two together keep retriggering.
INSTANTIATE_TEST_SUITE_P(Table, AdsrTriggers,
                         ::testing::Values(TriggerCase{false, false, true, false},
                                           TriggerCase{false, true, false, false},
                                           TriggerCase{true, false, true, false},
                                           TriggerCase{true, true, false, true}));

// Unlike the ADSR in the table above, the AR needs no auto-repeat to go on after key-up. The level
// is read at sample 2200, still inside the first half period of 2400.
TEST(ControlStage, ArOnLfoRepeatKeepsRepeatingAfterKeyUp)
{
    ControlVoice v;
    v.stage.setRate(10.0f);
    v.stage.setArLfoTrigger(true);
    v.stage.requestGateOn();
    v.run(2000, true);
    v.stage.requestGateOff();
    v.run(200, false);
    EXPECT_GT(v.ar.back(), 0.99f);
    const std::size_t from = v.ar.size();
    v.run(24000, false);
    EXPECT_GE(edgesOf(std::vector<float>(v.ar.begin() + static_cast<long>(from), v.ar.end())).on.size(), 4u);
}

// No gate request accompanies the change of setting, so the stage has to notice by itself that
// nothing holds the gate open any more. In the AR part the gate-on restarts the LFO and the last
// sample comes 1700 samples later, before the half period at 2400, so the fall to 0 is not the
// LFO's doing.
TEST(ControlStage, TriggerChangeWithoutAKeyReleasesAtTheNextStep)
{
    ControlVoice v;
    v.stage.setRate(10.0f);
    v.stage.setAutoRepeat(true);
    v.stage.requestGateOn();
    v.run(1000, true);
    v.stage.requestGateOff();
    v.run(1000, false);
    ASSERT_GT(v.adsr.back(), 0.99f); // auto-repeat holds the sustain
    v.stage.setAutoRepeat(false);
    v.run(500, false);
    EXPECT_EQ(v.adsr.back(), 0.0f);

    v.stage.setArLfoTrigger(true);
    v.stage.requestGateOn();
    v.run(1000, true);
    v.stage.requestGateOff();
    v.run(200, false);
    ASSERT_GT(v.ar.back(), 0.99f);
    v.stage.setArLfoTrigger(false);
    v.run(500, false);
    EXPECT_EQ(v.ar.back(), 0.0f);
}

// The 1 ms release lasts about 48 samples, fewer than the 64 rendered. The flag must stay set for
// that sub-block because its first samples still carry signal, and drop only with the next one.
TEST(ControlStage, ActiveFlagsCoverTheSubBlockInWhichAnEnvelopeEnds)
{
    ControlVoice v;
    v.stage.requestGateOn();
    v.run(500, true);
    v.stage.requestGateOff();
    v.stage.controlClockSubBlockLength(false);
    v.stage.renderEnvelopes(64); // the 1 ms release ends inside this sub-block
    EXPECT_TRUE(v.stage.isAdsrActive());
    v.stage.controlClockSubBlockLength(false);
    v.stage.renderEnvelopes(64);
    EXPECT_FALSE(v.stage.isAdsrActive());
    EXPECT_FALSE(v.stage.isArActive());
}

// After 7000 of 48000 samples a free-running LFO would stand at 52.5 degrees with a cosine near
// 0.61, so reading 1 shows that the request reset the phase.
TEST(ControlStage, CosineStartsAtOneAfterARetrigger)
{
    ControlVoice v;
    v.stage.setRate(1.0f);
    v.run(7000, false);
    v.stage.requestGateOn();
    v.stage.controlClockSubBlockLength(true);
    EXPECT_FLOAT_EQ(v.stage.getCosOut(), 1.0f);
    EXPECT_EQ(v.stage.getSquareOut(), 1.0f);
    v.stage.renderEnvelopes(24000); // half a period
    v.stage.controlClockSubBlockLength(true);
    EXPECT_NEAR(v.stage.getCosOut(), -1.0f, 1e-4f);
}

TEST(ControlStage, ClearSilencesBothEnvelopeBuses)
{
    ControlVoice v;
    v.stage.requestGateOn();
    v.run(1000, true);
    v.stage.clear();
    for (int bus : {voicebus::adsr, voicebus::ar})
    {
        const float* b = voicebus::bus(v.block.data(), bus);
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ(b[i], 0.0f);
    }
    // A held key is not enough to restart a cleared envelope. Without a new gate-on request the
    // output stays at exactly 0.
    v.run(256, true);
    EXPECT_EQ(v.adsr.back(), 0.0f);
}

// The expected values fit amount * 0.2 * 100^pressure. Half pressure gives 0.2 * 10 = 2, where a
// straight line from 0.2 to 20 would give 10.1. An amount of 0 gives exactly 0 at the pressure
// tested.
TEST(ControlStage, PressureAddsFromAFifthOfTheAmountToTwentyTimesIt)
{
    EXPECT_FLOAT_EQ(ControlStage::lfoPressureOffset(0.0f, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ(ControlStage::lfoPressureOffset(1.0f, 1.0f), 20.0f);
    EXPECT_FLOAT_EQ(ControlStage::lfoPressureOffset(1.0f, 0.5f), 10.0f);
    EXPECT_FLOAT_EQ(ControlStage::lfoPressureOffset(0.5f, 1.0f), 2.0f);
    EXPECT_EQ(ControlStage::lfoPressureOffset(0.7f, 0.0f), 0.0f);
}

namespace
{
struct PhaseLeapCase
{
    float rateHz;
    double seconds;
    int step;
};

class ControlStagePhaseLeap : public ::testing::TestWithParam<PhaseLeapCase>
{
};

// Distance the short way round the circle, for phases within [0, 2 pi). For 0.1 and 6.2 the plain
// difference is 6.1, but the result is about 0.183, so two phases on either side of the wrap count
// as close.
double phaseLeapCircularDistance(double a, double b)
{
    constexpr double twoPi = 6.283185307179586;
    const double d = std::fabs(a - b);
    return std::min(d, twoPi - d);
}
} // namespace

// The phase a sleeping voice takes in one go agrees with the one its steps would leave, after a long sleep
// at slow and fast rates, with short and long steps.
TEST_P(ControlStagePhaseLeap, OneLeapLandsWhereTheStepsLand)
{
    const auto c = GetParam();
    ControlVoice stepped, leaping;
    for (auto* v : {&stepped, &leaping})
    {
        v->stage.setRate(c.rateHz);
        v->stage.controlClockSubBlockLength(false); // takes the rate
    }

    // An hour is 172800000 samples. Steps of 29 do not divide that evenly, so the min shortens the
    // last one to 20 and both stages cover the same total.
    const auto total = static_cast<std::uint64_t>(c.seconds * 48000.0);
    for (std::uint64_t done = 0; done < total; done += static_cast<std::uint64_t>(c.step))
        stepped.stage.advanceDormant(
            static_cast<int>(std::min(static_cast<std::uint64_t>(c.step), total - done)));
    leaping.stage.advancePhaseBy(total);

    EXPECT_LT(phaseLeapCircularDistance(stepped.stage.getPhase(), leaping.stage.getPhase()), 1.0e-9);
    EXPECT_GE(leaping.stage.getPhase(), 0.0);
    EXPECT_LT(leaping.stage.getPhase(), 6.283185307179586);
}

// The rows run from 180 cycles to 766800 cycles in an hour. The last one moves by only 0.033 of a
// cycle, in single-sample steps.
INSTANTIATE_TEST_SUITE_P(ControlStage, ControlStagePhaseLeap,
                         ::testing::Values(PhaseLeapCase{0.05f, 3600.0, 64}, PhaseLeapCase{1.0f, 3600.0, 64},
                                           PhaseLeapCase{37.0f, 3600.0, 29},
                                           PhaseLeapCase{213.0f, 3600.0, 64}, PhaseLeapCase{3.3f, 0.01, 1}));

// A stopped LFO does not move, and a leap of nothing leaves the phase to the bit.
TEST(ControlStage, PhaseLeapOfNothingOrAtRestLeavesThePhase)
{
    ControlVoice v;
    v.stage.setRate(5.0f);
    v.stage.controlClockSubBlockLength(false);
    // Moves the phase off its starting value, so that a leap which wrongly reset it would be
    // noticed.
    v.stage.advanceDormant(1234);
    const double before = v.stage.getPhase();
    v.stage.advancePhaseBy(0);
    EXPECT_EQ(v.stage.getPhase(), before);

    v.stage.setRate(0.0f);
    // The new rate is taken up by this clock call. Without it the leap of 2^40 samples would still
    // run at 5 Hz.
    v.stage.controlClockSubBlockLength(false);
    v.stage.advancePhaseBy(std::uint64_t{1} << 40);
    EXPECT_EQ(v.stage.getPhase(), before);
}
