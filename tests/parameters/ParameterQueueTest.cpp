#include "parameters/ParameterQueue.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** A few distinct handles to push; they are never bound. */
struct Handles
{
    std::array<StaticParameter, 16> items;
    Parameter* operator[](size_t i) { return &items[i % items.size()]; }
};

/** What one of the queue's taking calls (popAll, takeParked) hands out. */
std::vector<Parameter*> take(ParameterQueue& queue, int (ParameterQueue::*taking)(Parameter**), size_t room)
{
    std::vector<Parameter*> out(room, nullptr);
    out.resize(static_cast<size_t>((queue.*taking)(out.data())));
    return out;
}

std::vector<Parameter*> drain(ParameterQueue& queue)
{
    return take(queue, &ParameterQueue::popAll, ParameterQueue::bufferSize);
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

/** A handle that counts the pushes a full queue dropped after taking them. */
struct DropCountingHandle : StaticParameter
{
    int dropped = 0;
    void queuePushDropped() noexcept override { ++dropped; }
};

// Staged pushes stay out of the ring until a flush, then follow what was there in the order they were made,
// also past the staging area's size; pushes from another thread and into another queue go in at once. The
// reader's own pushes from a delivery (pushFromReader) are staged alike, and go in at once when not staging.
TEST(ParameterQueue, StagedPushesComeOutAtTheFlushInTheirOrder)
{
    auto queue = std::make_unique<ParameterQueue>();
    auto other = std::make_unique<ParameterQueue>();
    std::atomic<std::uint32_t> pushes{0};
    queue->setPushCounter(&pushes);
    Handles handles;

    ASSERT_TRUE(queue->push(handles[0]));
    queue->beginStaging();
    std::vector<Parameter*> expected{handles[0]};
    for (int i = 0; i < 700; ++i)
    {
        auto* handle = handles[static_cast<size_t>(i + 1)];
        ASSERT_TRUE(i % 2 == 0 ? queue->push(handle) : queue->pushFromReader(handle));
        expected.push_back(handles[static_cast<size_t>(i + 1)]);
    }
    std::thread host([&] { EXPECT_TRUE(queue->push(handles[5])); });
    host.join();
    EXPECT_TRUE(other->push(handles[3]));
    EXPECT_EQ(other->getNumReady(), 1);
    // What the ring holds: the first push, the pushes flushed early when the staging area was full, the
    // other thread's.
    EXPECT_EQ(queue->getNumReady(), 1 + 512 + 1);

    queue->flushStaged();
    EXPECT_EQ(pushes.load(), 702u);
    auto out = drain(*queue);
    ASSERT_EQ(out.size(), 702u);
    EXPECT_EQ(out[513], handles[5]);
    out.erase(out.begin() + 513);
    EXPECT_EQ(out, expected);

    ASSERT_TRUE(queue->push(handles[7]));
    EXPECT_EQ(queue->getNumReady(), 0);
    queue->endStaging();
    EXPECT_EQ(drain(*queue), std::vector<Parameter*>{handles[7]});
    ASSERT_TRUE(queue->push(handles[8]));
    EXPECT_EQ(queue->getNumReady(), 1);
    ASSERT_TRUE(queue->pushFromReader(handles[9]));
    EXPECT_EQ(drain(*queue), (std::vector<Parameter*>{handles[8], handles[9]}));
}

// A staged push that finds the ring full at the flush is dropped, and its handle hears of it.
TEST(ParameterQueue, StagedPushesThatFindTheRingFullAreDroppedAndTold)
{
    auto queue = std::make_unique<ParameterQueue>();
    Handles handles;
    for (int i = 0; i < ParameterQueue::capacity - 2; ++i)
        ASSERT_TRUE(queue->push(handles[0]));

    std::array<DropCountingHandle, 4> staged;
    queue->beginStaging();
    for (auto& h : staged)
        EXPECT_TRUE(queue->push(&h));
    queue->endStaging();

    EXPECT_EQ(queue->getNumReady(), ParameterQueue::capacity);
    const auto out = drain(*queue);
    EXPECT_EQ(out[out.size() - 2], &staged[0]);
    EXPECT_EQ(out.back(), &staged[1]);
    EXPECT_EQ(staged[0].dropped + staged[1].dropped, 0);
    EXPECT_EQ(staged[2].dropped, 1);
    EXPECT_EQ(staged[3].dropped, 1);
}

std::vector<Parameter*> takeParked(ParameterQueue& queue)
{
    return take(queue, &ParameterQueue::takeParked, ParameterQueue::stagingSize);
}

// The reader's re-queued handles can wait outside the ring until its next pass: they count as ready, stay out
// of the ring and the push count, and come out in their order. When the staging area overflowed within the
// window, or parked entries were never taken, what is staged goes into the ring instead, behind them.
TEST(ParameterQueue, ParkedPushesWaitOutsideTheRingInTheirOrder)
{
    auto queue = std::make_unique<ParameterQueue>();
    std::atomic<std::uint32_t> pushes{0};
    queue->setPushCounter(&pushes);
    Handles handles;

    queue->beginStaging();
    ASSERT_TRUE(queue->pushFromReader(handles[0]));
    queue->flushStaged(); // before the window: published
    queue->openParkingWindow();
    for (size_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue->pushFromReader(handles[i]));
    queue->endStagingParked();
    EXPECT_EQ(pushes.load(), 1u);
    EXPECT_EQ(queue->getNumReady(), 4);
    std::thread host([&] { EXPECT_TRUE(queue->push(handles[9])); });
    host.join();
    EXPECT_EQ(drain(*queue), (std::vector<Parameter*>{handles[0], handles[9]}));
    EXPECT_EQ(queue->getNumReady(), 3);
    EXPECT_EQ(takeParked(*queue), (std::vector<Parameter*>{handles[1], handles[2], handles[3]}));
    EXPECT_EQ(queue->getNumReady(), 0);

    // Full within the window: everything goes into the ring, in order.
    queue->beginStaging();
    queue->openParkingWindow();
    std::vector<Parameter*> expected;
    for (size_t i = 0; i < 300; ++i)
    {
        ASSERT_TRUE(queue->pushFromReader(handles[i]));
        expected.push_back(handles[i]);
    }
    queue->endStagingParked();
    EXPECT_TRUE(takeParked(*queue).empty());
    EXPECT_EQ(drain(*queue), expected);

    // Parked entries left untaken stay first; the next pass's pushes go into the ring.
    queue->beginStaging();
    queue->openParkingWindow();
    ASSERT_TRUE(queue->pushFromReader(handles[4]));
    queue->endStagingParked();
    queue->beginStaging();
    queue->openParkingWindow();
    ASSERT_TRUE(queue->pushFromReader(handles[5]));
    queue->endStagingParked();
    EXPECT_EQ(takeParked(*queue), std::vector<Parameter*>{handles[4]});
    EXPECT_EQ(drain(*queue), std::vector<Parameter*>{handles[5]});
}

TEST(ParameterQueue, RefusesNull)
{
    ParameterQueue queue;
    EXPECT_FALSE(queue.push(nullptr));
    EXPECT_EQ(queue.getNumReady(), 0);
}
} // namespace

namespace
{
// A drain in batches takes what waits oldest first, no more than asked for at a time, and what was left
// stays in its order for the next batch, also across the queue's own first slots and the rest of its ring.
TEST(ParameterQueue, DrainsInBatchesInOrder)
{
    auto queue = std::make_unique<ParameterQueue>();
    Handles handles;
    std::vector<Parameter*> pushed;
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(queue->push(handles[static_cast<size_t>(i)]));
        pushed.push_back(handles[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(queue->getNumClaimed(), 1000);

    std::vector<Parameter*> taken;
    for (const int batch : {1, 63, 64, 65, 300, 1000})
    {
        std::vector<Parameter*> out(static_cast<size_t>(batch));
        const int n = queue->popSome(out.data(), batch);
        EXPECT_LE(n, batch);
        taken.insert(taken.end(), out.begin(), out.begin() + n);
    }
    EXPECT_EQ(taken, pushed);
    EXPECT_EQ(queue->getNumClaimed(), 0);
    // Emptied, the queue takes a whole ring's worth again.
    for (int i = 0; i < ParameterQueue::capacity; ++i)
        ASSERT_TRUE(queue->push(handles[0]));
    EXPECT_FALSE(queue->push(handles[0]));
}
} // namespace
