#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <thread>
#include <vector>

// A list of listeners, not owned, told from the most recently added to the first added, that may be
// notified on one thread while listeners are added or removed on another.
//
// No lock is held while a listener is called, so a callback may add or remove listeners (itself included)
// and may run while another thread notifies too. A listener removed during a notification is not called
// afterwards, and every other listener registered when the notification began is called exactly once.
// remove() returns only when no other thread is still inside a callback of that listener, so a listener
// that removes itself in its destructor is never called once destroyed. A callback running on another
// thread must therefore not wait for the thread that removes its listener.
template <typename ListenerType> class ConcurrentListenerList
{
public:
    // Adds the listener unless it is null or already present.
    void add(ListenerType* listener)
    {
        if (listener == nullptr)
            return;
        const juce::ScopedLock sl(lock);
        if (!containsLocked(listener))
            listeners.push_back(listener);
    }

    void remove(ListenerType* listener)
    {
        {
            const juce::ScopedLock sl(lock);
            listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        }

        // A call that began before the removal may still be running on another thread.
        const auto self = std::this_thread::get_id();
        for (;;)
        {
            {
                const juce::ScopedLock sl(lock);
                const bool busyElsewhere = std::any_of(
                    calls.begin(), calls.end(),
                    [listener, self](const Call& c) { return c.listener == listener && c.thread != self; });
                if (!busyElsewhere)
                    return;
            }
            std::this_thread::yield();
        }
    }

    bool contains(ListenerType* listener) const
    {
        const juce::ScopedLock sl(lock);
        return containsLocked(listener);
    }

    int size() const
    {
        const juce::ScopedLock sl(lock);
        return static_cast<int>(listeners.size());
    }

    template <typename Callback> void call(Callback&& callback)
    {
        const auto snapshot = [this]
        {
            const juce::ScopedLock sl(lock);
            return listeners;
        }();

        const auto self = std::this_thread::get_id();
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        {
            auto* listener = *it;
            {
                const juce::ScopedLock sl(lock);
                if (!containsLocked(listener))
                    continue;
                calls.push_back({listener, self});
            }

            callback(*listener);

            const juce::ScopedLock sl(lock);
            const auto done = std::find_if(calls.begin(), calls.end(),
                                           [listener, self](const Call& c)
                                           { return c.listener == listener && c.thread == self; });
            if (done != calls.end())
                calls.erase(done);
        }
    }

private:
    struct Call
    {
        ListenerType* listener;
        std::thread::id thread;
    };

    bool containsLocked(ListenerType* listener) const
    {
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    mutable juce::CriticalSection lock;
    std::vector<ListenerType*> listeners;
    std::vector<Call> calls;
};
