#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

/**
    A tree restored on another thread, held until the message thread applies it: the tree it replaces is
    listened to there, by listeners that add and remove themselves there. The latest tree posted wins; an
    invalid tree is posted too and reaches the apply function as it is.
*/
class PendingTreeRestore : public juce::AsyncUpdater
{
public:
    explicit PendingTreeRestore(std::function<void(const juce::ValueTree&)> applyOnMessageThread);
    ~PendingTreeRestore() override;

    /** Any thread: keeps the tree and asks the message thread to apply it. */
    void post(juce::ValueTree tree);
    /** Message thread: drops a tree still waiting, which a restore made there supersedes. */
    void cancel();
    /** Any thread: true while a tree waits, or is being applied, with a copy of it in copy. */
    bool getWaiting(juce::ValueTree& copy) const;
    /** Any thread: true while a tree waits or is being applied. */
    bool isWaiting() const;

    void handleAsyncUpdate() override;

private:
    std::function<void(const juce::ValueTree&)> apply;
    mutable juce::CriticalSection lock;
    bool waiting = false;
    juce::ValueTree pending;
    juce::uint64 posts = 0;

    JUCE_DECLARE_NON_COPYABLE(PendingTreeRestore)
};
