#include "StateTransactions.h"

#include "AudioThread.h"
#include "EditHistory.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace
{
// Waits at most the given time for the turn. Tries with a short pause between them, not the C library's
// timed lock: the thread sanitizer does not see that lock taken and reports its unlock as a fault.
bool takeTurnWithin(std::unique_lock<std::mutex>& turn, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!turn.try_lock())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
} // namespace

StateTransactions::StateTransactions() = default;

StateTransactions::~StateTransactions()
{
    cancelPendingUpdate();
}

void StateTransactions::setStateReader(std::function<juce::ValueTree()> reader)
{
    const std::lock_guard<std::mutex> guard(lock);
    stateReader = std::move(reader);
}

void StateTransactions::setPendingChangeCollector(std::function<void()> collector)
{
    const std::lock_guard<std::mutex> guard(lock);
    pendingChangeCollector = std::move(collector);
}

bool StateTransactions::onMessageThread()
{
    // Without a message manager (a command-line tool) there is no other thread to hand work to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

juce::ValueTree StateTransactions::readState() const
{
    return stateReader != nullptr ? stateReader() : juce::ValueTree();
}

void StateTransactions::beginApplying(const juce::ValueTree& before)
{
    committed = before;
    applying = true;
    applier = std::this_thread::get_id();
    applierNow = applier;
    ++turns;
}

void StateTransactions::setAppliedListener(std::function<void()> listener)
{
    const std::lock_guard<std::mutex> guard(lock);
    appliedListener = std::move(listener);
}

void StateTransactions::setMessageThreadPartListener(std::function<void(bool)> listener)
{
    const std::lock_guard<std::mutex> guard(lock);
    messageThreadPartListener = std::move(listener);
}

void StateTransactions::endApplying()
{
    applying = false;
    applier = {};
    applierNow = std::thread::id();
    ++turns;
}

void StateTransactions::tellApplied()
{
    std::function<void()> listener;
    {
        const std::lock_guard<std::mutex> guard(lock);
        listener = appliedListener;
    }
    if (listener != nullptr)
        listener();
}

void StateTransactions::collectPending()
{
    // The changes the collector makes collect nothing themselves: another thread that notes changes without
    // pause (an audio thread sending a program change in every block) would otherwise have each one nest a
    // further one, and every change it noted applied, where the last one noted decides.
    thread_local bool collecting = false;
    if (collecting)
        return;
    const juce::ScopedValueSetter<bool> inCollector(collecting, true);

    std::function<void()> collector;
    {
        const std::lock_guard<std::mutex> guard(lock);
        collector = pendingChangeCollector;
    }
    // What another thread saw is no part of the action under way here.
    const EditHistory::UserAction::Resumed noAction(0);
    if (collector != nullptr)
        collector();
}

void StateTransactions::runInline(Change& change)
{
    if (change.messageThreadPart != nullptr)
        change.messageThreadPart(false);
    else if (change.anyThreadPart != nullptr)
        change.anyThreadPart();
}

bool StateTransactions::isReady(const Waiting& waiting)
{
    return waiting.superseded || waiting.change.ready == nullptr || waiting.change.ready();
}

bool StateTransactions::isApplyingOnThisThread() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return applying && applier == std::this_thread::get_id();
}

bool StateTransactions::isUnderWay() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return applying || !queue.empty();
}

bool StateTransactions::make(Change change)
{
    // The audio thread hands what it saw over (a program change), it makes no change itself.
    jassert(!AudioThread::isCurrent());
    if (change.anyThreadPart == nullptr && change.messageThreadPart == nullptr)
        return true;
    ++changesMade;

    const bool messageThread = onMessageThread();
    // Part of the change under way on this thread (the load of a selection a program change makes).
    if (messageThread && !change.standsAlone && (change.ready == nullptr || change.ready()) &&
        isApplyingOnThisThread())
    {
        runInline(change);
        return true;
    }

    // What another thread saw before this change was made comes before it.
    collectPending();

    auto waiting = std::make_shared<Waiting>();
    waiting->change = std::move(change);
    waiting->madeBy = EditHistory::UserAction::current();

    if (messageThread)
    {
        bool insideAChange = false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            queue.push_back(waiting);
            insideAChange = applying && applier == std::this_thread::get_id();
        }
        if (insideAChange)
        {
            triggerAsyncUpdate();
        }
        else if (waiting->change.bringsWholeState)
        {
            // Finished on return: what another thread is setting ends first, then what waits, in order;
            // what cannot be applied yet never will be before this change, which lands over its work.
            {
                const std::lock_guard<std::mutex> guard(lock);
                for (auto& earlier : queue)
                    if (earlier != waiting && !isReady(*earlier))
                        earlier->superseded = true;
            }
            std::unique_lock<std::mutex> turn(valuesTurn, std::defer_lock);
            if (takeTurnWithin(turn, wholeStateWaitMs))
                applyWaitingInTurn();
            else
                triggerAsyncUpdate();
        }
        else
        {
            applyWaiting();
        }
        const std::lock_guard<std::mutex> guard(lock);
        return waiting->done;
    }

    // Another thread: its values are set here and now, so that the host finds them set when its call
    // returns; the message thread completes the change in its turn.
    const bool here =
        waiting->change.anyThreadPart != nullptr &&
        (waiting->change.bringsWholeState ? applyWholeStateHere(waiting) : applyValuesHere(waiting));
    if (!here)
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (waiting->change.result != nullptr)
        {
            // A save made while the change waits gets the state it is known to leave.
            committed = waiting->change.result(applying || resultsAhead > 0 ? committed : readState(), false);
            waiting->knownResult = true;
            ++resultsAhead;
            ++turns;
        }
        queue.push_back(waiting);
    }
    triggerAsyncUpdate();
    return false;
}

void StateTransactions::runAnyThreadPartHere(Waiting& waiting)
{
    {
        const juce::ScopeGuard ended{[this, &waiting]
                                     {
                                         const std::lock_guard<std::mutex> guard(lock);
                                         waiting.anyThreadPartDone = true;
                                         if (waiting.change.result != nullptr)
                                         {
                                             committed = waiting.change.result(committed, true);
                                             waiting.knownResult = true;
                                             ++resultsAhead;
                                         }
                                         endApplying();
                                     }};
        waiting.change.anyThreadPart();
    }
    tellApplied();
}

bool StateTransactions::applyValuesHere(const std::shared_ptr<Waiting>& waiting)
{
    // Only when nothing is ahead of the change: otherwise the message thread applies it whole in its turn.
    std::unique_lock<std::mutex> turn(valuesTurn, std::try_to_lock);
    if (!turn.owns_lock())
        return false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!queue.empty() || applying)
            return false;
        queue.push_back(waiting);
        beginApplying(readState());
    }
    runAnyThreadPartHere(*waiting);
    return true;
}

bool StateTransactions::applyWholeStateHere(const std::shared_ptr<Waiting>& waiting)
{
    // A change being applied ends first (the message thread's whole part, another thread's values); what
    // only waits is superseded: applied after this change, it would land over the state the host brought.
    std::unique_lock<std::mutex> turn(valuesTurn, std::defer_lock);
    if (!takeTurnWithin(turn, wholeStateWaitMs))
        return false;
    {
        const std::lock_guard<std::mutex> guard(lock);
        jassert(!applying);
        for (auto& earlier : queue)
            earlier->superseded = true;
        queue.push_back(waiting);
        // The state the changes already set leave: their known results, or the state as it stands.
        beginApplying(resultsAhead > 0 ? committed : readState());
    }
    runAnyThreadPartHere(*waiting);
    return true;
}

void StateTransactions::applyWaiting()
{
    jassert(onMessageThread());
    // Inside a change, the next one waits for its end.
    if (isApplyingOnThisThread())
        return;
    // Another thread sets values: it hands the rest over when done.
    std::unique_lock<std::mutex> turn(valuesTurn, std::try_to_lock);
    if (turn.owns_lock())
        applyWaitingInTurn();
}

void StateTransactions::applyWaitingInTurn()
{
    for (;;)
    {
        std::shared_ptr<Waiting> next;
        bool dropped = false;
        {
            const std::lock_guard<std::mutex> guard(lock);
            // This thread is inside a change already: the next one waits for its end.
            if (applying || queue.empty())
                return;
            next = queue.front();
            dropped = next->superseded;
            // It waits for what it needs, and the changes made after it wait behind it.
            if (!dropped && !isReady(*next))
                return;
            if (dropped)
            {
                queue.pop_front();
                if (next->knownResult)
                    --resultsAhead;
                next->done = true;
                ++turns;
            }
            else
            {
                beginApplying(resultsAhead > 0 ? committed : readState());
            }
        }
        if (dropped)
        {
            if (next->change.superseded != nullptr)
                next->change.superseded();
            continue;
        }

        std::function<void(bool)> partListener;
        {
            const std::lock_guard<std::mutex> guard(lock);
            partListener = messageThreadPartListener;
        }
        {
            const juce::ScopeGuard ended{[this, &next, &partListener]
                                         {
                                             if (partListener != nullptr)
                                                 partListener(false);
                                             const std::lock_guard<std::mutex> guard(lock);
                                             queue.pop_front();
                                             if (next->knownResult)
                                                 --resultsAhead;
                                             next->done = true;
                                             endApplying();
                                         }};
            if (partListener != nullptr)
                partListener(true);
            const EditHistory::UserAction::Resumed madeBy(next->madeBy);
            if (next->change.messageThreadPart != nullptr)
                next->change.messageThreadPart(next->anyThreadPartDone);
            else if (!next->anyThreadPartDone && next->change.anyThreadPart != nullptr)
                next->change.anyThreadPart();
        }
        tellApplied();
    }
}

juce::ValueTree StateTransactions::stateToSave() const
{
    // The state as it stands is read whole only when no change began or ended meanwhile; a change under
    // way is never read half done.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        juce::uint64 turn = 0;
        juce::ValueTree held;
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (applying || resultsAhead > 0)
                held = committed;
            turn = turns;
        }
        if (held.isValid())
            return held.createCopy();

        auto state = readState();
        const std::lock_guard<std::mutex> guard(lock);
        if (turn == turns && !applying && resultsAhead == 0)
            return state;
    }
    juce::ValueTree held;
    {
        const std::lock_guard<std::mutex> guard(lock);
        held = committed;
    }
    return held.createCopy();
}
