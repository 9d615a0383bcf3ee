#include "processor/Vst2ChunkKeeper.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Vst2ChunkKeeper
{
namespace
{
// The first members of a VST2 AEffect, as every VST2 header lays them out: all the keeper needs of it.
struct Effect;
using Dispatcher = std::intptr_t (*)(Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
};
constexpr std::int32_t effClose = 1;
constexpr std::int32_t effGetChunk = 23;

struct Kept
{
    juce::AudioProcessor* processor = nullptr;
    std::mutex mutex;
    // The last chunk each thread took, until that thread asks again.
    std::map<std::thread::id, juce::MemoryBlock> chunks;
};

struct Registry
{
    std::mutex mutex;
    std::unordered_map<const Effect*, std::shared_ptr<Kept>> effects;
    // The wrapper's own dispatcher: the same function for every effect it makes.
    std::atomic<Dispatcher> wrapped{nullptr};
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// The processor announced on this thread and not yet adopted.
thread_local juce::AudioProcessor* announced = nullptr;

std::shared_ptr<Kept> find(const Effect* effect)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> hold(r.mutex);
    const auto found = r.effects.find(effect);
    return found != r.effects.end() ? found->second : nullptr;
}

std::intptr_t getChunk(Kept& kept, std::int32_t index, void* ptr)
{
    if (ptr == nullptr)
        return 0;
    // As the wrapper asks: a non-zero index wants the current program alone.
    juce::MemoryBlock block;
    if (index != 0)
        kept.processor->getCurrentProgramStateInformation(block);
    else
        kept.processor->getStateInformation(block);

    const std::lock_guard<std::mutex> hold(kept.mutex);
    // This thread's previous chunk goes: asking again, the caller is done with it.
    auto& chunk = kept.chunks[std::this_thread::get_id()];
    chunk = std::move(block);
    *static_cast<void**>(ptr) = chunk.getData();
    return static_cast<std::intptr_t>(chunk.getSize());
}

std::intptr_t dispatch(Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                       void* ptr, float opt)
{
    const auto wrapped = registry().wrapped.load();
    // Only the chunk and close calls look the effect up; everything else, the audio thread's calls among
    // them, goes straight on.
    if (opcode == effGetChunk)
    {
        if (const auto kept = find(effect))
            return getChunk(*kept, index, ptr);
    }
    else if (opcode == effClose)
    {
        auto& r = registry();
        std::shared_ptr<Kept> closing;
        {
            const std::lock_guard<std::mutex> hold(r.mutex);
            if (const auto found = r.effects.find(effect); found != r.effects.end())
            {
                closing = std::move(found->second);
                r.effects.erase(found);
            }
        }
    }
    return wrapped != nullptr ? wrapped(effect, opcode, index, value, ptr, opt) : 0;
}
} // namespace

void instanceBuilt(juce::AudioProcessor& processor) noexcept
{
    announced = &processor;
}

void* adopt(void* effectPointer)
{
    auto* processor = std::exchange(announced, nullptr);
    auto* effect = static_cast<Effect*>(effectPointer);
    if (effect == nullptr || processor == nullptr || effect->dispatcher == nullptr)
        return effectPointer;

    auto& r = registry();
    auto kept = std::make_shared<Kept>();
    kept->processor = processor;
    {
        const std::lock_guard<std::mutex> hold(r.mutex);
        Dispatcher expected = nullptr;
        r.wrapped.compare_exchange_strong(expected, effect->dispatcher);
        // A wrapper of another kind (never made here) keeps its own dispatcher.
        if (r.wrapped.load() != effect->dispatcher)
            return effectPointer;
        r.effects[effect] = std::move(kept);
    }
    effect->dispatcher = &dispatch;
    return effectPointer;
}

std::size_t numKeptChunks(void* effect)
{
    if (const auto kept = find(static_cast<const Effect*>(effect)))
    {
        const std::lock_guard<std::mutex> hold(kept->mutex);
        return kept->chunks.size();
    }
    return 0;
}
} // namespace Vst2ChunkKeeper
