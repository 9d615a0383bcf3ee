#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Runs a refresh of the GUI on the message thread: at once when asked there, otherwise once, soon, through
    an asynchronous update. Trees such as "processor_data" may change, or be replaced by a restored project,
    on a host's thread; panels look at them again here instead of touching components on that thread.
*/
class MessageThreadRefresh : private juce::AsyncUpdater
{
public:
    explicit MessageThreadRefresh(std::function<void()> refreshFunction)
        : refresh(std::move(refreshFunction))
    {
    }
    ~MessageThreadRefresh() override { cancelPendingUpdate(); }

    void request()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            refresh();
        else
            triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override { refresh(); }

    std::function<void()> refresh;

    JUCE_DECLARE_NON_COPYABLE(MessageThreadRefresh)
};
