/*
 * Applies the same seeded random edits to the copies under test and to a plain juce::Array, then
 * compares the two. Sizes are compared after each step and contents every 97 steps, when a
 * snapshot is also stored beside the list as it stood. The stored pairs are compared after the
 * walk, so a later edit that leaked into a snapshot shows up there.
 */
#include "patches/LibraryCacheCopies.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
juce::Array<juce::ValueTree> flat(const LibraryCacheCopies::Snapshot& snapshot)
{
    juce::Array<juce::ValueTree> all;
    for (const auto& run : snapshot)
        all.addArray(*run);
    return all;
}
} // namespace

// Rule: the copies hold what a plain list given the same changes holds, and a snapshot taken for a write
// keeps what it saw, whatever is changed after it. A seeded walk of adds, sets, inserts, removals and
// removals of marked places over a few runs' worth of copies.
TEST(LibraryCacheCopies, FollowAPlainListAndLeaveSnapshotsAsTaken)
{
    std::mt19937 random(105);
    juce::Array<juce::ValueTree> model;
    LibraryCacheCopies copies;
    int made = 0;
    // ValueTree equality means the same underlying node, so the comparisons fail if the copies
    // hold lookalikes instead of the trees they were given.
    const auto make = [&made] { return juce::ValueTree("Patch").setProperty("n", made++, nullptr); };
    std::vector<std::pair<LibraryCacheCopies::Snapshot, juce::Array<juce::ValueTree>>> snapshots;

    for (int step = 0; step < 3000; ++step)
    {
        const auto size = model.size();
        const auto at = size > 0 ? static_cast<int>(random() % static_cast<unsigned>(size)) : 0;
        switch (random() % 6)
        {
        case 0:
        case 1:
        {
            auto copy = make();
            copies.add(copy);
            model.add(copy);
            break;
        }
        case 2:
        {
            auto copy = make();
            copies.insert(at, copy);
            // With an empty list the index is -1, which juce::Array takes as an append; the copies
            // get 0 for the same case.
            model.insert(size > 0 ? at : -1, copy);
            break;
        }
        case 3:
            if (size > 0)
            {
                auto copy = make();
                copies.set(at, copy);
                model.set(at, copy);
            }
            break;
        case 4:
            if (size > 0)
            {
                copies.remove(at);
                model.remove(at);
            }
            break;
        default:
            // Reached in about one step of 120. Half the draws add an entry and a sixth remove
            // one, so this thinning by about a third keeps the list from growing steadily.
            if (random() % 20 == 0)
            {
                std::vector<bool> goes(static_cast<size_t>(size));
                juce::Array<juce::ValueTree> staying;
                for (int i = 0; i < size; ++i)
                {
                    goes[static_cast<size_t>(i)] = random() % 3 == 0;
                    if (!goes[static_cast<size_t>(i)])
                        staying.add(model[i]);
                }
                copies.removeMarked(goes);
                model = staying;
            }
            break;
        }
        ASSERT_EQ(copies.size(), model.size()) << step;
        if (step % 97 == 0)
        {
            ASSERT_EQ(copies.flattened(), model) << step;
            snapshots.emplace_back(copies.snapshot(), model);
        }
    }
    EXPECT_EQ(copies.flattened(), model);
    EXPECT_EQ(flat(copies.snapshot()), model);
    for (const auto& [snapshot, seen] : snapshots)
        EXPECT_EQ(flat(snapshot), seen);
}
