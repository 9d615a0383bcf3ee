#include "parameters/ParameterRig.h"
#include "processor/Vst2ChunkKeeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// Named, so that its helpers stay apart from those of the test files compiled beside it.
namespace vst2ChunkKeeper
{
namespace
{
struct Effect;
using Dispatcher = std::intptr_t (*)(Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
// A VST2 AEffect's first members, as the framework's wrapper makes it.
struct Effect
{
    std::int32_t magic = 0x56737450; // 'VstP'
    Dispatcher dispatcher = nullptr;
};
constexpr std::int32_t effClose = 1;
constexpr std::int32_t effGetProgramName = 5;
constexpr std::int32_t effGetChunk = 23;

// What the stand-in for the framework's dispatcher was asked.
std::atomic<int> wrapperCalls{0};
std::atomic<int> wrapperCloses{0};
std::atomic<int> wrapperChunks{0};

std::intptr_t wrapperDispatcher(Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    ++wrapperCalls;
    if (opcode == effClose)
        ++wrapperCloses;
    if (opcode == effGetChunk)
        ++wrapperChunks;
    return 7;
}

// A processor whose every state is new: bytes all alike, a different byte and length each time.
class NumberedStates : public test::TreeProcessor
{
public:
    void getStateInformation(juce::MemoryBlock& destination) override
    {
        const auto n = ++count;
        destination.setSize(static_cast<size_t>(50000 + n % 997), false);
        destination.fillWith(static_cast<juce::uint8>(n % 251));
    }

    std::atomic<int> count{0};
};

bool allAlike(const std::uint8_t* data, std::intptr_t size)
{
    for (std::intptr_t i = 1; i < size; ++i)
        if (data[i] != data[0])
            return false;
    return size > 0;
}
} // namespace

// Each thread's chunk stays as it was handed out until that thread asks again, however many chunks other
// threads take meanwhile; the wrapper is never asked for one, and closing lets every kept chunk go. The
// framework's wrapper kept one chunk for all threads and let it go at anyone's next call.
TEST(Vst2ChunkKeeperConcurrency, EachThreadsChunkStaysWholeUntilItAsksAgain)
{
    NumberedStates processor;
    Effect effect;
    effect.dispatcher = &wrapperDispatcher;
    wrapperCalls = wrapperCloses = wrapperChunks = 0;

    Vst2ChunkKeeper::instanceBuilt(processor);
    ASSERT_EQ(Vst2ChunkKeeper::adopt(&effect), &effect);
    ASSERT_NE(effect.dispatcher, &wrapperDispatcher);

    constexpr int threads = 4;
    constexpr int rounds = 150;
    std::atomic<int> torn{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back(
            [&]
            {
                for (int r = 0; r < rounds; ++r)
                {
                    void* data = nullptr;
                    const auto size = effect.dispatcher(&effect, effGetChunk, 0, 0, &data, 0.0f);
                    const auto* bytes = static_cast<const std::uint8_t*>(data);
                    const auto first = bytes != nullptr ? bytes[0] : 0;
                    // The other threads take chunks meanwhile.
                    std::this_thread::yield();
                    if (bytes == nullptr || !allAlike(bytes, size) || bytes[0] != first)
                        ++torn;
                }
            });
    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(processor.count.load(), threads * rounds);
    EXPECT_EQ(wrapperChunks.load(), 0);
    EXPECT_EQ(Vst2ChunkKeeper::numKeptChunks(&effect), static_cast<size_t>(threads));

    // Everything else is the wrapper's, as it was.
    EXPECT_EQ(effect.dispatcher(&effect, effGetProgramName, 0, 0, nullptr, 0.0f), 7);
    EXPECT_EQ(wrapperCalls.load(), 1);
    effect.dispatcher(&effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(wrapperCloses.load(), 1);
    EXPECT_EQ(Vst2ChunkKeeper::numKeptChunks(&effect), 0u);
}

// An effect made without a processor announced on the thread (a wrapper of another kind) keeps the
// wrapper's own dispatcher.
TEST(Vst2ChunkKeeperConcurrency, LeavesAnEffectWithoutAnnouncedProcessorAlone)
{
    Effect effect;
    effect.dispatcher = &wrapperDispatcher;
    EXPECT_EQ(Vst2ChunkKeeper::adopt(&effect), &effect);
    EXPECT_EQ(effect.dispatcher, &wrapperDispatcher);
    EXPECT_EQ(Vst2ChunkKeeper::adopt(nullptr), nullptr);

    // A processor announced on another thread is not this thread's.
    NumberedStates processor;
    std::thread([&] { Vst2ChunkKeeper::instanceBuilt(processor); }).join();
    EXPECT_EQ(Vst2ChunkKeeper::adopt(&effect), &effect);
    EXPECT_EQ(effect.dispatcher, &wrapperDispatcher);
}
} // namespace vst2ChunkKeeper
