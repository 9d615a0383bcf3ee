/*
 * Frees value trees and other shared objects on a low-priority thread, so that the caller does not
 * pay for tearing them down. Callers move them into incoming lists; the thread takes those lists
 * over whole and keeps each tree until nobody else refers to any node of it, or until keepMs has
 * passed. One lock guards the lists and the counts, and one condition variable wakes both the
 * thread and those waiting for it to be idle.
 */
#include "patches/LibraryRetirement.h"

#include <algorithm>

namespace
{
constexpr int pollMs = 20;

// Counted with the handle the caller holds (and, below the top, the parent's own reference).
bool heldOnlyBelow(const juce::ValueTree& tree, int expected)
{
    if (tree.getReferenceCount() != expected)
        return false;
    for (int i = 0; i < tree.getNumChildren(); ++i)
        // The child's handle made here is one more reference: the parent's and this one.
        if (!heldOnlyBelow(tree.getChild(i), 2))
            return false;
    return true;
}
} // namespace

LibraryRetirement::LibraryRetirement()
    : juce::Thread("LibraryRetirement")
{
    startThread(juce::Thread::Priority::low);
}

LibraryRetirement::~LibraryRetirement()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        closing = true;
    }
    changed.notify_all();
    stopThread(-1);
}

bool LibraryRetirement::heldOnlyBy(const juce::ValueTree& tree)
{
    // An invalid tree counts 0 references, not 1, so it stays until keepMs has passed.
    return heldOnlyBelow(tree, 1);
}

void LibraryRetirement::retire(std::vector<juce::ValueTree> trees, std::shared_ptr<void> rest)
{
    if (trees.empty() && rest == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto now = juce::Time::getMillisecondCounter();
        incoming.reserve(incoming.size() + trees.size());
        for (auto& tree : trees)
            incoming.push_back({std::move(tree), now});
        if (rest != nullptr)
            incomingRest.push_back(std::move(rest));
    }
    trees.clear();
    changed.notify_all();
}

void LibraryRetirement::waitUntilIdle()
{
    std::unique_lock<std::mutex> guard(lock);
    // The held trees are local to run(): busy covers a batch between leaving the lists and being
    // counted in heldCount.
    changed.wait(
        guard, [this]
        { return closing || (incoming.empty() && incomingRest.empty() && busy == 0 && heldCount == 0); });
}

void LibraryRetirement::run()
{
    std::vector<Held> held;
    for (;;)
    {
        std::vector<Held> arrived;
        std::vector<std::shared_ptr<void>> rest;
        bool closingNow = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            // Nothing signals when an outside handle goes, so held trees are looked at again every
            // 20 ms.
            if (held.empty())
                changed.wait(guard, [this] { return closing || !incoming.empty() || !incomingRest.empty(); });
            else
                changed.wait_for(guard, std::chrono::milliseconds(pollMs),
                                 [this] { return closing || !incoming.empty() || !incomingRest.empty(); });
            arrived.swap(incoming);
            rest.swap(incomingRest);
            closingNow = closing;
            ++busy;
        }
        // The rest first: it may hold retired trees, which then are held here alone.
        rest.clear();
        held.insert(held.end(), std::make_move_iterator(arrived.begin()),
                    std::make_move_iterator(arrived.end()));
        arrived.clear();

        const auto now = juce::Time::getMillisecondCounter();
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [closingNow, now](Held& item)
                                  {
                                      // Unsigned subtraction survives the counter's wrap: since
                                      // 4294967290 and now 10 give 16 ms. The walk over the tree
                                      // comes last, as the costliest test.
                                      if (!closingNow &&
                                          now - item.since < static_cast<juce::uint32>(keepMs) &&
                                          !heldOnlyBy(item.tree))
                                          return false;
                                      // Freed without the lock, so a long teardown never blocks
                                      // retire().
                                      item.tree = {};
                                      return true;
                                  }),
                   held.end());
        {
            const std::lock_guard<std::mutex> guard(lock);
            --busy;
            heldCount = held.size();
            // Whatever arrived during the last pass gets another round before the thread ends.
            if (closingNow && incoming.empty() && incomingRest.empty())
                break;
        }
        changed.notify_all();
    }
    changed.notify_all();
}
