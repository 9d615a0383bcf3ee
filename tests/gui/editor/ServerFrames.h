#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace test
{
/**
    The window manager's frame around a window of the framework, as the private X server of the tests on
    screen (TEST_ON_SCREEN) has it, seen from a connection of its own: where the frame is, and every place the
    window manager gave it since it was found, in order.
*/
class ServerFrames
{
public:
    explicit ServerFrames(juce::Component& window);
    ~ServerFrames();
    ServerFrames(const ServerFrames&) = delete;
    ServerFrames& operator=(const ServerFrames&) = delete;

    /** Whether the window is shown, in a frame of the window manager's or none, which is then watched. */
    bool framed();
    /** The frame with its border, in the screen's pixels. */
    juce::Rectangle<int> frame();
    /** The window's own bounds on the screen. */
    juce::Rectangle<int> windowBounds();
    /** Every top left the window manager gave the frame since the last call (or since it was found). */
    std::vector<juce::Point<int>> placesSince();
    /** Sends the window an event of no meaning to it: the framework reads its connection when the server
        sends something, and the window manager's answer may already wait in the connection's queue unread. */
    void wake();

private:
    void* display;
    unsigned long window = 0;
    unsigned long frameWindow = 0;
};

/** The private server's screen made smaller for the scope through RandR, as a laptop's lid closed on a larger
    screen makes it, then given back its size. */
class ShrunkScreen
{
public:
    ShrunkScreen(int width, int height);
    ~ShrunkScreen();
    ShrunkScreen(const ShrunkScreen&) = delete;
    ShrunkScreen& operator=(const ShrunkScreen&) = delete;

    /** Whether the server took the size. */
    bool taken() const noexcept { return ok; }

private:
    juce::String output;
    juce::String previousMode;
    bool ok = false;
};
} // namespace test
