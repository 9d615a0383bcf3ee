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
    juce::ValueTree tree;
    {
        const juce::ScopedLock sl(lock);
        if (!waiting)
            return;
        waiting = false;
        std::swap(tree, pending);
    }
    apply(tree);
}
