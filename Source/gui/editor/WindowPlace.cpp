#include "gui/editor/WindowPlace.h"

#include "gui/editor/Zorvan3AudioProcessorEditor.h"

namespace
{
// The window manager's answer to a place asked for comes within moments; a move seen later is another's.
constexpr juce::uint32 answerWithinMs = 2000;
} // namespace

bool WindowPlace::reportsFrame() const
{
    // A frame of nothing is what the framework says of a window with its own title bar, whatever the window
    // manager draws: none is reported.
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return true;
    const auto frame = peer->getFrameSizeIfPresent();
    return frame && !(*frame).isEmpty();
}

juce::BorderSize<int> WindowPlace::frameCounted() const
{
    if (auto* peer = window.getPeer())
        if (const auto known = peer->getFrameSizeIfPresent(); known && !(*known).isEmpty())
            return *known;
    return Zorvan3AudioProcessorEditor::leastWindowFrame();
}

void WindowPlace::noteAsked(juce::Point<int> topLeft)
{
    // A window not shown yet is placed by the window manager as it maps it, by rules of its own.
    if (!window.isShowing())
        return;
    placeAskedFor = topLeft;
    placeAskedAt = juce::Time::getMillisecondCounter();
}

void WindowPlace::resized()
{
    if (placing || !window.isOnDesktop() || reportsFrame())
        return;
    // The window manager's answer shows where it put the window; asked again by that offset, the window goes
    // back where it was. (Asked for twice at once, twm may take the second place as the window's own.)
    noteAsked(window.getScreenPosition());
}

void WindowPlace::moved()
{
    if (placing || !placeAskedFor.has_value())
        return;
    const auto asked = *placeAskedFor;
    placeAskedFor.reset();
    // A move down and right by no more than a frame, right after a place was asked for, is the window
    // manager's frame; anything else is the user's move or the window manager's own.
    const auto offset = window.getScreenPosition() - asked;
    if (juce::Time::getMillisecondCounter() - placeAskedAt > answerWithinMs || reportsFrame() ||
        offset.x < 0 || offset.y <= 0 || offset.x > 64 || offset.y > 128)
        return;
    unreportedOffset = offset;
    placeTopLeft(asked);
}

void WindowPlace::placeTopLeft(juce::Point<int> topLeft)
{
    const juce::ScopedValueSetter<bool> inPlacing(placing, true);
    const bool reported = reportsFrame();
    // Reported, the framework makes up for the frame itself.
    window.setTopLeftPosition(reported || !unreportedOffset.has_value() ? topLeft
                                                                        : topLeft - *unreportedOffset);
    if (!reported && !unreportedOffset.has_value())
        noteAsked(topLeft);
}

void WindowPlace::keepWithinScreen()
{
    if (!window.isOnDesktop())
        return;
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds());
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    screenKeptWithin = area;
    const auto outer = frameCounted().addedTo(window.getScreenBounds());
    // The right and lower edges first, so that a window larger than the screen shows its title bar.
    auto kept = outer;
    kept.setX(juce::jmax(area.getX(), juce::jmin(outer.getX(), area.getRight() - outer.getWidth())));
    kept.setY(juce::jmax(area.getY(), juce::jmin(outer.getY(), area.getBottom() - outer.getHeight())));
    if (kept != outer)
        placeTopLeft(window.getScreenPosition() + (kept.getPosition() - outer.getPosition()));
}
