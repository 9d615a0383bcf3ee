#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    A named value with an on-change function and listeners. Setting a different value stores it, calls the
    on-change function, then tells every listener at once on the calling thread, the newest listener first.

    Listeners are added while the owners are built and removed when they go; on the audio thread the value
    only changes and notifies, which neither allocates nor locks. An asynchronous update, when one is
    triggered, tells the listeners again on the message thread.
*/
template <typename T> class TK_Value : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueChanged(TK_Value<T>& value) = 0;
    };

    TK_Value() = default;
    explicit TK_Value(juce::String valueName)
        : name(std::move(valueName))
    {
    }

    ~TK_Value() override { cancelPendingUpdate(); }

    void setValue(T newValue)
    {
        if (newValue == value)
            return;
        value = newValue;
        if (onChange)
            onChange(newValue);
        notifyListeners();
    }

    T getValue() const noexcept { return value; }

    void addListener(Listener* listener) { listeners.addIfNotAlreadyThere(listener); }
    void removeListener(Listener* listener) { listeners.removeAllInstancesOf(listener); }

    const juce::String& getName() const noexcept { return name; }
    void setName(juce::String newName) { name = std::move(newName); }

    std::function<void(T)> onChange;

private:
    void handleAsyncUpdate() override { notifyListeners(); }

    void notifyListeners()
    {
        for (int i = listeners.size(); --i >= 0;)
            if (i < listeners.size())
                listeners.getUnchecked(i)->valueChanged(*this);
    }

    T value{};
    juce::String name;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE(TK_Value)
};
