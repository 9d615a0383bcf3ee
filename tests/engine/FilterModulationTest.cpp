/*
 * Checks how FilterModulation turns its sources into a cutoff offset in octaves, and when it
 * passes that offset on to a Filter. Each test sets depths and switches, calls applyIfDue with a
 * Sources snapshot and reads the result back from the filter. The first test follows the update
 * counter through a change and back, and the table then takes one route at a time with every
 * source non-zero.
 */
#include "engine/Filter.h"
#include "engine/FilterModulation.h"

#include <gtest/gtest.h>

namespace
{
// Full LFO depth in octaves, 19 / 12 or about 1.583.
constexpr float semitones19 = 19.0f / 12.0f;
}

// The counter reads 1 when a single update is still owed, 0 when there is nothing to do and -1
// while an active depth keeps updates coming.
TEST(FilterModulation, WithNothingActiveTheFilterHearsOnceAfterAChange)
{
    Filter filter;
    FilterModulation modulation;
    FilterModulation::Sources sources;
    sources.lfoCosine = 1.0f;
    EXPECT_EQ(modulation.getUpdateCount(), 1);
    modulation.applyIfDue(filter, sources, 32);
    EXPECT_EQ(modulation.getUpdateCount(), 0);
    EXPECT_EQ(filter.getModulationOffset(), 0.0f);

    modulation.setLfoDepth(0.5f);
    EXPECT_EQ(modulation.getUpdateCount(), -1);
    // Repeated calls must not use up the -1, because the LFO keeps moving and the filter has to
    // follow it.
    for (int i = 0; i < 3; ++i)
        modulation.applyIfDue(filter, sources, 32);
    EXPECT_EQ(modulation.getUpdateCount(), -1);
    EXPECT_FLOAT_EQ(filter.getModulationOffset(), 0.5f * semitones19);

    // Going back to zero depth owes the filter one last update. Without it the filter would keep
    // the old offset of about 0.79 octaves.
    modulation.setLfoDepth(0.0f);
    EXPECT_EQ(modulation.getUpdateCount(), 1);
    modulation.applyIfDue(filter, sources, 32);
    EXPECT_EQ(filter.getModulationOffset(), 0.0f);
}

struct ModulationCase
{
    const char* what;
    std::function<void(FilterModulation&)> setup;
    FilterModulation::Sources sources;
    // Expected offset for the whole block. perSampleDepth is the share the filter applies itself
    // for each sample, and 0 there means per-sample modulation is off.
    float octaves;
    float perSampleDepth;
};

class FilterModulationSources : public ::testing::TestWithParam<ModulationCase>
{
};

TEST_P(FilterModulationSources, CombineIntoOctavesOfCutoff)
{
    const auto& p = GetParam();
    Filter filter;
    FilterModulation modulation;
    // Set before the case's own setup, so that a case can still override it.
    modulation.setKeyTrackSwitch(1.0f); // keyboard unless the case says otherwise
    p.setup(modulation);
    modulation.applyIfDue(filter, p.sources, 32);
    EXPECT_NEAR(filter.getModulationOffset(), p.octaves, 1e-5f) << p.what;
    EXPECT_FLOAT_EQ(filter.getModulationDepth(), p.perSampleDepth) << p.what;
    EXPECT_EQ(filter.isPerSampleModulation(), p.perSampleDepth != 0.0f) << p.what;
}

// Gives every source a distinct contribution, so a route that reads the wrong one misses its
// expected value. An octave is 65536 units of the pitch word, so withKey(12.0f) lies 65536 above
// the centre and withKey(0.0f) adds no key tracking.
FilterModulation::Sources withKey(float semitonesAbove59)
{
    FilterModulation::Sources s;
    s.vco1PitchWord = FilterModulation::keyTrackCentre + semitonesAbove59 * 65536.0f / 12.0f;
    s.lfoCosine = 0.5f;
    s.sampleHoldOutput = -0.5f;
    s.sampleHoldMixLast = 0.25f;
    s.adsrLast = 0.8f;
    s.arLast = 0.4f;
    s.pressure = 0.5f;
    return s;
}

// Expected values are written as source times depth times range. The AR case is 0.4 * 0.5 * 7.5 =
// 1.5 octaves, and the pressure case 0.2 * 7.5 * 0.5 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterModulationSources,
    ::testing::Values(ModulationCase{"full key tracking, an octave up",
                                     [](FilterModulation& m) { m.setKeyTrackAmount(1.0f); }, withKey(12.0f),
                                     1.0f, 0.0f},
                      ModulationCase{"half key tracking, two octaves down",
                                     [](FilterModulation& m) { m.setKeyTrackAmount(0.5f); }, withKey(-24.0f),
                                     -1.0f, 0.0f},
                      ModulationCase{"key tracking from the sample-and-hold mix, per sample",
                                     [](FilterModulation& m)
                                     {
                                         // With the switch at 0 the key no longer counts: the
                                         // octave above the centre adds nothing to the block
                                         // offset, and the amount appears as a per-sample depth of
                                         // about 0.79 instead.
                                         m.setKeyTrackSwitch(0.0f);
                                         m.setKeyTrackAmount(0.5f);
                                     },
                                     withKey(12.0f), 0.0f, 0.5f * semitones19},
                      ModulationCase{"LFO cosine", [](FilterModulation& m) { m.setLfoDepth(1.0f); },
                                     withKey(0.0f), 0.5f * semitones19, 0.0f},
                      ModulationCase{"sample-and-hold output as the LFO source",
                                     [](FilterModulation& m)
                                     {
                                         m.setLfoDepth(1.0f);
                                         // Source 1 replaces the cosine with the sample-and-hold
                                         // output and has a wider range of 4 octaves, so -0.5
                                         // gives -2. The cosine would have given about +0.79.
                                         m.setLfoSource(1.0f);
                                     },
                                     withKey(0.0f), -0.5f * 4.0f, 0.0f},
                      ModulationCase{"AR envelope", [](FilterModulation& m) { m.setEnvDepth(0.5f); },
                                     withKey(0.0f), 0.4f * 0.5f * 7.5f, 0.0f},
                      ModulationCase{"ADSR envelope with velocity",
                                     [](FilterModulation& m)
                                     {
                                         m.setEnvDepth(0.2f);
                                         // Source 1 selects the ADSR. Depth and velocity add up to
                                         // 0.2 + 0.4 * 2.5 = 1.2, and 0.8 * 1.2 * 7.5 gives 7.2
                                         // octaves; the AR level of 0.4 would give 3.6.
                                         m.setEnvSource(1.0f);
                                         m.setEnvVelocityAmount(0.4f);
                                         m.setEnvVelocity(2.0f);
                                         // As a voice that starts from rest takes it.
                                         m.settle();
                                     },
                                     withKey(0.0f), 0.8f * (0.2f + 1.0f * 0.4f * 2.5f) * 7.5f, 0.0f},
                      ModulationCase{"pressure", [](FilterModulation& m) { m.setCutoffPressureAmount(0.2f); },
                                     withKey(0.0f), 0.2f * 7.5f * 0.5f, 0.0f}));
