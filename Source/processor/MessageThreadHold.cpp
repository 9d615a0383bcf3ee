#include "processor/MessageThreadHold.h"

#include <thread>

namespace
{
std::mutex& buildTurns()
{
    static std::mutex turns;
    return turns;
}
} // namespace

MessageThreadHold::MessageThreadHold(int answerTimeoutMs)
{
    hold(answerTimeoutMs);
}

void MessageThreadHold::hold(int answerTimeoutMs)
{
    if (turn.owns_lock())
        return;
    turn = std::unique_lock<std::mutex>(buildTurns());

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        return;

    // The lock posts a message that parks the message thread once it arrives; a thread that does not
    // dispatch it in time is let alone. A message that arrives after that finds nobody and returns.
    lock = std::make_unique<juce::MessageManager::Lock>();
    juce::WaitableEvent answered;
    std::thread watchdog(
        [this, &answered, answerTimeoutMs]
        {
            if (!answered.wait(answerTimeoutMs))
                lock->abort();
        });
    held = lock->tryEnter();
    answered.signal();
    watchdog.join();
}

MessageThreadHold::~MessageThreadHold()
{
    release();
}

void MessageThreadHold::release()
{
    if (held)
        lock->exit();
    held = false;
    if (turn.owns_lock())
        turn.unlock();
}
