#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    Keeps a window of its own on the desktop whole within its screen and in its place, whatever the window
    manager reports of the frame it draws around it. A window manager that reports no frame (twm) still draws
    one, and takes a place asked for as its frame's, where the framework asks for the window's own: each
    resize would move the window down by a title bar, and a window kept within its screen by its own edges
    would end a title bar below it. Such a window is kept within its screen with the least frame a window
    manager draws, and its places are asked for by the offset the window manager showed the first time it
    moved the window away from a place asked for.

    The window calls resized, moved and keepWithinScreen from its own overrides. Message thread.
*/
class WindowPlace
{
public:
    explicit WindowPlace(juce::Component& windowToKeep)
        : window(windowToKeep)
    {
    }

    /** The window's size changed (the framework has asked for it at the window's top left). */
    void resized();
    /** The window moved. */
    void moved();
    /** Moves the window, with its frame, within the screen it is on where it reaches past it. */
    void keepWithinScreen();

    /** The frame counted around the window: the one reported, or at least the least one drawn. */
    juce::BorderSize<int> frameCounted() const;
    /** Where the window manager puts the window beyond a place asked for, once seen. */
    std::optional<juce::Point<int>> getUnreportedOffset() const noexcept { return unreportedOffset; }
    /** The screen area the window was last kept within. */
    juce::Rectangle<int> getScreenKeptWithin() const noexcept { return screenKeptWithin; }

private:
    bool reportsFrame() const;
    void placeTopLeft(juce::Point<int> topLeft);
    void noteAsked(juce::Point<int> topLeft);

    juce::Component& window;
    juce::Rectangle<int> screenKeptWithin;
    std::optional<juce::Point<int>> placeAskedFor;
    juce::uint32 placeAskedAt = 0;
    std::optional<juce::Point<int>> unreportedOffset;
    bool placing = false;
};
