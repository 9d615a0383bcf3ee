#include "parameters/StateTransactions.h"

#include <gtest/gtest.h>

namespace
{
// Another thread that notes a change in every block (an audio thread sending a program change in each) has
// one waiting whenever a change is made: it is collected once per change made, and applied once, not one
// nested in another for as long as the other thread keeps noting them.
TEST(StateTransactions, WhatAnotherThreadNotesWithoutPauseIsCollectedOncePerChangeMade)
{
    StateTransactions transactions;
    int collected = 0, applied = 0;
    transactions.setPendingChangeCollector(
        [&]
        {
            ++collected;
            StateTransactions::Change noted;
            noted.messageThreadPart = [&applied](bool) { ++applied; };
            transactions.make(std::move(noted));
        });

    for (int k = 0; k < 3; ++k)
    {
        StateTransactions::Change change;
        change.messageThreadPart = [](bool) {};
        EXPECT_TRUE(transactions.make(std::move(change)));
    }
    EXPECT_EQ(collected, 3);
    EXPECT_EQ(applied, 3);
}
} // namespace
