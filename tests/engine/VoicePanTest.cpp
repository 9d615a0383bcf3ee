#include "engine/SignalAnalysis.h"
#include "engine/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Where the voices sit between the two sides: by key and "Pan Spread", or from each voice's own random
// sequence, and how the pan moves when a playing voice changes key.
namespace
{
using test::VoiceRig;

struct PanCase
{
    int key;
    float spread;
    double expectedPan; // -1 left .. 1 right
};

class VoicePanByKey : public ::testing::TestWithParam<PanCase>
{
};

// Centre pan gives both sides the mono signal; pan p scales left by 1 - p and right by 1 + p.
TEST_P(VoicePanByKey, SidesFollowKeyAndSpread)
{
    const auto c = GetParam();
    const auto render = [&c](float spread)
    {
        VoiceRig rig;
        rig.plainTone();
        rig.set(ParamIDs::PanSpread, spread);
        rig.noteOn(c.key);
        rig.render(9600);
        return rig.output();
    };
    const auto centre = render(0.0f);
    const auto panned = render(c.spread);

    const double mono = measure::rms(centre.left, 2400, 9600);
    ASSERT_GT(mono, 0.05);
    EXPECT_NEAR(measure::rms(centre.right, 2400, 9600) / mono, 1.0, 1e-6);
    EXPECT_NEAR(measure::rms(panned.left, 2400, 9600) / mono, 1.0 - c.expectedPan, 1e-4);
    EXPECT_NEAR(measure::rms(panned.right, 2400, 9600) / mono, 1.0 + c.expectedPan, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Voice, VoicePanByKey,
                         ::testing::Values(PanCase{72, 0.5f, 0.5}, PanCase{48, 0.5f, -0.5},
                                           PanCase{60, 1.0f, 0.0}, PanCase{66, 1.0f, 0.5},
                                           PanCase{84, 1.0f, 1.0}, PanCase{30, 0.7f, -1.0},
                                           PanCase{72, 0.0f, 0.0}));

// "Pan Mode" random: every voice draws its positions from its own sequence, the same for all voices, and
// positions beyond a side are held at that side.
TEST(VoicePanRandom, EveryVoiceDrawsTheSameSequence)
{
    VoiceRig rig;
    rig.set(ParamIDs::KeyboardMode, 3.0f);
    rig.set(ParamIDs::PanMode, 1.0f);
    rig.set(ParamIDs::PanSpread, 1.0f);
    rig.plainTone();
    rig.render(64);

    // Two voices, each on its first and then its second note: the two keys' tones on each side.
    const auto sides = [&rig](std::size_t from, std::size_t to, int key)
    {
        return std::pair<double, double>{
            measure::toneAmplitude(rig.left, from, to, test::keyHz(key), 48000.0),
            measure::toneAmplitude(rig.right, from, to, test::keyHz(key), 48000.0)};
    };

    std::vector<std::pair<double, double>> first, second;
    for (auto* notes : {&first, &second})
    {
        const std::size_t from = rig.length() + 2400;
        rig.noteOn(57);
        rig.noteOn(64);
        rig.render(12000);
        const std::size_t to = rig.length();
        EXPECT_EQ(rig.activeVoices(), 2);
        notes->push_back(sides(from, to, 57));
        notes->push_back(sides(from, to, 64));
        rig.noteOff(57);
        rig.noteOff(64);
        rig.renderSeconds(0.1);
    }

    // Each voice's first position: the same pan for both keys, a little right of centre.
    const double firstRatio = first[0].first / first[0].second;
    EXPECT_NEAR(first[1].first / first[1].second, firstRatio, 1e-3);
    EXPECT_LT(firstRatio, 1.0);
    EXPECT_GT(firstRatio, 0.8);
    // Each voice's second position lies beyond the left side: right silent, left at twice the level.
    for (const auto& [left, right] : second)
    {
        EXPECT_LT(right, 1e-4 * left);
        EXPECT_NEAR(left / (first[0].first + first[0].second), 1.0, 0.02);
    }
}

// A voice that changes key without starting afresh slides its pan across in 10 ms per half range.
TEST(VoicePanGlide, LegatoKeyChangeSlidesThePan)
{
    VoiceRig rig;
    rig.set(ParamIDs::KeyboardMode, 1.0f);
    rig.set(ParamIDs::PanSpread, 1.0f);
    rig.plainTone();
    rig.render(64);
    rig.noteOn(60);
    rig.render(4800);
    const std::size_t change = rig.length();
    rig.noteOn(72); // centre to hard right
    rig.render(4800);

    const auto ms = [change](double t) { return change + static_cast<std::size_t>(t * 48.0); };
    const double before = measure::rms(rig.left, change - 960, change);
    ASSERT_GT(before, 0.05);
    // Half way the pan stands at about 0.5: left at a third of right. From 10 ms on (and the sub-block that
    // takes the change) the left side is silent.
    EXPECT_NEAR(measure::rms(rig.left, ms(4.0), ms(6.0)) / measure::rms(rig.right, ms(4.0), ms(6.0)),
                1.0 / 3.0, 0.05);
    EXPECT_LT(measure::rms(rig.left, ms(12.0), ms(30.0)), 1e-6 * before);
    EXPECT_GT(measure::rms(rig.right, ms(12.0), ms(30.0)), before);
}
} // namespace
