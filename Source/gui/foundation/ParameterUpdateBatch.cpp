#include "gui/foundation/ParameterUpdateBatch.h"

namespace
{
std::atomic<int> batchesDelivered{0};

int lowestBit(std::uint64_t bits) noexcept
{
    return __builtin_ctzll(bits);
}
} // namespace

ParameterUpdateBatch::Follower::Follower()
    : batch(shared())
{
    batch->add(*this);
}

ParameterUpdateBatch::Follower::~Follower()
{
    batch->remove(*this);
}

void ParameterUpdateBatch::Follower::queue() noexcept
{
    // Only the first mark posts: a later one finds the message on its way, or the delivery not yet past
    // this word (it clears the message's flag before it reads the words).
    if ((word->fetch_or(bit, std::memory_order_acq_rel) & bit) == 0)
        batch->triggerAsyncUpdate();
}

void ParameterUpdateBatch::Follower::cancelQueued() noexcept
{
    word->fetch_and(~bit, std::memory_order_acq_rel);
}

ParameterUpdateBatch::~ParameterUpdateBatch()
{
    cancelPendingUpdate();
}

int ParameterUpdateBatch::deliveries() noexcept
{
    return batchesDelivered.load();
}

std::shared_ptr<ParameterUpdateBatch> ParameterUpdateBatch::shared()
{
    // The message thread, or a thread that holds it stopped: the Linux plug-in wrappers build and destroy the
    // editor on the host's thread under the message manager's lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    static std::weak_ptr<ParameterUpdateBatch> current;
    auto batch = current.lock();
    if (batch == nullptr)
    {
        batch.reset(new ParameterUpdateBatch());
        current = batch;
    }
    return batch;
}

std::atomic<std::uint64_t>& ParameterUpdateBatch::wordAt(int wordIndex)
{
    return blocks[static_cast<size_t>(wordIndex / wordsPerBlock)]
        ->words[static_cast<size_t>(wordIndex % wordsPerBlock)];
}

void ParameterUpdateBatch::add(Follower& follower)
{
    int slot;
    if (!freeSlots.empty())
    {
        slot = freeSlots.back();
        freeSlots.pop_back();
        followers[static_cast<size_t>(slot)] = &follower;
    }
    else
    {
        slot = static_cast<int>(followers.size());
        followers.push_back(&follower);
        if (slot / bitsPerWord >= static_cast<int>(blocks.size()) * wordsPerBlock)
            blocks.push_back(std::make_unique<Block>());
    }
    follower.slot = slot;
    follower.word = &wordAt(slot / bitsPerWord);
    follower.bit = std::uint64_t{1} << (slot % bitsPerWord);
}

void ParameterUpdateBatch::remove(Follower& follower)
{
    follower.cancelQueued();
    for (auto* delivery = activeDeliveries; delivery != nullptr; delivery = delivery->outer)
        if (delivery->wordIndex == follower.slot / bitsPerWord)
            delivery->bits &= ~follower.bit;
    followers[static_cast<size_t>(follower.slot)] = nullptr;
    freeSlots.push_back(follower.slot);
}

void ParameterUpdateBatch::handleAsyncUpdate()
{
    // The marks stay until the frame: marks made meanwhile post nothing more.
    if (auto* clock = FrameClock::anyLive())
        clock->runAtNextFrame(*this);
    else
        deliver();
}

void ParameterUpdateBatch::deliver()
{
    // A callback that destroys the last follower (an editor closed from within) would destroy the batch
    // under this loop: it lives until the loop ends.
    const auto keepAlive = shared_from_this();
    ++batchesDelivered;
    Delivery delivery;
    delivery.outer = activeDeliveries;
    activeDeliveries = &delivery;
    // A delivery may make followers, and with them blocks: the count is read anew for every word.
    for (int index = 0; index < static_cast<int>(blocks.size()) * wordsPerBlock; ++index)
    {
        // Every word is taken by an exchange, even one that looks empty: a mark made on another thread just
        // as this message began may have found the message still pending and posted nothing. Reading the
        // word by a plain load could miss it, and the follower would never be marked again; if the exchange
        // comes first instead, the mark reads from it, sees the message taken and posts the next.
        auto& word = wordAt(index);
        delivery.wordIndex = index;
        delivery.bits = word.exchange(0, std::memory_order_acq_rel);
        while (delivery.bits != 0)
        {
            const auto slot = index * bitsPerWord + lowestBit(delivery.bits);
            delivery.bits &= delivery.bits - 1;
            if (auto* follower = followers[static_cast<size_t>(slot)])
                follower->deliverQueued();
        }
    }
    activeDeliveries = delivery.outer;
}
