#include "processor/PendingTreeRestore.h"

PendingTreeRestore::PendingTreeRestore(std::function<void(const juce::ValueTree&)> applyOnMessageThread)
    : apply(std::move(applyOnMessageThread))
{
}

PendingTreeRestore::~PendingTreeRestore()
{
    cancelPendingUpdate();
}

void PendingTreeRestore::post(juce::ValueTree tree)
{
    {
        const juce::ScopedLock sl(lock);
        pending = std::move(tree);
        waiting = true;
        ++posts;
    }
    triggerAsyncUpdate();
}

void PendingTreeRestore::cancel()
{
    const juce::ScopedLock sl(lock);
    pending = {};
    waiting = false;
}

bool PendingTreeRestore::getWaiting(juce::ValueTree& copy) const
{
    const juce::ScopedLock sl(lock);
    if (waiting)
        copy = pending.createCopy();
    return waiting;
}

bool PendingTreeRestore::isWaiting() const
{
    const juce::ScopedLock sl(lock);
    return waiting;
}

void PendingTreeRestore::handleAsyncUpdate()
{
    // The tree waits until it is applied: a reader in the meantime gets it, not the tree it replaces, which
    // its listeners are still hearing about. What is applied is a copy, which they may change while a reader
    // copies the waiting one on another thread.
    juce::ValueTree tree;
    juce::uint64 taken = 0;
    {
        const juce::ScopedLock sl(lock);
        if (!waiting)
            return;
        tree = pending.createCopy();
        taken = posts;
    }
    apply(tree);

    // A tree posted while this one was applied waits on, with its own update on the way.
    const juce::ScopedLock sl(lock);
    if (waiting && posts == taken)
    {
        pending = {};
        waiting = false;
    }
}
