/*
 * Checks the timing and shape of an envelope by rendering it sample by sample and searching the
 * output for the index where a level is crossed. Each test configures an envelope, opens or closes
 * its gate, renders, and compares that index with the length worked out from the time and sample
 * rate. State carries over between renders, so the order of gate calls, setter calls and renders
 * is part of what is tested.
 */
#include "engine/ControlEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

/** Renders n samples in sub-blocks of 32, as a voice does. */
std::vector<float> render(ControlEnvelope& env, int n)
{
    std::vector<float> out(static_cast<std::size_t>(n));
    // The last block is shorter when n is no multiple of 32: 1200 samples make 37 full blocks and
    // one of 16.
    for (int pos = 0; pos < n; pos += 32)
        env.render(out.data() + pos, std::min(32, n - pos));
    return out;
}

// Attack, decay and release are in seconds, sustain is a level. All are plain floats, so a swapped
// pair still compiles.
void configure(ControlEnvelope& env, float fs, float attack, float decay, float sustain, float release)
{
    env.setSampleRate(fs);
    env.setAttack(attack);
    env.setDecay(decay);
    env.setSustainLevel(sustain);
    env.setRelease(release);
}

// Gives -1 when the level is never reached, which the comparisons with an expected index then
// report as a failure.
int firstIndexAtOrAbove(const std::vector<float>& x, float level)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] >= level)
            return static_cast<int>(i);
    return -1;
}

// The search starts at from, so a rise before the fall can be skipped. A from of -1, left by a
// search that found nothing, turns into a huge index and gives -1 again.
int firstIndexAtOrBelow(const std::vector<float>& x, float level, int from = 0)
{
    for (auto i = static_cast<std::size_t>(from); i < x.size(); ++i)
        if (x[i] <= level)
            return static_cast<int>(i);
    return -1;
}

struct AttackCase
{
    float rate;
    float seconds;
};

class EnvelopeAttack : public ::testing::TestWithParam<AttackCase>
{
};

} // namespace

// The top comes one sample past 0.1 * 48000 = 4800. The exact index is pinned here; the table of
// rates below allows a tolerance.
TEST(ControlEnvelope, AttackOfATenthOfASecondAt48kLasts4801Samples)
{
    ControlEnvelope env;
    configure(env, 48000.0f, 0.1f, 0.05f, 1.0f, 0.1f);
    env.gateOn();
    const auto out = render(env, 9600);
    EXPECT_EQ(firstIndexAtOrAbove(out, 1.0f), 4801);
    EXPECT_EQ(out[0], 0.0f);
    // With the sustain at 1 the decay ends at once and the level holds.
    for (std::size_t i = 4801; i < out.size(); ++i)
        ASSERT_EQ(out[i], out[4801]) << i;
    EXPECT_LT(out[4801], 1.001f);
    EXPECT_EQ(env.getSegment(), ControlEnvelope::sustain);
}

TEST_P(EnvelopeAttack, LastsItsTimeAtEveryRate)
{
    const auto& p = GetParam();
    ControlEnvelope env;
    configure(env, p.rate, p.seconds, 0.05f, 1.0f, 0.1f);
    env.gateOn();
    // The extra 1000 samples leave room for an attack that ends late, so that it shows as a wrong
    // index and not as -1.
    const auto out = render(env, static_cast<int>(p.seconds * p.rate) + 1000);
    // Within a sample, give or take the single-precision rounding of the per-sample
    // coefficient, which matters only for long attacks.
    EXPECT_NEAR(firstIndexAtOrAbove(out, 1.0f), p.seconds * p.rate, 1.0 + 0.002 * p.seconds * p.rate);
}

// The tolerance grows with the length: 0.005 s at 44100 is 220.5 samples, give or take 1.44, while
// 2.5 s is 110250, give or take 221.5.
INSTANTIATE_TEST_SUITE_P(Table, EnvelopeAttack,
                         ::testing::Values(AttackCase{44100.0f, 0.005f}, AttackCase{48000.0f, 0.02f},
                                           AttackCase{96000.0f, 1.0f}, AttackCase{44100.0f, 2.5f}));

TEST(ControlEnvelope, DecayEndsOnTheSustainLevelAndHolds)
{
    const float fs = 48000.0f, decay = 0.1f, sustain = 0.5f;
    ControlEnvelope env;
    configure(env, fs, 0.001f, decay, sustain, 0.1f);
    env.gateOn();
    const auto out = render(env, 24000);
    const int top = firstIndexAtOrAbove(out, 1.0f);
    // Searching from the top matters: the attack starts at 0, so a search from the beginning would
    // stop at index 0, already below the sustain.
    const int reached = firstIndexAtOrBelow(out, sustain, top);
    // The decay aims 0.01 below the sustain: from 1 it crosses after ln(0.01 / 0.51) / ln(0.01)
    // of its time.
    const double expected = decay * fs * std::log(0.01 / 0.51) / std::log(0.01);
    // Here that is about 0.854 * 4800 = 4098 samples, less than the full decay time.
    EXPECT_NEAR(reached - top, expected, 2.0);
    for (std::size_t i = static_cast<std::size_t>(reached) + 1; i < out.size(); ++i)
        ASSERT_EQ(out[i], out.back()) << i;
    EXPECT_NEAR(out.back(), sustain, 0.001);
}

TEST(ControlEnvelope, ReleaseFallsToZeroInItsTimeThenIdles)
{
    const float fs = 48000.0f, release = 0.2f;
    ControlEnvelope env;
    configure(env, fs, 0.001f, 0.01f, 1.0f, release);
    env.gateOn();
    render(env, 480);
    const float from = env.getLevel();
    env.gateOff();
    const auto out = render(env, 19200);
    const int zero = firstIndexAtOrBelow(out, 0.0f);
    // The fall aims 0.01 below zero, so it crosses zero in finite time. From a level of 1 that
    // takes about 1.002 * 9600 = 9621 samples, well within the 19200 rendered.
    const double expected = release * fs * std::log(0.01 / (from + 0.01)) / std::log(0.01);
    EXPECT_NEAR(zero, expected, 2.0);
    for (std::size_t i = static_cast<std::size_t>(zero); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_TRUE(env.isIdle());
    EXPECT_EQ(env.getLevel(), 0.0f);
}

TEST(ControlEnvelope, RetriggerRisesFromThePresentLevel)
{
    ControlEnvelope env;
    configure(env, 48000.0f, 0.05f, 0.05f, 0.8f, 0.5f);
    env.gateOn();
    render(env, 9600);
    env.gateOff();
    const auto released = render(env, 4800);
    env.gateOn();
    const auto again = render(env, 64);
    // The release must still be well above zero here, or a retrigger that restarted from zero
    // would pass the next check too.
    EXPECT_GT(released.back(), 0.1f);
    EXPECT_GE(again[0], released.back() - 0.01f);
    EXPECT_GT(again[63], again[0]);
}

TEST(ControlEnvelope, GateOnNearTheTopSkipsTheAttack)
{
    ControlEnvelope env;
    configure(env, 48000.0f, 0.05f, 0.2f, 0.3f, 0.5f);
    env.setSustainLevel(1.0f);
    env.gateOn();
    render(env, 4800); // at 1.0, holding
    env.setSustainLevel(0.3f);
    render(env, 48000); // down to 0.3
    // Nothing is rendered between here and gateOn, so the level stays near 0.3 while the sustain
    // and the gate change.
    env.setSustainLevel(1.0f);
    env.gateOff();
    env.gateOn(); // from 0.3: a full attack
    EXPECT_EQ(env.getSegment(), ControlEnvelope::attack);

    ControlEnvelope high;
    configure(high, 48000.0f, 0.05f, 0.2f, 0.5f, 0.5f);
    high.gateOn();
    // 2400 samples are the whole 0.05 s attack, so the last one lies just short of the top.
    const auto rise = render(high, 2400);
    ASSERT_GE(rise.back(), 0.96f);
    high.gateOn(); // within 0.05 of 1: straight into the decay
    EXPECT_EQ(high.getSegment(), ControlEnvelope::decay);
    const auto fall = render(high, 64);
    EXPECT_LT(fall[63], fall[0]);
}

// A changed sustain takes the whole decay time, 0.05 * 48000 = 2400 samples, however far the new
// level is, unlike the first decay from the top, which ends sooner.
TEST(ControlEnvelope, NewSustainLevelIsReachedAlongTheDecayInTheDecayTime)
{
    const float fs = 48000.0f, decay = 0.05f;
    ControlEnvelope env;
    configure(env, fs, 0.001f, decay, 0.8f, 0.1f);
    env.gateOn();
    render(env, 9600);
    ASSERT_EQ(env.getSegment(), ControlEnvelope::sustain);
    env.setSustainLevel(0.2f);
    const auto out = render(env, 9600);
    // Ends one past the last sample that differs from the one before it, so it counts the samples
    // until the level stands still.
    int settled = 0;
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
            settled = static_cast<int>(i) + 1;
    EXPECT_NEAR(settled, std::floor(decay * fs + 0.5), 2.0);
    EXPECT_NEAR(out.back(), 0.2f, 0.01f);
    // The last change, at settled - 1, is left out: only the samples before it must fall strictly.
    for (std::size_t i = 1; i < static_cast<std::size_t>(settled) - 1; ++i)
        ASSERT_LT(out[i], out[i - 1]) << i;
}

TEST(ControlEnvelope, ReleaseChangedMidwayContinuesFromWhereItIsAtTheNewSpeed)
{
    const float fs = 48000.0f;
    ControlEnvelope env;
    configure(env, fs, 0.001f, 0.01f, 1.0f, 1.0f);
    env.gateOn();
    render(env, 480);
    env.gateOff();
    const auto slow = render(env, 4800);
    const float level = env.getLevel();
    env.setRelease(0.1f);
    const auto fast = render(env, 9600);
    // No jump at the change...
    EXPECT_NEAR(fast[0], level, 0.001f);
    EXPECT_LT(fast[0], slow.back());
    // ...and the rest takes what the new time gives from that level.
    const double expected = 0.1 * fs * std::log(0.01 / (level + 0.01)) / std::log(0.01);
    // A tenth of the 1 s release leaves about 0.63, so the rest takes about 0.902 * 4800 = 4330
    // samples.
    EXPECT_NEAR(firstIndexAtOrBelow(fast, 0.0f), expected, 2.0);
}

TEST(ControlEnvelope, GateOffDuringTheAttackReleasesFromThere)
{
    ControlEnvelope env;
    configure(env, 48000.0f, 0.1f, 0.1f, 0.5f, 0.05f);
    env.gateOn();
    // A quarter of the 4800-sample attack. A straight line would be at 0.25 here, so the check for
    // more than 0.3 also expects a rise that is steeper at the start.
    const auto rise = render(env, 1200);
    env.gateOff();
    // Twice the 2400 samples of the release, enough to end idle.
    const auto fall = render(env, 4800);
    EXPECT_GT(rise.back(), 0.3f);
    EXPECT_NEAR(fall[0], rise.back(), 0.01f);
    EXPECT_LT(fall[1], fall[0]);
    EXPECT_TRUE(env.isIdle());
}

TEST(ControlEnvelope, IdleAndClearedEnvelopesWriteZeros)
{
    ControlEnvelope env;
    configure(env, 48000.0f, 0.01f, 0.1f, 0.7f, 1.0f);
    auto out = render(env, 256);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    env.gateOn();
    render(env, 4800);
    // With a release of 1 s, zeros straight after this call show that clear drops the level at
    // once and does not run the release.
    env.clear();
    EXPECT_TRUE(env.isIdle());
    out = render(env, 256);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}
