#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
/**
    The X server's own mouse and keyboard (XTEST), moved as a user's hand moves them, for the tests that run
    on a private server (TEST_ON_SCREEN). What it makes reaches the server in order; send() waits until the
    server has handled it, so that the editor's connection holds every event made before. Keys are named as
    the server names them ("Up", "Page_Down", "Return", "Control_L", "a").
*/
class ServerHand
{
public:
    ServerHand();
    ~ServerHand();
    ServerHand(const ServerHand&) = delete;
    ServerHand& operator=(const ServerHand&) = delete;

    /** Whether there is a server that takes made-up input. */
    bool canAct() const;

    /** Where a point of a component on the desktop lies on the server's screen. */
    juce::Point<int> onScreen(juce::Component& c, juce::Point<int> p) const;

    void moveTo(juce::Point<int> onTheScreen);
    /** 1 left, 2 middle, 3 right; 4 and 5 a notch of the wheel up and down. The server makes the event
        afterMs after the one before (the pace of a hand: a double click's clicks, a wheel's notches), so
        that the times the window reads from the events are those of a hand, however busy this process is. */
    void button(unsigned which, bool down, unsigned long afterMs = 0);
    void click(unsigned which = 1, unsigned long afterMs = 0);
    void key(const char* name, bool down);
    void tap(const char* name);
    /** Printable ASCII, with Shift where the character needs it. */
    void type(const juce::String& text);
    void send();
    /** An event of no meaning to the component's window, so that its connection has something to read. */
    void wake(juce::Component& c);

private:
    void* display;
};
} // namespace test
