#include "gui/editor/ScreenWatch.h"

#include <memory>

namespace
{
std::unique_ptr<ScreenWatch>& theWatch()
{
    static std::unique_ptr<ScreenWatch> watch;
    return watch;
}
} // namespace

std::function<void()> ScreenWatch::readDisplays = []
{ const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh(); };

void ScreenWatch::addListener(Listener& listener)
{
    // A plug-in's window may be built by the host's thread while it holds the message manager's lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto& watch = theWatch();
    if (watch == nullptr)
    {
        watch.reset(new ScreenWatch());
        watch->startTimer(1000);
    }
    watch->listeners.addIfNotAlreadyThere(&listener);
}

void ScreenWatch::removeListener(Listener& listener)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto& watch = theWatch();
    if (watch == nullptr)
        return;
    watch->listeners.removeFirstMatchingValue(&listener);
    // No window left to keep within its screen: nothing reads the displays.
    if (watch->listeners.isEmpty())
        watch.reset();
}

void ScreenWatch::check()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (readDisplays)
        readDisplays();
    // A listener may go, or another come, while the others look: each is asked once, while it is listening.
    auto& watch = theWatch();
    if (watch == nullptr)
        return;
    const auto asked = watch->listeners;
    for (auto* listener : asked)
        if (theWatch() != nullptr && theWatch()->listeners.contains(listener))
            listener->screensChecked();
}
