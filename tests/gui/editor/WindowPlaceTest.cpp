#include "TestDisplay.h"
#include "TestHelpers.h"
#include "gui/editor/ScreenWatch.h"
#include "gui/editor/WindowPlace.h"

#include <gtest/gtest.h>

#include <functional>

// The rule: a window of its own keeps within its screen and in its place whatever the window manager reports
// of its frame. On the suite's private server, twm draws a title bar around every window and reports none;
// a window with the framework's own title bar (as the Standalone's) is said by the framework to have no
// frame at all. Resized again and again, it stays where it was; on a screen that shrinks, it moves within it
// with its frame.

namespace window_place
{
// A window as the Standalone's: the framework's title bar, its place kept by WindowPlace.
class KeptWindow : public juce::DocumentWindow
{
public:
    KeptWindow()
        : juce::DocumentWindow("Kept", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false)
    {
        setUsingNativeTitleBar(false);
        setResizable(true, false);
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        place.resized();
        place.keepWithinScreen();
    }
    void moved() override
    {
        juce::DocumentWindow::moved();
        place.moved();
    }

    WindowPlace place{*this};
};

// The window's top left once it has stood still for a few rounds of the message loop.
juce::Point<int> settledPosition(juce::Component& window)
{
    juce::Point<int> last{-1, -1};
    int still = 0;
    test::pumpUntil(
        [&]
        {
            test::pumpMessages(20);
            const auto now = window.getScreenPosition();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        });
    return last;
}

// Screens the test puts in place of the desktop's, kept while the displays are read again.
class ScopedScreen
{
public:
    explicit ScopedScreen(juce::Rectangle<int> userArea)
        : displays(const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()))
        , previous(displays.displays)
        , previousReading(ScreenWatch::readDisplays)
    {
        ScreenWatch::readDisplays = [] {};
        displays.displays.clear();
        juce::Displays::Display screen;
        screen.isMain = true;
        screen.totalArea = userArea;
        screen.userArea = userArea;
        screen.topLeftPhysical = userArea.getPosition();
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays.displays.add(screen);
    }
    ~ScopedScreen()
    {
        displays.displays = previous;
        ScreenWatch::readDisplays = previousReading;
    }

private:
    juce::Displays& displays;
    juce::Array<juce::Displays::Display> previous;
    std::function<void()> previousReading;
};

TEST_ON_SCREEN(WindowPlace, UnderAWindowManagerThatReportsNoFrameResizesKeepTheWindowsPlace)
{
    KeptWindow window;
    window.setBounds(200, 300, 500, 300);
    window.addToDesktop(window.getDesktopWindowStyleFlags());
    window.setVisible(true);
    const auto start = settledPosition(window);
    // Six view switches: taller, shorter, taller... each ends where the window was.
    for (int i = 0; i < 6; ++i)
    {
        window.setSize(500, i % 2 == 0 ? 420 : 300);
        EXPECT_TRUE(test::pumpUntil([&] { return window.getScreenPosition() == start; }))
            << "resize " << i + 1 << " left the window at " << window.getScreenPosition().toString();
        // What the window manager does after that, the window stands through.
        EXPECT_EQ(settledPosition(window), start) << "resize " << i + 1;
    }
    EXPECT_TRUE(window.place.getUnreportedOffset().has_value()) << "twm reported a frame";
}

TEST_ON_SCREEN(WindowPlace, OnAScreenThatShrinksTheWindowWithItsFrameStaysWhole)
{
    // Larger, then 1024 x 600 as a netbook's, then smaller still: the window at its lower right each time.
    for (const auto& area : {juce::Rectangle<int>(0, 0, 1280, 800), juce::Rectangle<int>(0, 0, 1024, 600),
                             juce::Rectangle<int>(0, 0, 800, 480)})
    {
        KeptWindow window;
        window.setBounds(100, 100, 600, 380);
        window.addToDesktop(window.getDesktopWindowStyleFlags());
        window.setVisible(true);
        settledPosition(window);
        // A resize shows the window manager's offset, as the Standalone's first view switch does.
        window.setSize(600, 400);
        settledPosition(window);

        const ScopedScreen screen(area);
        window.setTopLeftPosition(area.getRight() - 300, area.getBottom() - 200);
        settledPosition(window);
        window.place.keepWithinScreen();
        const auto at = settledPosition(window);
        const auto frame = window.place.frameCounted();
        const auto title = window.place.getUnreportedOffset().value_or(juce::Point<int>(0, frame.getTop()));
        const auto bounds = window.getScreenBounds().withPosition(at);
        SCOPED_TRACE(area.toString());
        // The frame the window manager draws (its title bar as it showed it, the least border) is on the
        // screen whole.
        EXPECT_GE(bounds.getY() - title.y, area.getY());
        EXPECT_LE(bounds.getBottom() + frame.getBottom(), area.getBottom());
        EXPECT_GE(bounds.getX() - title.x, area.getX());
        EXPECT_LE(bounds.getRight() + frame.getRight(), area.getRight());
        window.removeFromDesktop();
    }
}
} // namespace window_place
