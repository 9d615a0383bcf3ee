/*
 * Asks the X server, over a connection separate from JUCE's, where a component's window and its
 * window manager frame stand, and changes the screen mode through xrandr for an object's lifetime.
 * The frame is looked up by the first query that finds the window viewable, then kept. Moves are
 * listened for only from that moment, so earlier ones are not reported. Without a display or a
 * window, the queries return empty results.
 */
#include "gui/editor/ServerFrames.h"

#include <X11/Xlib.h>

#include <optional>

namespace test
{
namespace
{
Display* server(void* display)
{
    return static_cast<Display*>(display);
}

// Runs xrandr with the arguments; its output, or nothing where it failed.
std::optional<juce::String> xrandr(const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command{"xrandr"};
    command.addArray(arguments);
    if (!process.start(command))
        return std::nullopt;
    // Reading to the end comes before the wait: a child blocked on a full pipe would never exit,
    // and the wait has no timeout.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(-1);
    if (process.getExitCode() != 0)
        return std::nullopt;
    return output;
}
} // namespace

ServerFrames::ServerFrames(juce::Component& shown)
    : display(XOpenDisplay(nullptr))
{
    // An X window id is valid on every connection to the same server, so JUCE's handle works on
    // this one.
    if (auto* peer = shown.getPeer())
        window = reinterpret_cast<::Window>(peer->getNativeHandle());
}

ServerFrames::~ServerFrames()
{
    if (display != nullptr)
        XCloseDisplay(server(display));
}

// A false result stores nothing, so a caller can ask again once the window is mapped.
bool ServerFrames::framed()
{
    if (display == nullptr || window == 0)
        return false;
    if (frameWindow != 0)
        return true;
    auto* d = server(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    // Shown, the window is the window manager's: the frame is the window's ancestor that is a child of the
    // root, or the window itself where the window manager draws nothing around it.
    auto ancestor = window;
    // With window 30 inside frame 20 inside root 10, the first pass climbs to 20 and the second
    // stops there, as its parent is the root.
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, ancestor, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            break;
        ancestor = parent;
    }
    frameWindow = ancestor;
    // The sync makes the server handle the selection before this returns, so every later move is
    // queued.
    XSelectInput(d, frameWindow, StructureNotifyMask);
    XSync(d, False);
    return true;
}

juce::Rectangle<int> ServerFrames::frame()
{
    if (!framed())
        return {};
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(server(display), frameWindow, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    // X reports the size without the border: 800 wide with a border of 2 gives 804.
    return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
}

juce::Rectangle<int> ServerFrames::windowBounds()
{
    if (display == nullptr || window == 0)
        return {};
    auto* d = server(display);
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // The geometry's position is relative to the parent, so the translation overwrites x and y
    // with root coordinates.
    if (XGetGeometry(d, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        XTranslateCoordinates(d, window, root, 0, 0, &x, &y, &child) == 0)
        return {};
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

// Empties the queue, so each call returns only what came after the last. A resize in place also
// adds an entry.
std::vector<juce::Point<int>> ServerFrames::placesSince()
{
    std::vector<juce::Point<int>> places;
    if (!framed())
        return places;
    auto* d = server(display);
    // Every event the server made before this round trip is in the queue after it.
    XSync(d, False);
    while (XPending(d) > 0)
    {
        XEvent event{};
        XNextEvent(d, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == frameWindow)
            places.emplace_back(event.xconfigure.x, event.xconfigure.y);
    }
    return places;
}

void ServerFrames::wake()
{
    if (display == nullptr || window == 0)
        return;
    auto* d = server(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "ZORVAN_TEST_WAKE", False);
    event.xclient.format = 32;
    // With no event mask, the server delivers the event to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

ShrunkScreen::ShrunkScreen(int width, int height)
{
    // The connected output, and the mode it shows now (marked "*").
    const auto state = xrandr({});
    if (!state)
        return;
    for (const auto& line : juce::StringArray::fromLines(*state))
    {
        // The leading space keeps "disconnected" from matching.
        if (output.isEmpty() && line.contains(" connected"))
            output = line.upToFirstOccurrenceOf(" ", false, false);
        else if (output.isNotEmpty() && previousMode.isEmpty() && line.contains("*"))
            previousMode = line.trim().upToFirstOccurrenceOf(" ", false, false);
    }
    if (output.isEmpty() || previousMode.isEmpty())
        return;
    const auto mode = juce::String(width) + "x" + juce::String(height);
    // A mode made before, by an earlier shrink of the process, stays: making or adding it again fails.
    xrandr({"--newmode", mode, "0", juce::String(width), "0", "0", "0", juce::String(height), "0", "0", "0"});
    xrandr({"--addmode", output, mode});
    // Only this call decides success, since the two before it may fail harmlessly when the mode
    // exists.
    ok = xrandr({"--output", output, "--mode", mode, "--fb", mode}).has_value();
}

ShrunkScreen::~ShrunkScreen()
{
    if (output.isNotEmpty() && previousMode.isNotEmpty())
        xrandr({"--output", output, "--mode", previousMode, "--fb", previousMode});
}
} // namespace test
