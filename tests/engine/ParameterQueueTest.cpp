#include "engine/ParameterQueue.h"
#include "processor/StaticParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
/** A few distinct handles to push; they are never bound. */
struct Handles
{
    std::array<StaticParameter, 16> items;
    Parameter* operator[](size_t i) { return &items[i % items.size()]; }
};

std::vector<Parameter*> drain(ParameterQueue& queue)
{
    std::vector<Parameter*> out(ParameterQueue::bufferSize, nullptr);
    out.resize(static_cast<size_t>(queue.popAll(out.data())));
    return out;
}

TEST(ParameterQueue, HoldsOneEntryLessThanItsSizeAndDropsTheRest)
{
    auto queue = std::make_unique<ParameterQueue>();
    Handles handles;
    for (int i = 0; i < ParameterQueue::bufferSize - 1; ++i)
        ASSERT_TRUE(queue->push(handles[static_cast<size_t>(i)])) << "push " << i;

    EXPECT_FALSE(queue->push(handles[0]));
    EXPECT_EQ(queue->getNumReady(), 8191);
    EXPECT_EQ(drain(*queue).size(), 8191u);
    EXPECT_EQ(queue->getNumReady(), 0);
    EXPECT_TRUE(queue->push(handles[0]));
}

TEST(ParameterQueue, KeepsOrderAcrossTheWrapAndKeepsDuplicates)
{
    auto queue = std::make_unique<ParameterQueue>();
    Handles handles;

    struct Round
    {
        int count;
    };
    // Rounds of different lengths move the write position past the end of the ring several times.
    for (const Round round : {Round{5000}, Round{5000}, Round{8191}, Round{3}, Round{7777}})
    {
        std::vector<Parameter*> pushed;
        for (int i = 0; i < round.count; ++i)
        {
            // Every handle appears many times in a round, often twice in a row.
            auto* h = handles[static_cast<size_t>(i / 2)];
            ASSERT_TRUE(queue->push(h));
            pushed.push_back(h);
        }
        EXPECT_EQ(drain(*queue), pushed);
    }
}

TEST(ParameterQueue, RefusesNull)
{
    ParameterQueue queue;
    EXPECT_FALSE(queue.push(nullptr));
    EXPECT_EQ(queue.getNumReady(), 0);
}
} // namespace
