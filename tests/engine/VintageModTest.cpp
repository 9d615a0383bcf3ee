/*
 * Checks a voice's pivot notes against a table, then how the amount changes its scales and
 * offsets, and last the order in which a TK_Value reports a change. The notification test logs
 * every call into one shared vector, so a single comparison covers both who was called and in what
 * order.
 */
#include "engine/VintageMod.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(VintageMod, PivotKeysSitAtTheirFrequencies)
{
    struct Case
    {
        int voice;
        float pivot1;
        float pivot2;
    };
    // Voices 0 and 8 share both pivots, as do 7 and 15, but 6 and 14 share only the first.
    const Case cases[] = {{0, 57.492f, 3.487f},   {1, 37.175f, 55.554f}, {2, 26.649f, 45.375f},
                          {3, 64.131f, 55.436f},  {4, 31.35f, 56.387f},  {5, 48.801f, 43.35f},
                          {6, 44.682f, 10.506f},  {7, 57.924f, 62.376f}, {8, 57.492f, 3.487f},
                          {14, 44.682f, 15.487f}, {15, 57.924f, 62.376f}};
    for (const auto& c : cases)
    {
        VintageMod vintage(c.voice);
        EXPECT_NEAR(vintage.getPivotNote1(), c.pivot1, 0.0005) << c.voice;
        EXPECT_NEAR(vintage.getPivotNote2(), c.pivot2, 0.0005) << c.voice;

        // A higher reference moves the pivot keys down, so that they keep their frequencies.
        vintage.setA4(442);
        // The shift is 12 * log2(442 / 440) = 0.0785 semitones, which holds only if the reference
        // starts at 440.
        EXPECT_NEAR(vintage.getPivotNote1(), c.pivot1 - 0.0785f, 0.0006) << c.voice;
        EXPECT_NEAR(vintage.getPivotNote2(), c.pivot2 - 0.0785f, 0.0006) << c.voice;
    }
}

TEST(VintageMod, AmountScalesTheDeviations)
{
    VintageMod vintage(0);
    // At 0 only the small fixed offsets remain: 0.01 x the mirrored entries.
    EXPECT_EQ(vintage.getVco1Scale(), 0.0f);
    EXPECT_EQ(vintage.getVco2Scale(), 0.0f);
    EXPECT_NEAR(vintage.getVco1Offset(), 0.071149 * 0.01, 1e-9);
    EXPECT_NEAR(vintage.getVco2Offset(), -0.246167 * 0.01, 1e-9);

    vintage.amount.setValue(1.0f);
    EXPECT_NEAR(vintage.getVco1Scale(), 0.0018775, 1e-7);
    // The offset's factor grows from 0.01 to 0.06 with the amount: 0.071149 * 0.06 = 0.00426894.
    EXPECT_NEAR(vintage.getVco1Offset(), 0.00426894, 1e-8);
    EXPECT_NEAR(vintage.getVco2Scale(), -0.292302 * 0.008, 1e-8);
    EXPECT_NEAR(vintage.getVco2Offset(), -0.246167 * 0.06, 1e-8);
    EXPECT_FLOAT_EQ(vintage.getSubDetune(), -0.4453f);
}

// Keeps a reference to the log, so the vector must outlive the listener.
struct RecordingListener : TK_Value<float>::Listener
{
    RecordingListener(std::vector<int>& log, int id)
        : calls(log)
        , tag(id)
    {
    }
    void valueChanged(TK_Value<float>& v) override
    {
        calls.push_back(tag);
        seen = v.getValue();
    }
    std::vector<int>& calls;
    int tag;
    float seen = -1.0f;
};

TEST(TK_Value, ChangesRunTheOnChangeFunctionThenTheNewestListenerFirst)
{
    std::vector<int> calls;
    TK_Value<float> value("Vintage");
    value.onChange = [&](float) { calls.push_back(0); };
    RecordingListener first(calls, 1), second(calls, 2);
    value.addListener(&first);
    value.addListener(&second);
    // The expected 0, 2, 1 also shows that adding it again does not move it to the front.
    value.addListener(&first); // no duplicates

    value.setValue(0.5f);
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(first.seen, 0.5f);

    value.setValue(0.5f); // the same value: nobody is told
    EXPECT_EQ(calls.size(), 3u);

    value.removeListener(&second);
    value.setValue(0.25f);
    // The log is never cleared, so the second change appends 0, 1 to the first three entries.
    EXPECT_EQ(calls, (std::vector<int>{0, 2, 1, 0, 1}));
    EXPECT_EQ(value.getName(), "Vintage");
}
} // namespace
