#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Tells the windows of the editor when the screens may have changed, so that each keeps itself within the
    screen it is on: a screen made smaller, unplugged or rearranged while the window is open, or a window
    moved by its host onto another screen without a move of its own (a plug-in's window lies inside the
    host's, which moves it). The framework reads the list of displays once on this system and is told of no
    change; the watch reads it again once a second while any window listens, and asks every listener to look
    at its screen.

    Message thread only (or a thread holding the message manager's lock, as a host's thread that builds a
    plug-in's window does).
*/
class ScreenWatch : private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The displays were read again; the listener looks whether its screen changed. */
        virtual void screensChecked() = 0;
    };

    static void addListener(Listener& listener);
    static void removeListener(Listener& listener);

    /** Reads the displays again and asks every listener to look at its screen; what the timer does. */
    static void check();

    /** How the displays are read again: the framework's reading unless a test puts its own screens. */
    static std::function<void()> readDisplays;

private:
    ScreenWatch() = default;
    void timerCallback() override { check(); }

    juce::Array<Listener*> listeners;
};
