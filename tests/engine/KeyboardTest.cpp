/*
 * Drives a keyboard through key presses, releases and resets, and checks which keys it reports,
 * whether a call reports a change and with which flag. The table runs each case on a new keyboard,
 * where a step builds on the keys left held by the steps before it. The other tests cover a change
 * of priority and the parts underneath: a stack that keeps presses in order up to a fixed
 * capacity, and a core that knows which keys are held.
 */
#include "engine/Keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One press or release and what the keyboard reports afterwards.
struct Step
{
    char action; // 'd' key down, 'u' key up, 'r' reset
    int key;
    // The call's return value. False goes with flag 0 in these cases, but true can too:
    // DuoReleases lets go of 60 and reports a new pair.
    bool reports;
    // 1 when a key starts to sound, including an older one that returns, 2 when the last held key
    // goes or a reset finds keys held, 0 otherwise.
    int changeFlag;
    // With last-note priority, lowest and highest both name the newest key. With no key held they
    // keep their last values, at first 57.
    int lowest;
    int highest;
    int held;
};

struct Case
{
    // Becomes part of the test's name, so it must be unique and free of spaces.
    const char* name;
    bool lastNotePriority;
    std::vector<Step> steps;
};

const Case cases[] = {
    {"DuoReleases",
     false,
     {{'d', 60, true, 1, 60, 60, 1},
      {'d', 64, true, 1, 60, 64, 2},
      // The pair changes without a new-key flag; the last key leaving closes the gate.
      {'u', 60, true, 0, 64, 64, 1},
      {'u', 64, true, 2, 64, 64, 0}}},
    {"LastNotePriority",
     true,
     {{'d', 60, true, 1, 60, 60, 1},
      {'d', 64, true, 1, 64, 64, 2},
      {'d', 67, true, 1, 67, 67, 3},
      {'u', 67, true, 1, 64, 64, 2},
      // Releasing an older key leaves the sounding one alone.
      {'u', 60, false, 0, 64, 64, 1},
      {'u', 64, true, 2, 64, 64, 0}}},
    {"KeyThatIsNotHeld",
     true,
     {{'u', 70, false, 0, 57, 57, 0},
      {'d', 70, true, 1, 70, 70, 1},
      {'d', 70, false, 0, 70, 70, 1},
      {'u', 71, false, 0, 70, 70, 1}}},
    {"NineKeysWithLastNotePriority",
     true,
     {{'d', 60, true, 1, 60, 60, 1},
      {'d', 61, true, 1, 61, 61, 2},
      {'d', 62, true, 1, 62, 62, 3},
      {'d', 63, true, 1, 63, 63, 4},
      {'d', 64, true, 1, 64, 64, 5},
      {'d', 65, true, 1, 65, 65, 6},
      {'d', 66, true, 1, 66, 66, 7},
      {'d', 67, true, 1, 67, 67, 8},
      {'d', 68, true, 1, 68, 68, 9},
      {'u', 68, true, 1, 67, 67, 8},
      {'u', 67, true, 1, 66, 66, 7},
      {'u', 66, true, 1, 65, 65, 6},
      {'u', 65, true, 1, 64, 64, 5},
      {'u', 64, true, 1, 63, 63, 4},
      {'u', 63, true, 1, 62, 62, 3},
      {'u', 62, true, 1, 61, 61, 2},
      // The stack is empty now, but 60 is still held: it becomes the last key.
      {'u', 61, true, 1, 60, 60, 1},
      {'u', 60, true, 2, 60, 60, 0}}},
    {"ResetKeepsTheReportedKeys",
     false,
     {{'d', 48, true, 1, 48, 48, 1},
      {'d', 72, true, 1, 48, 72, 2},
      {'r', 0, true, 2, 48, 72, 0},
      {'r', 0, false, 0, 48, 72, 0}}},
};

class KeyboardTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(KeyboardTable, ReportsKeysAndChanges)
{
    const auto& c = GetParam();
    Keyboard keyboard;
    EXPECT_EQ(keyboard.getLowest(), Keyboard::initialKey);
    keyboard.setLastNotePriority(c.lastNotePriority);

    int index = 0;
    for (const auto& step : c.steps)
    {
        bool reported = false;
        if (step.action == 'd')
            reported = keyboard.keyDown(step.key);
        else if (step.action == 'u')
            reported = keyboard.keyUp(step.key);
        else
            reported = keyboard.reset();

        const auto where = ::testing::Message()
                           << c.name << " step " << index << " '" << step.action << "' " << step.key;
        EXPECT_EQ(reported, step.reports) << where;
        EXPECT_EQ(keyboard.getChangeFlag(), step.changeFlag) << where;
        EXPECT_EQ(keyboard.getLowest(), step.lowest) << where;
        EXPECT_EQ(keyboard.getHighest(), step.highest) << where;
        EXPECT_EQ(keyboard.getHeldCount(), step.held) << where;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(Keyboard, NinthKeyLeavesTheStackButStaysHeld)
{
    Keyboard keyboard;
    for (int key = 60; key <= 68; ++key)
        keyboard.keyDown(key);
    // Keys 60 to 68 are nine presses for eight places: the oldest falls out of the stack but not
    // out of the held keys, so it can still be found once the others are released.
    EXPECT_FALSE(keyboard.isKeyStacked(60));
    EXPECT_TRUE(keyboard.isKeyHeld(60));
    EXPECT_EQ(keyboard.getStack().size(), NoteStack::capacity);
    EXPECT_EQ(keyboard.getStack().getKey(0), 61);
    EXPECT_EQ(keyboard.getStack().getNewest(), 68);
}

TEST(Keyboard, SwitchingPriorityRescansTheReportedKeys)
{
    Keyboard keyboard;
    keyboard.keyDown(67);
    keyboard.keyDown(55);
    keyboard.keyDown(60);
    EXPECT_EQ(keyboard.getLowest(), 55);
    EXPECT_EQ(keyboard.getHighest(), 67);
    // No key moves here: the switch itself must work out both values again, from the newest key 60
    // or from the outer pair 55 and 67, and lose no held key on the way back.
    keyboard.setLastNotePriority(true);
    EXPECT_EQ(keyboard.getLowest(), 60);
    EXPECT_EQ(keyboard.getHighest(), 60);
    keyboard.setLastNotePriority(false);
    EXPECT_EQ(keyboard.getLowest(), 55);
    EXPECT_EQ(keyboard.getHighest(), 67);
}

TEST(NoteStack, KeepsPressOrderWithoutDuplicates)
{
    NoteStack stack;
    EXPECT_EQ(stack.getNewest(), -1);
    EXPECT_EQ(stack.remove(5), -1);
    for (int key : {1, 2, 3})
        stack.push(key);
    stack.push(1); // pressed again: moves to the top
    EXPECT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.getKey(0), 2);
    EXPECT_EQ(stack.getNewest(), 1);
    // The order is now 2, 3, 1; taking 3 from the middle must close the gap without swapping the
    // others.
    EXPECT_EQ(stack.remove(3), 1);
    EXPECT_EQ(stack.getKey(0), 2);
    EXPECT_EQ(stack.getKey(1), 1);
}

TEST(KeyboardCore, FindsLowestAndHighestAcrossTheWholeRange)
{
    qelt::KeyboardCore core;
    EXPECT_EQ(core.getLowestKey(), -1);
    EXPECT_EQ(core.getHighestKey(), -1);
    for (int key : {0, 7, 8, 127})
        core.setKey(key, true);
    core.setKey(128, true); // outside the keyboard: ignored
    EXPECT_EQ(core.getLowestKey(), 0);
    EXPECT_EQ(core.getHighestKey(), 127);
    core.setKey(0, false);
    core.setKey(127, false);
    // With both ends released, the search has to pass over the empty stretches below 7 and above
    // 8.
    EXPECT_EQ(core.getLowestKey(), 7);
    EXPECT_EQ(core.getHighestKey(), 8);
    core.clear();
    EXPECT_FALSE(core.isAnyKeyHeld());
}
} // namespace
