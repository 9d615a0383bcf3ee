#pragma once

#include "gui/editor/ScreenWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    Keeps a window of its own on the desktop whole within its screen and in its place, whatever the window
    manager reports of the frame it draws around it.

    A window manager that reports no frame (twm) still draws one, and takes a place asked for as its frame's,
    where the framework asks for the window's own: each resize would move the window down by a title bar (the
    framework asks for the new size at the window's top left), and a window kept within its screen by its own
    edges would end a title bar below it. So the window is kept within its screen with at least the least
    frame a window manager draws, and every place is asked for by the offset the window manager puts a window
    beyond a place asked for: the window shows at once where it is wanted, and a resize keeps its top left.

    The offset is seen as the window is first shown, where the window manager puts it beyond the place asked
    for, and the window is asked back to its place by it. The answer to each place asked for shows the offset
    again: where the window manager put the window elsewhere than wanted (twm places a window being shown a
    little otherwise than one it moves), it is asked again by what it showed. So the window takes its place
    as it opens, before the user does anything, and keeps it from then on.

    The window's changes of size that its content makes (a view switch) come here, from the window's
    childBoundsChanged. A size set otherwise (a drag of the window's border) is asked for by the framework at
    the window's top left: the window is asked back once the window manager has answered. It keeps the window
    within its screen after a change of the window's size or of the screens (ScreenWatch), never after the
    user moved it. Message thread.
*/
class WindowPlace : private juce::ComponentListener, private ScreenWatch::Listener
{
public:
    explicit WindowPlace(juce::ResizableWindow& windowToKeep);
    ~WindowPlace() override;

    /** Sets the window's bounds (its own, without the frame), asked for so that it shows there. */
    void setBounds(juce::Rectangle<int> wanted);
    /** The window's content component changed its size: sizes the window around it, keeping the window's top
        left. False when the child is not the content component, which the window then handles as before. */
    bool contentResized(juce::Component* child);
    /** Moves the window, with its frame, within the screen it is on where it reaches past it. */
    void keepWithinScreen();

    /** The place asked for of the window manager that has not answered yet, if any. */
    std::optional<juce::Point<int>> getPlaceAskedFor() const
    {
        const auto pending = waiting();
        return pending ? std::optional<juce::Point<int>>(pending->asked) : std::nullopt;
    }
    /** Where the window is, or will be once the window manager has answered the place asked for. */
    juce::Point<int> getTopLeft() const;
    /** The frame counted around the window: the one reported, or at least the least one drawn. */
    juce::BorderSize<int> frameCounted() const;
    /** Where the window manager puts the window beyond a place asked for, once seen. */
    std::optional<juce::Point<int>> getUnreportedOffset() const noexcept { return unreportedOffset; }
    /** The screen area the window was last kept within. */
    juce::Rectangle<int> getScreenKeptWithin() const noexcept { return screenKeptWithin; }

private:
    // A place asked for that the window manager has not answered yet.
    struct Request
    {
        juce::Point<int> asked;
        juce::Point<int> wanted;
        juce::uint32 at = 0;
        // Asked for while no other request was waiting: its answer shows the window manager's offset.
        bool alone = true;
        int tries = 0;
        // The place asked for before, whose answer may still come.
        std::optional<juce::Point<int>> earlier;
    };

    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component&) override;
    void screensChecked() override;

    bool reportsFrame() const;
    void answered();
    void ask(juce::Rectangle<int> wanted, int tries, std::optional<juce::Point<int>> earlier);
    std::optional<Request> waiting() const;

    juce::ResizableWindow& window;
    juce::Rectangle<int> screenKeptWithin;
    std::optional<Request> request;
    // The last place the window manager put the window where wanted, when.
    std::optional<Request> lastAnswer;
    std::optional<juce::Point<int>> unreportedOffset;
    bool placing = false;
};
