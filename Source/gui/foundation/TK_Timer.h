#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A timer that runs a function each tick and stops itself once the function returns true (or is empty).
class TK_Timer : public juce::Timer
{
public:
    TK_Timer() = default;
    ~TK_Timer() override;

    void timerCallback() override;

    std::function<bool()> callback;

private:
    JUCE_DECLARE_NON_COPYABLE(TK_Timer)
};
