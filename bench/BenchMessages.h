#pragma once

namespace juce
{
// The framework's own step of its message loop: runs what is queued, or answers false at once.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace bench
{
// Runs what is queued for the message thread, as its loop would before the window paints.
inline void runQueuedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
} // namespace bench
