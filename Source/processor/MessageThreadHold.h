#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

/**
    Keeps the plug-in's message thread out of an instance while it is built or taken apart on another
    thread, without ever waiting for that thread without end.

    The parameter tree starts its timer before it holds its parameters and their trees: a tick on the
    message thread meanwhile would walk the tree's table of parameters while it still grows and write
    their values into trees that do not exist yet, where they are lost. So a build off the message thread
    holds that thread, as a message-manager lock does, when the thread answers within answerTimeoutMs.

    A message thread that does not answer is not dispatching: it may be waiting for this very build (a
    host that joins the thread it builds on, or the thread of a second VST2 instance built at the same
    moment), and waiting for it would hang the host. Then the build goes on without the hold. Builds of
    this library's instances take turns, so a message thread busy building one instance is never taken
    for one that does not answer; and one that waits for its turn cannot dispatch meanwhile.

    Taking an instance apart needs the same: the message thread may still have work of it queued (a
    restore that a host's thread handed over, a timer's tick) and would run it on parts already gone.
*/
class MessageThreadHold
{
public:
    static constexpr int defaultAnswerTimeoutMs = 500;

    /** Holds the message thread (see hold). */
    explicit MessageThreadHold(int answerTimeoutMs = defaultAnswerTimeoutMs);
    ~MessageThreadHold();

    /** Takes this library's turn and holds the message thread when it answers within answerTimeoutMs;
        nothing when held already. On the message thread, or on one that has locked it, only the turn. */
    void hold(int answerTimeoutMs = defaultAnswerTimeoutMs);

    /** Whether the message thread is held (false on the message thread itself: nothing to hold). */
    bool isHeld() const noexcept { return held; }

    /** Lets the message thread go on and the next build take its turn. */
    void release();

private:
    std::unique_lock<std::mutex> turn;
    // A fresh lock for every hold: one that a watchdog aborted is not used again.
    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE(MessageThreadHold)
};
