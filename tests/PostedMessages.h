#pragma once

#include "TestHelpers.h"

#include <atomic>
#include <memory>

namespace test
{
// Pumps the message loop until every message posted before the call has run (the queue runs in order, so a
// marker posted now runs after them), and what those posted in turn: for a check that what a thread or an
// async update handed over has landed, or that it changed nothing, without guessing how long that takes.
// Timers are not messages: a check that waits for a timer waits for its effect with pumpUntil.
inline bool pumpPostedMessages(int rounds = 2)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([ran] { ran->store(true); });
        if (!pumpUntil([&ran] { return ran->load(); }))
            return false;
    }
    return true;
}
} // namespace test
