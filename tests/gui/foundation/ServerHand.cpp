#include "gui/foundation/ServerHand.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace test
{
namespace
{
Display* server(void* display)
{
    return static_cast<Display*>(display);
}

void keyEvent(Display* display, KeySym symbol, bool down)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
}
// The hand's requests name the framework's windows, which the framework may destroy before the server reads
// the request (an editor closing). The server's BadWindow for it reaches the hand's connection at its next
// round trip, where the default handler would end the process: such errors are let pass there for the
// round trip's length; any other error goes to the handler in place.
class GoneWindowsPass
{
public:
    explicit GoneWindowsPass(Display* d)
    {
        hand = d;
        previous = XSetErrorHandler(handle);
    }
    ~GoneWindowsPass()
    {
        XSetErrorHandler(previous);
        hand = nullptr;
    }
    GoneWindowsPass(const GoneWindowsPass&) = delete;
    GoneWindowsPass& operator=(const GoneWindowsPass&) = delete;

private:
    static int handle(Display* d, XErrorEvent* error)
    {
        if (d == hand && (error->error_code == BadWindow || error->error_code == BadDrawable))
            return 0;
        return previous != nullptr ? previous(d, error) : 0;
    }
    static inline Display* hand = nullptr;
    static inline XErrorHandler previous = nullptr;
};
} // namespace

ServerHand::ServerHand()
    : display(XOpenDisplay(nullptr))
{
}

ServerHand::~ServerHand()
{
    if (display != nullptr)
    {
        const GoneWindowsPass gone(server(display));
        XCloseDisplay(server(display));
    }
}

bool ServerHand::canAct() const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display != nullptr &&
           XTestQueryExtension(server(display), &eventBase, &errorBase, &major, &minor) != 0;
}

juce::Point<int> ServerHand::onScreen(juce::Component& c, juce::Point<int> p) const
{
    auto* peer = c.getPeer();
    if (peer == nullptr || display == nullptr)
        return {};
    const auto scale = static_cast<float>(peer->getPlatformScaleFactor());
    // Through the screen as the window sees it: the window's own component may be scaled by a transform,
    // which its local coordinates do not show but the window's pixels do.
    const auto inPeer = peer->getComponent().getLocalPoint(&c, p.toFloat()) * scale;
    int x = 0, y = 0;
    ::Window child = 0;
    const GoneWindowsPass gone(server(display));
    XTranslateCoordinates(server(display), reinterpret_cast<::Window>(peer->getNativeHandle()),
                          DefaultRootWindow(server(display)), juce::roundToInt(inPeer.x),
                          juce::roundToInt(inPeer.y), &x, &y, &child);
    return {x, y};
}

void ServerHand::moveTo(juce::Point<int> onTheScreen)
{
    auto* d = server(display);
    XTestFakeMotionEvent(d, DefaultScreen(d), onTheScreen.x, onTheScreen.y, CurrentTime);
}

void ServerHand::button(unsigned which, bool down, unsigned long afterMs)
{
    XTestFakeButtonEvent(server(display), which, down ? True : False, afterMs);
}

void ServerHand::click(unsigned which, unsigned long afterMs)
{
    button(which, true, afterMs);
    button(which, false);
}

void ServerHand::key(const char* name, bool down)
{
    keyEvent(server(display), XStringToKeysym(name), down);
}

void ServerHand::tap(const char* name)
{
    key(name, true);
    key(name, false);
}

void ServerHand::type(const juce::String& text)
{
    auto* d = server(display);
    for (const auto character : text)
    {
        // Printable ASCII: the keysym is the character.
        const auto symbol = static_cast<KeySym>(character);
        const bool shifted = XkbKeycodeToKeysym(d, XKeysymToKeycode(d, symbol), 0, 0) != symbol;
        if (shifted)
            keyEvent(d, XK_Shift_L, true);
        keyEvent(d, symbol, true);
        keyEvent(d, symbol, false);
        if (shifted)
            keyEvent(d, XK_Shift_L, false);
    }
}

void ServerHand::send()
{
    const GoneWindowsPass gone(server(display));
    XSync(server(display), False);
}

void ServerHand::wake(juce::Component& c)
{
    auto* peer = c.getPeer();
    if (peer == nullptr || display == nullptr)
        return;
    const GoneWindowsPass gone(server(display));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = reinterpret_cast<::Window>(peer->getNativeHandle());
    event.xclient.message_type = XInternAtom(server(display), "ZORVAN_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent(server(display), event.xclient.window, False, NoEventMask, &event);
    XFlush(server(display));
}
} // namespace test
