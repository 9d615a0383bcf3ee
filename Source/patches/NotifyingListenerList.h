#pragma once

#include <algorithm>
#include <vector>

// A list of listeners, not owned, told from the most recently added to the first added. A listener
// removed during a notification is not called afterwards, and every other listener that was registered
// when the notification began is called exactly once, whatever the callbacks add or remove. (The
// framework's ListenerList can call a listener twice when an earlier one is removed mid-call.)
template <typename ListenerType> class NotifyingListenerList
{
public:
    // Adds the listener unless it is null or already present.
    void add(ListenerType* listener)
    {
        if (listener != nullptr && !contains(listener))
            listeners.push_back(listener);
    }

    void remove(ListenerType* listener)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

    bool contains(ListenerType* listener) const
    {
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    int size() const { return static_cast<int>(listeners.size()); }

    template <typename Callback> void call(Callback&& callback)
    {
        const auto snapshot = listeners;
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
            if (contains(*it))
                callback(**it);
    }

private:
    std::vector<ListenerType*> listeners;
};
