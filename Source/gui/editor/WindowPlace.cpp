#include "gui/editor/WindowPlace.h"

#include "gui/editor/Zorvan3AudioProcessorEditor.h"

namespace
{
// The window manager's answer to a place asked for comes within moments; a move seen later is another's.
constexpr juce::uint32 answerWithinMs = 2000;
// A frame's border and title bar: a window put further from the place asked for was placed by other rules.
constexpr int largestFrameAcross = 64;
constexpr int largestFrameDown = 128;
// Places asked for again after an answer elsewhere than wanted.
constexpr int mostTries = 4;

bool couldBeFrame(juce::Point<int> offset)
{
    return std::abs(offset.x) <= largestFrameAcross && offset.y >= 0 && offset.y <= largestFrameDown;
}
} // namespace

WindowPlace::WindowPlace(juce::ResizableWindow& windowToKeep)
    : window(windowToKeep)
{
    window.addComponentListener(this);
    ScreenWatch::addListener(*this);
}

WindowPlace::~WindowPlace()
{
    ScreenWatch::removeListener(*this);
    window.removeComponentListener(this);
}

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

std::optional<WindowPlace::Request> WindowPlace::waiting() const
{
    if (request && juce::Time::getMillisecondCounter() - request->at <= answerWithinMs)
        return request;
    return std::nullopt;
}

juce::Point<int> WindowPlace::getTopLeft() const
{
    const auto pending = waiting();
    return pending ? pending->wanted : window.getPosition();
}

void WindowPlace::setBounds(juce::Rectangle<int> wanted)
{
    // The framework sets the window again where it believes it is: while a place is on its way, that is the
    // place asked for, not the one wanted.
    if (const auto pending = waiting(); pending && wanted.getPosition() == window.getPosition())
        wanted.setPosition(pending->wanted);
    const bool resized = wanted.getWidth() != window.getWidth() || wanted.getHeight() != window.getHeight();
    if (window.isOnDesktop() && window.isShowing() && !reportsFrame())
    {
        const auto pending = waiting();
        ask(wanted, 0, pending ? std::optional<juce::Point<int>>(pending->asked) : std::nullopt);
    }
    else
    {
        // Reported, the framework makes up for the frame itself; a window not shown yet is placed as it
        // shows.
        const juce::ScopedValueSetter<bool> inPlacing(placing, true);
        window.setBounds(wanted);
    }
    if (resized)
        keepWithinScreen();
}

void WindowPlace::ask(juce::Rectangle<int> wanted, int tries, std::optional<juce::Point<int>> earlier)
{
    const auto offset = unreportedOffset.value_or(juce::Point<int>());
    const bool alone = !waiting().has_value();
    {
        const juce::ScopedValueSetter<bool> inPlacing(placing, true);
        window.setBounds(wanted - offset);
    }
    request = Request{wanted.getPosition() - offset,
                      wanted.getPosition(),
                      juce::Time::getMillisecondCounter(),
                      alone,
                      tries,
                      earlier};
}

bool WindowPlace::contentResized(juce::Component* child)
{
    if (child == nullptr || child != window.getContentComponent())
        return false;
    const auto border = window.getContentComponentBorder();
    const auto topLeft = getTopLeft();
    setBounds({topLeft.x, topLeft.y, child->getWidth() + border.getLeftAndRight(),
               child->getHeight() + border.getTopAndBottom()});
    return true;
}

void WindowPlace::componentVisibilityChanged(juce::Component&)
{
    // Shown, the window is placed by the window manager, which shows its offset where it honours the place
    // asked for (twm does, as the framework asks for it with the place a user gave).
    if (window.isVisible() && window.isOnDesktop() && !reportsFrame())
        request = Request{
            window.getPosition(), window.getPosition(), juce::Time::getMillisecondCounter(), true, 0, {}};
}

void WindowPlace::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    if (placing)
        return;
    if (wasMoved)
        answered();
    if (wasResized)
    {
        // The framework asked for the new size at the window's top left: where the window manager puts the
        // window for it, the window is asked back.
        if (!waiting() && window.isShowing() && !reportsFrame())
            request = Request{
                window.getPosition(), window.getPosition(), juce::Time::getMillisecondCounter(), true, 0, {}};
        keepWithinScreen();
    }
}

void WindowPlace::answered()
{
    const auto pending = waiting();
    const auto at = window.getPosition();
    // The answer to the place asked for before, read after this one was asked for (the framework reads where
    // the window is as it hears of a move): this one's answer is still to come.
    if (pending && pending->earlier && unreportedOffset && at != pending->wanted &&
        at == *pending->earlier + *unreportedOffset)
        return;
    request.reset();
    const auto now = juce::Time::getMillisecondCounter();
    if (!pending)
    {
        // twm may apply a place it answered once more, moments later, as if asked for the window's own: a
        // move by just its offset from there is that, and the window is asked back.
        if (lastAnswer && unreportedOffset && now - lastAnswer->at <= answerWithinMs &&
            at == lastAnswer->wanted + *unreportedOffset && lastAnswer->tries < mostTries && !reportsFrame())
            ask(window.getBounds().withPosition(lastAnswer->wanted), lastAnswer->tries + 1, std::nullopt);
        lastAnswer.reset();
        return;
    }
    if (at == pending->wanted)
        lastAnswer = Request{pending->asked, pending->wanted, now, true, pending->tries, {}};
    if (at == pending->wanted || !pending->alone || pending->tries >= mostTries || reportsFrame())
        return;
    const auto offset = at - pending->asked;
    if (!couldBeFrame(offset))
        return;
    unreportedOffset = offset;
    ask(window.getBounds().withPosition(pending->wanted), pending->tries + 1, pending->asked);
}

void WindowPlace::screensChecked()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(
        window.getBounds().withPosition(getTopLeft()));
    if (display != nullptr && display->userArea != screenKeptWithin)
        keepWithinScreen();
}

void WindowPlace::keepWithinScreen()
{
    if (!window.isOnDesktop())
        return;
    const auto bounds = window.getBounds().withPosition(getTopLeft());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(bounds);
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    screenKeptWithin = area;
    const auto outer = frameCounted().addedTo(bounds);
    // The right and lower edges first, so that a window larger than the screen shows its title bar.
    auto kept = outer;
    kept.setX(juce::jmax(area.getX(), juce::jmin(outer.getX(), area.getRight() - outer.getWidth())));
    kept.setY(juce::jmax(area.getY(), juce::jmin(outer.getY(), area.getBottom() - outer.getHeight())));
    if (kept != outer)
        setBounds(bounds + (kept.getPosition() - outer.getPosition()));
}
