/*
 * Puts the parameter queue under real thread contention, first on its own and then behind a
 * processing object bound to host parameters. In the first test two producers push cycles of
 * handles while one reader drains them and checks each against the position expected next from its
 * producer. In the second, three threads set host parameters while a fourth runs the processing
 * calls that lead to the value callbacks. Results kept in plain variables are read only after the
 * threads that write them have been joined.
 */
#include "ParameterRig.h"
#include "parameters/AudioThread.h"
#include "parameters/ParameterQueue.h"
#include "parameters/RampedQueueableParameter.h"
#include "parameters/StaticParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Two threads push while a third drains: every entry arrives once, each producer's entries in its own order.
TEST(ParameterQueueConcurrency, TwoProducersAndOneReaderLoseNothing)
{
    constexpr int perProducer = 100000;
    constexpr size_t cycle = 8;
    auto queue = std::make_unique<ParameterQueue>();
    // Each producer has its own handles, so a popped pointer alone tells who pushed it and at
    // which position.
    std::array<std::array<StaticParameter, cycle>, 2> handles;

    // Filled before the threads start and only read afterwards, so the reader needs no lock.
    std::map<Parameter*, std::pair<int, size_t>> origin; // producer and position in its cycle
    for (int p = 0; p < 2; ++p)
        for (size_t i = 0; i < cycle; ++i)
            origin[&handles[static_cast<size_t>(p)][i]] = {p, i};

    std::atomic<int> dropped{0};
    auto produce = [&](int producer)
    {
        for (int n = 0; n < perProducer; ++n)
        {
            // Positions repeat every eight pushes: n = 9 sends position 1 again.
            auto* handle = &handles[static_cast<size_t>(producer)][static_cast<size_t>(n) % cycle];
            // The same handle is retried until it is accepted, which keeps this producer's order;
            // dropped counts refusals, not lost entries.
            while (!queue->push(handle))
            {
                dropped.fetch_add(1, std::memory_order_relaxed); // full: the reader has not caught up yet
                std::this_thread::yield();
            }
        }
    };

    std::array<size_t, 2> expectedNext{0, 0};
    std::array<int, 2> received{0, 0};
    int outOfOrder = 0, unknown = 0;
    std::thread reader(
        [&]
        {
            // popAll is given no size, so the destination has room for the whole ring.
            std::vector<Parameter*> scratch(ParameterQueue::bufferSize);
            while (received[0] + received[1] < 2 * perProducer)
            {
                const int n = queue->popAll(scratch.data());
                for (int i = 0; i < n; ++i)
                {
                    const auto found = origin.find(scratch[static_cast<size_t>(i)]);
                    if (found == origin.end())
                    {
                        ++unknown;
                        continue;
                    }
                    const auto [producer, position] = found->second;
                    auto& next = expectedNext[static_cast<size_t>(producer)];
                    if (position != next)
                        ++outOfOrder;
                    // Carries on from the position seen, so one gap counts once: with 3 expected
                    // and 5 found, the next expected is 6.
                    next = (position + 1) % cycle;
                    ++received[static_cast<size_t>(producer)];
                }
                if (n == 0)
                    std::this_thread::yield();
            }
        });

    std::thread first(produce, 0);
    std::thread second(produce, 1);
    first.join();
    second.join();
    reader.join();

    EXPECT_EQ(received[0], perProducer);
    EXPECT_EQ(received[1], perProducer);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(queue->getNumReady(), 0);
}

// Host threads and the message thread change parameters while the audio thread renders: value callbacks run
// only on the audio thread, and the last value set is the one that arrives.
TEST(ParameterQueueConcurrency, ChangesFromOtherThreadsReachCallbacksOnlyOnTheAudioThread)
{
    test::ParameterRig rig;
    auto owner = rig.makeOwner();
    StaticParameter fixed;
    RampedQueueableParameter queueable;

    // Written only by the callbacks: a callback running on a second thread would be a data race.
    float lastFixed = -1.0f, lastQueueable = -1.0f;
    std::atomic<std::thread::id> audioThread{};
    std::atomic<int> foreignCalls{0};
    auto check = [&]
    {
        if (std::this_thread::get_id() != audioThread.load())
            foreignCalls.fetch_add(1);
    };
    owner->initialiseParameter(
        fixed,
        [&](float v)
        {
            check();
            lastFixed = v;
        },
        "coarse");
    owner->initialiseParameter(
        queueable,
        [&](float v)
        {
            check();
            lastQueueable = v;
        },
        "level");

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            audioThread = std::this_thread::get_id();
            // Lives as long as the loop, so every processing call on this thread falls inside it.
            const AudioThread::Scope scope;
            while (running.load())
            {
                owner->processQueuedParameters(32);
                owner->updateParameters(32);
                std::this_thread::yield();
            }
        });
    // No changes are made until the audio thread has stored its id, which the callbacks compare
    // against.
    while (audioThread.load() == std::thread::id{})
        std::this_thread::yield();

    auto automate = [&](int seed)
    {
        // Each caller has its own generator, so nothing is shared and each sequence repeats from
        // run to run.
        juce::Random random(seed);
        for (int i = 0; i < 20000; ++i)
        {
            rig.set("coarse", random.nextFloat());
            rig.set("level", random.nextFloat());
        }
    };
    std::thread hostA(automate, 1);
    std::thread hostB(automate, 2);
    automate(3); // the message thread
    hostA.join();
    hostB.join();

    // Settle on known values, then let the audio thread take them.
    std::thread last(
        [&]
        {
            rig.set("coarse", 1.0f);
            rig.set("level", 0.5f);
        });
    last.join();
    // The audio thread may stop before it has taken the last two values; the passes below finish
    // that.
    running = false;
    audio.join();

    EXPECT_EQ(foreignCalls.load(), 0);
    {
        const AudioThread::Scope scope;
        // This thread takes over the audio role. The audio thread has been joined, so the
        // callbacks still have a single writer.
        audioThread = std::this_thread::get_id();
        for (int i = 0; i < 40; ++i)
        {
            owner->processQueuedParameters(32);
            owner->updateParameters(32);
        }
    }
    // The top of -24..24 is 24, and on the 0..1 range 0.5 stays 0.5.
    EXPECT_EQ(lastFixed, 24.0f);
    EXPECT_FLOAT_EQ(lastQueueable, 0.5f);
}
} // namespace
