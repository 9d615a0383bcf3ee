#pragma once

#include "gui/foundation/FrameClock.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    Hands what other threads report to the editor's parameter followers over to the message thread
    together: a host that sets fifty parameters before each block costs the message thread one message
    per block, not one per follower and change (on Linux each message is a write and a read on a socket).

    A follower marks itself with queue() on whichever thread heard of a change: one lock-free bit, no
    allocation, and a message posted only when the follower was not marked yet. On the message thread the
    batch then calls deliverQueued() of every follower marked since, once each, however many changes came
    in; the follower reads its latest value there. While an editor's window is on the screen the batch is
    delivered at the window's paced frames, just before the window paints (a host's blocks come faster than
    frames, and every control a delivery moves asks for a repaint), otherwise with the message. A follower
   marked again while the batch is being delivered is delivered again with the next message, so no change is
   left behind.

    The followers of every editor in the process share one batch, which lives while any follower does.
    Followers are made and destroyed on the message thread, or on a thread that holds its lock (the Linux
    plug-in wrappers build and destroy the editor so); destroying one drops what was queued for it,
    also while the batch is delivering to others.
*/
class ParameterUpdateBatch : private juce::AsyncUpdater,
                             private FrameClock::Task,
                             public std::enable_shared_from_this<ParameterUpdateBatch>
{
public:
    class Follower
    {
    public:
        /** Message thread, or under its lock. */
        Follower();
        /** Message thread, or under its lock. Nothing may call queue() any more by then (a parameter's
           removeListener waits for a notification in flight on another thread). */
        virtual ~Follower();

        Follower(const Follower&) = delete;
        Follower& operator=(const Follower&) = delete;

        /** Any thread: deliverQueued() runs on the message thread with the next batch. */
        void queue() noexcept;
        /** Message thread: drops a delivery queued and not begun. */
        void cancelQueued() noexcept;

    protected:
        /** Message thread: a change was queued since the last delivery. */
        virtual void deliverQueued() = 0;

    private:
        friend class ParameterUpdateBatch;

        std::shared_ptr<ParameterUpdateBatch> batch;
        std::atomic<std::uint64_t>* word = nullptr;
        std::uint64_t bit = 0;
        int slot = -1;
    };

    ~ParameterUpdateBatch() override;

    ParameterUpdateBatch(const ParameterUpdateBatch&) = delete;
    ParameterUpdateBatch& operator=(const ParameterUpdateBatch&) = delete;

    /** How many messages the batch has delivered (each may hold any number of followers). */
    static int deliveries() noexcept;

private:
    static constexpr int bitsPerWord = 64;
    static constexpr int wordsPerBlock = 64;

    // Never moved once made: a follower keeps the address of its word.
    struct Block
    {
        std::array<std::atomic<std::uint64_t>, wordsPerBlock> words{};
    };

    // The bits of one word being delivered, taken from the block; a follower destroyed meanwhile is taken
    // out of them. Deliveries may nest (a callback that runs the message loop), each with its own.
    struct Delivery
    {
        int wordIndex = 0;
        std::uint64_t bits = 0;
        Delivery* outer = nullptr;
    };

    ParameterUpdateBatch()
        : FrameClock::Task(true)
    {
    }

    static std::shared_ptr<ParameterUpdateBatch> shared();
    void add(Follower& follower);
    void remove(Follower& follower);
    std::atomic<std::uint64_t>& wordAt(int wordIndex);
    void handleAsyncUpdate() override;
    // At a window's frame.
    void frameArrived() override { deliver(); }
    void deliver();

    std::vector<std::unique_ptr<Block>> blocks;
    // By slot; null where a slot is free.
    std::vector<Follower*> followers;
    std::vector<int> freeSlots;
    Delivery* activeDeliveries = nullptr;
};
