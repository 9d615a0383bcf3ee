#include "TestDisplay.h"
#include "TestHelpers.h"
#include "gui/editor/ScreenWatch.h"
#include "gui/editor/ServerFrames.h"
#include "gui/editor/WindowPlace.h"

#include <gtest/gtest.h>

// The rule: a window of its own keeps within its screen and in its place whatever the window manager reports
// of its frame. twm draws a title bar and borders around every window and reports none; jwm reports what it
// draws, and draws nothing around a window with the framework's own title bar (as the Standalone's), of which
// the framework reports no frame at all. Under each, the window shows where it was asked for, its size
// changed again and again (a view switch) it stays there, and on a screen that shrinks it moves within it
// with its frame. Where the window and its frame are is read from the X server.

namespace window_place
{
// A window as the Standalone's: the framework's title bar, sized by its content (the editor), its place kept
// by WindowPlace.
class KeptWindow : public juce::DocumentWindow
{
public:
    explicit KeptWindow(juce::Rectangle<int> contentBounds)
        : juce::DocumentWindow("Kept", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, false)
    {
        setUsingNativeTitleBar(false);
        setResizable(true, false);
        content.setSize(contentBounds.getWidth(), contentBounds.getHeight());
        setContentNonOwned(&content, true);
        setTopLeftPosition(contentBounds.getPosition());
        addToDesktop(getDesktopWindowStyleFlags());
        setVisible(true);
    }
    ~KeptWindow() override { clearContentComponent(); }

    void childBoundsChanged(juce::Component* child) override
    {
        if (!place.contentResized(child))
            juce::DocumentWindow::childBoundsChanged(child);
    }

    juce::Component content;
    WindowPlace place{*this};
};

// Once the window manager has framed the window and answered every place asked for, and the window has heard
// the answers: the window is where the server has it. (An answer read late may show the window where an
// earlier place asked for put it, for a moment.)
bool settled(KeptWindow& window, test::ServerFrames& server)
{
    return test::pumpUntil(
        [&]
        {
            if (!server.framed())
                return false;
            // A window manager that puts the window where asked moves it not, and the window hears nothing.
            const auto asked = window.place.getPlaceAskedFor();
            if ((!asked || server.windowBounds().getPosition() == *asked) &&
                window.getBounds() == server.windowBounds())
                return true;
            // The answer may wait unread in the window's connection.
            server.wake();
            return false;
        });
}

void sixViewSwitchesKeepTheWindowsTopLeft()
{
    const juce::Point<int> asked{200, 300};
    KeptWindow window({asked.x, asked.y, 500, 300});
    test::ServerFrames server(window);
    ASSERT_TRUE(settled(window, server));
    // Where it was asked for, as a window reopened at the place it had.
    EXPECT_EQ(server.windowBounds().getPosition().toString(), asked.toString());
    const auto framePlace = server.frame().getPosition();
    server.placesSince();

    // Taller, shorter, taller...: each ends where the window was, and the window manager puts it elsewhere on
    // the way at most once: twm at times applies a place once more moments after it mapped the window, which
    // the window then asks back at once. (Before, each switch put it a title bar lower.)
    int elsewhere = 0;
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("view switch " + std::to_string(i + 1));
        window.content.setSize(500, i % 2 == 0 ? 420 : 300);
        ASSERT_TRUE(settled(window, server));
        EXPECT_EQ(server.windowBounds().getPosition().toString(), asked.toString());
        EXPECT_EQ(server.windowBounds().getHeight(), window.getHeight());
        for (const auto& place : server.placesSince())
            elsewhere += place == framePlace ? 0 : 1;
    }
    EXPECT_LE(elsewhere, 1) << "the frame was put elsewhere on the way";
}

TEST_ON_SCREEN(WindowPlace, SixViewSwitchesUnderAWindowManagerThatReportsNoFrameKeepTheWindowsTopLeft)
{
    sixViewSwitchesKeepTheWindowsTopLeft();
}

TEST_ON_SCREEN_UNDER(jwm, WindowPlace,
                     SixViewSwitchesUnderAWindowManagerThatReportsItsFrameKeepTheWindowsTopLeft)
{
    sixViewSwitchesKeepTheWindowsTopLeft();
}

void onAShrinkingScreenTheWindowWithItsFrameStaysWhole()
{
    // At the lower right of the private server's 2560 x 1600 screen, which then shrinks to a laptop's, to
    // 1024 x 600 as a netbook's, and smaller still.
    KeptWindow window({1900, 1150, 600, 380});
    test::ServerFrames server(window);
    ASSERT_TRUE(settled(window, server));
    window.content.setSize(600, 400);
    ASSERT_TRUE(settled(window, server));

    for (const auto& size :
         {juce::Point<int>(1280, 800), juce::Point<int>(1024, 600), juce::Point<int>(800, 480)})
    {
        const juce::Rectangle<int> screen{size.x, size.y};
        SCOPED_TRACE(screen.toString().toStdString());
        const test::ShrunkScreen shrunk(size.x, size.y);
        ASSERT_TRUE(shrunk.taken());
        // What the watch's timer does once a second.
        ScreenWatch::check();
        ASSERT_TRUE(settled(window, server));
        EXPECT_TRUE(screen.contains(server.frame())) << "the frame is at " << server.frame().toString();
        EXPECT_TRUE(screen.contains(server.windowBounds()));
    }
}

TEST_ON_SCREEN(WindowPlace, UnderAWindowManagerThatReportsNoFrameTheWindowWithItsFrameStaysOnAShrinkingScreen)
{
    onAShrinkingScreenTheWindowWithItsFrameStaysWhole();
}

TEST_ON_SCREEN_UNDER(jwm, WindowPlace, UnderAWindowManagerThatReportsItsFrameTheWindowStaysOnAShrinkingScreen)
{
    onAShrinkingScreenTheWindowWithItsFrameStaysWhole();
}
} // namespace window_place
