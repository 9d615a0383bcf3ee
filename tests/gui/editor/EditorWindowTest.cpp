#include "TestDisplay.h"
#include "gui/editor/EditorFixture.h"
#include "gui/editor/EditorTreeWalks.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/GraphicsRecorder.h"
#include "gui/foundation/TK_MidiMappable_GUI_Base.h"
#include "parameters/TK_MacroProcessorParameter.h"
#include "patches/LibraryFolders.h"
#include "platform/PlatformFolders.h"
#include "processor/MidiCCManager.h"
#include "processor/SettingsPaths.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace
{
using P = Zorvan3AudioProcessor;

// Where a design point of the content lands in the window.
juce::Point<float> editorWindowPointOf(Zorvan3AudioProcessorEditor& editor, juce::Point<float> design)
{
    return editor.getLocalPoint(&editor.getGUI(), design);
}
} // namespace

TEST(EditorWindow, OpensAtTheStoredWidthWithTheViewsExactHeightAndRecordsOnlyUserResizes)
{
    test::EditorFixture f;
    f.settings().setProperty(P::width, 1303, nullptr);
    f.settings().setProperty(P::height, 9999, nullptr);
    auto& editor = f.open();

    // Collapsed: 2607 : 1652.
    EXPECT_EQ(editor.getWidth(), 1303);
    EXPECT_EQ(editor.getHeight(), 826);
    EXPECT_EQ(static_cast<int>(f.settings()[P::height]), 9999) << "construction wrote the size";
    EXPECT_NEAR(editor.getConstrainer()->getFixedAspectRatio(), 2607.0 / 1652.0, 1e-9);

    editor.setSize(1185, 751);
    EXPECT_EQ(static_cast<int>(f.settings()[P::width]), 1185);
    EXPECT_EQ(static_cast<int>(f.settings()[P::height]), 751);
}

TEST(EditorWindow, SwitchingViewsKeepsTheWidthAndGivesTheExactHeightBothWays)
{
    test::EditorFixture f;
    auto& editor = f.open();
    ASSERT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1185, 751));
    EXPECT_FALSE(f.gui().getFxSection().isVisible());
    EXPECT_EQ(editor.getResizeLimitsMinimum(), juce::Rectangle<int>(423, 268));

    for (int round = 0; round < 3; ++round)
    {
        test::EditorFixture::click(f.gui().getExtendButton());
        EXPECT_TRUE(static_cast<bool>(f.settings()[P::isExtended]));
        EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1185, 933));
        EXPECT_TRUE(f.gui().getFxSection().isVisible());
        EXPECT_FALSE(f.gui().getExtendButton().isVisible());
        EXPECT_EQ(editor.getResizeLimitsMinimum(), juce::Rectangle<int>(422, 322));
        EXPECT_NEAR(editor.getConstrainer()->getFixedAspectRatio(), 2607.0 / 2052.0, 1e-9);

        test::EditorFixture::click(f.gui().getFxSection().getCollapseButton());
        // 1185 x 1652 / 2607 = 750.9: the collapsed window is 751 high every time, never 752.
        EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 1185, 751));
        EXPECT_TRUE(f.gui().getExtendButton().isVisible());
    }
}

// At the largest size the extended view would be taller than the screen, at the smallest the collapsed one
// narrower than its minimum: the limits keep the window within them at the view's ratio, both ways, and the
// settings keep the size the window has.
TEST_ON_SCREEN(EditorWindow, SwitchingViewsAtTheLargestAndSmallestSizeKeepsTheWindowWithinItsLimitsBothWays)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    const int maxWidth = static_cast<int>(display->userArea.getWidth() * 0.97);
    const int maxHeight = static_cast<int>(display->userArea.getHeight() * 0.97);
    test::EditorFixture f;
    auto& editor = f.open();
    const auto expectWithinLimits = [&](const char* what)
    {
        const auto size = editor.getBounds();
        const bool extended = f.gui().getFxSection().isVisible();
        const auto minimum = extended ? juce::Point<int>(422, 322) : juce::Point<int>(423, 268);
        EXPECT_LE(size.getWidth(), maxWidth) << what;
        EXPECT_LE(size.getHeight(), maxHeight) << what;
        EXPECT_GE(size.getWidth(), minimum.x) << what;
        EXPECT_GE(size.getHeight(), minimum.y) << what;
        EXPECT_NEAR(size.getWidth() * (extended ? 2052.0 : 1652.0) / 2607.0, size.getHeight(), 1.0) << what;
        EXPECT_EQ(static_cast<int>(f.settings()[P::width]), size.getWidth()) << what;
        EXPECT_EQ(static_cast<int>(f.settings()[P::height]), size.getHeight()) << what;
    };
    const auto extend = [&] { test::EditorFixture::click(f.gui().getExtendButton()); };
    const auto collapse = [&] { test::EditorFixture::click(f.gui().getFxSection().getCollapseButton()); };

    // The resize corner pulled as far as it goes.
    editor.setBoundsConstrained({0, 0, 10000, 10000});
    expectWithinLimits("largest collapsed");
    EXPECT_TRUE(editor.getWidth() == maxWidth || editor.getHeight() == maxHeight);
    extend();
    expectWithinLimits("largest, extended");
    EXPECT_EQ(editor.getHeight(), maxHeight);
    editor.setBoundsConstrained({0, 0, 10000, 10000});
    expectWithinLimits("largest extended");
    collapse();
    expectWithinLimits("largest, collapsed");

    // And pushed as small as it goes.
    editor.setBoundsConstrained({0, 0, 1, 1});
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 423, 268));
    extend();
    expectWithinLimits("smallest, extended");
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 423, 333));
    editor.setBoundsConstrained({0, 0, 1, 1});
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 422, 332));
    collapse();
    expectWithinLimits("smallest, collapsed");
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 423, 268));
}

namespace
{
// The desktop shows screens of those user areas while it lives (none for an empty area; the first is the main
// one), as a host's machine would, and reading the displays again keeps them; the displays the desktop had
// come back after.
class ScopedScreen
{
public:
    explicit ScopedScreen(juce::Rectangle<int> userArea)
        : ScopedScreen(std::vector<juce::Rectangle<int>>{userArea})
    {
    }
    explicit ScopedScreen(const std::vector<juce::Rectangle<int>>& userAreas)
        : displays(const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()))
        , previous(displays.displays)
        , previousReading(ScreenWatch::readDisplays)
    {
        ScreenWatch::readDisplays = [] {};
        displays.displays.clear();
        for (const auto& userArea : userAreas)
        {
            if (userArea.isEmpty())
                continue;
            juce::Displays::Display screen;
            screen.isMain = displays.displays.isEmpty();
            screen.totalArea = userArea.withHeight(userArea.getHeight() + 24);
            screen.userArea = userArea;
            screen.topLeftPhysical = userArea.getPosition();
            screen.scale = 1.0;
            screen.dpi = 96.0;
            displays.displays.add(screen);
        }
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

    JUCE_DECLARE_NON_COPYABLE(ScopedScreen)
};
} // namespace

// On every screen, the tiniest included and none at all, both views keep ordered limits and stay resizable,
// and the window keeps within them at the view's ratio; where the screen cannot hold the minimum, the window
// has the minimum.
TEST(EditorWindow, OnAnyScreenTheLimitsStayOrderedTheViewResizableAndTooSmallAScreenGivesTheMinimum)
{
    // None, smaller than either view, holding the collapsed view only, and a large one.
    const juce::Rectangle<int> screens[] = {
        {}, {0, 0, 300, 200}, {0, 0, 400, 300}, {0, 0, 800, 290}, {0, 0, 3840, 2160}};
    for (const auto& area : screens)
    {
        const ScopedScreen screen(area);
        test::EditorFixture f;
        f.settings().setProperty(P::width, 9000, nullptr);
        auto& editor = f.open();
        const auto& limits = *editor.getConstrainer();
        const auto check = [&](const char* when)
        {
            const auto what = area.toString() + ", " + when;
            const auto size = editor.getBounds();
            const bool extended = f.gui().getFxSection().isVisible();
            const auto minimum = extended ? juce::Point<int>(422, 322) : juce::Point<int>(423, 268);
            // The smallest window at the view's ratio that meets both.
            const auto smallest = extended ? juce::Rectangle<int>(422, 332) : juce::Rectangle<int>(423, 268);
            EXPECT_TRUE(editor.isResizable()) << what;
            EXPECT_EQ(limits.getMinimumWidth(), minimum.x) << what;
            EXPECT_EQ(limits.getMinimumHeight(), minimum.y) << what;
            EXPECT_LE(limits.getMinimumWidth(), limits.getMaximumWidth()) << what;
            EXPECT_LE(limits.getMinimumHeight(), limits.getMaximumHeight()) << what;
            EXPECT_GE(size.getWidth(), smallest.getWidth()) << what;
            EXPECT_GE(size.getHeight(), smallest.getHeight()) << what;
            EXPECT_LE(size.getWidth(), limits.getMaximumWidth()) << what;
            EXPECT_LE(size.getHeight(), limits.getMaximumHeight()) << what;
            EXPECT_EQ(size.getHeight(), editor.getSizeForWidth(size.getWidth()).getHeight()) << what;
            if (area.isEmpty())
                return;
            const int screenWidth = static_cast<int>(area.getWidth() * 0.97);
            const int screenHeight = static_cast<int>(area.getHeight() * 0.97);
            if (screenWidth < smallest.getWidth() || screenHeight < smallest.getHeight())
            {
                EXPECT_EQ(size, smallest) << what;
            }
            else
            {
                EXPECT_LE(size.getWidth(), screenWidth) << what;
                EXPECT_LE(size.getHeight(), screenHeight) << what;
            }
        };
        const auto switchView = [&] {
            f.settings().setProperty(P::isExtended, !static_cast<bool>(f.settings()[P::isExtended]), nullptr);
        };
        check("collapsed, opened at a stored width beyond every screen");
        for (const auto* view : {"extended", "collapsed"})
        {
            switchView();
            check(view);
            editor.setBoundsConstrained({0, 0, 20000, 20000});
            check(view);
            editor.setBoundsConstrained({0, 0, 1, 1});
            check(view);
        }
    }
}

// Every window of the editor fits the screen it opens on with the window manager's frame around it (a title
// bar and borders: twm's is 23 pixels high and 2 wide, a desktop's up to about 40): the editor as a host's
// window's content, and the editor in a window of the framework with its own title bar, as the Standalone
// shows it; in both views, opened at a stored size far beyond the screen and pulled as large as it goes.
TEST(EditorWindow, EveryWindowWithItsFrameFitsTheScreenItOpensOn)
{
    const juce::BorderSize<int> windowManagerFrame{40, 4, 4, 4};
    const juce::Rectangle<int> screens[] = {
        {0, 0, 640, 480}, {0, 0, 1024, 600}, {0, 0, 1366, 768}, {0, 24, 2560, 1416}};
    for (const auto& area : screens)
        for (const bool inFrameworkWindow : {false, true})
            for (const bool extended : {false, true})
            {
                const ScopedScreen screen(area);
                test::EditorFixture f;
                f.settings().setProperty(P::width, 9000, nullptr);
                f.settings().setProperty(P::isExtended, extended, nullptr);
                auto& editor = f.open();
                juce::DocumentWindow window("Zorvan3", juce::Colours::black, juce::DocumentWindow::allButtons,
                                            false);
                if (inFrameworkWindow)
                    window.setContentNonOwned(&editor, true);
                const auto what = area.toString() +
                                  (inFrameworkWindow ? ", in a window" : ", a host's content") +
                                  (extended ? ", extended" : ", collapsed");
                const auto expectFits = [&](const char* when)
                {
                    const auto shown = inFrameworkWindow ? window.getBounds() : editor.getBounds();
                    const auto outer = windowManagerFrame.addedTo(shown);
                    EXPECT_LE(outer.getWidth(), area.getWidth()) << what << ", " << when;
                    EXPECT_LE(outer.getHeight(), area.getHeight()) << what << ", " << when;
                };
                expectFits("opened");
                editor.setBoundsConstrained({0, 0, 20000, 20000});
                expectFits("pulled as large as it goes");
                if (inFrameworkWindow)
                    window.clearContentComponent();
            }
}

// A screen made smaller while the window is open (a display unplugged, a resolution lowered): once the
// displays are read again, the window with its frame fits the screen as it does when it opens, in both
// views, as a host's content and in a window of the framework; a screen made larger again lets it grow to
// the new limits.
TEST(EditorWindow, AWindowOpenWhenItsScreenShrinksOrGrowsFitsTheScreenAsItDoesWhenItOpens)
{
    const juce::BorderSize<int> windowManagerFrame{40, 4, 4, 4};
    // From each screen to the next smaller one, and from the largest to the smallest.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> changes[] = {
        {{0, 24, 2560, 1416}, {0, 0, 1366, 768}},
        {{0, 0, 1366, 768}, {0, 0, 1024, 600}},
        {{0, 0, 1024, 600}, {0, 0, 640, 480}},
        {{0, 24, 2560, 1416}, {0, 0, 640, 480}}};
    for (const auto& [large, small] : changes)
        for (const bool inFrameworkWindow : {false, true})
            for (const bool extended : {false, true})
            {
                std::optional<ScopedScreen> screen(std::in_place, large);
                test::EditorFixture f;
                f.settings().setProperty(P::width, 9000, nullptr);
                f.settings().setProperty(P::isExtended, extended, nullptr);
                auto& editor = f.open();
                juce::DocumentWindow window("Zorvan3", juce::Colours::black, juce::DocumentWindow::allButtons,
                                            false);
                if (inFrameworkWindow)
                    window.setContentNonOwned(&editor, true);
                const auto what = large.toString() + " to " + small.toString() +
                                  (inFrameworkWindow ? ", in a window" : ", a host's content") +
                                  (extended ? ", extended" : ", collapsed");
                const auto outer = [&] {
                    return windowManagerFrame.addedTo(inFrameworkWindow ? window.getBounds()
                                                                        : editor.getBounds());
                };
                editor.setBoundsConstrained({0, 0, 20000, 20000});
                const auto largest = editor.getBounds();
                screen.emplace(small);
                ScreenWatch::check();
                EXPECT_LE(outer().getWidth(), small.getWidth()) << what;
                EXPECT_LE(outer().getHeight(), small.getHeight()) << what;
                EXPECT_EQ(editor.getHeight(), editor.getSizeForWidth(editor.getWidth()).getHeight()) << what;
                // Back on the large screen the limits are the large screen's again.
                screen.emplace(large);
                ScreenWatch::check();
                editor.setBoundsConstrained({0, 0, 20000, 20000});
                EXPECT_EQ(editor.getBounds().getWidth(), largest.getWidth())
                    << what << ": pulled as large as it goes";
                if (inFrameworkWindow)
                    window.clearContentComponent();
            }
}

// A window manager or a host can report a reading of a moment while it maps, reparents or resizes a window:
// an empty screen, the main screen as another one, a host's window between two sizes around the editor (a
// frame as large as the screen, or a few hundred pixels). A reading of no screen, or of a frame of more
// than a quarter of the screen, shrinks nothing; a plausible one may shrink the window while it holds, as
// may the host's answer to a size the window took, a pixel taller by its rounding. Once the screen reads as
// before the window has the size it has on a quiet machine, and the settings keep the size the user chose:
// none of these sizes is stored. Both views, in a host's window that follows the editor's size.
TEST(EditorWindow, AReadingOfAMomentNeitherShrinksTheWindowForGoodNorIsStored)
{
    const juce::Rectangle<int> screen{0, 0, 2560, 1600}, small{0, 0, 800, 600};
    struct Reading
    {
        const char* what;
        // The screens while the reading holds (the first the main one) and how much larger than the editor
        // the host's window is meanwhile.
        std::vector<juce::Rectangle<int>> screens;
        juce::Point<int> hostLarger;
        // Whether the window may take another size while the reading holds.
        bool mayShrinkMeanwhile;
    };
    const Reading readings[] = {
        {"no screen at all", {}, {}, false},
        {"a screen without an area for windows", {juce::Rectangle<int>(0, 0, 2560, 0)}, {}, false},
        {"the main screen read as a small one", {small}, {}, true},
        {"the main screen read as a small one beside the real one", {small.withX(2560), screen}, {}, true},
        {"the host's window as large as the screen around the editor", {screen}, {1400, 700}, false},
        {"the host's window far taller than the editor", {screen}, {0, 1200}, false},
        {"the host's window a little larger than the editor", {screen}, {300, 200}, true},
    };
    for (const bool extended : {true, false})
        for (const auto& reading : readings)
            for (const bool hostAnswers : {false, true})
            {
                const auto what = juce::String(reading.what) + (extended ? ", extended" : ", collapsed") +
                                  (hostAnswers ? ", the host answering the size" : "");
                std::optional<ScopedScreen> screens(std::in_place, screen);
                test::EditorFixture f;
                f.settings().setProperty(P::width, 1185, nullptr);
                f.settings().setProperty(P::height, 9999, nullptr);
                f.settings().setProperty(P::isExtended, extended, nullptr);
                const auto stored = [&]
                {
                    return juce::Point<int>(static_cast<int>(f.settings()[P::width]),
                                            static_cast<int>(f.settings()[P::height]));
                };
                auto& editor = f.open();
                // The host's window around the editor, sized to it as a host sizes it.
                juce::Component host;
                host.addAndMakeVisible(editor);
                const auto hostFollows = [&] { host.setSize(editor.getWidth(), editor.getHeight()); };
                hostFollows();
                ScreenWatch::check();
                const auto quiet = editor.getBounds();
                ASSERT_EQ(quiet, juce::Rectangle<int>(0, 0, 1185, extended ? 933 : 751)) << what;

                screens.emplace(reading.screens);
                host.setSize(editor.getWidth() + reading.hostLarger.x,
                             editor.getHeight() + reading.hostLarger.y);
                ScreenWatch::check();
                if (!reading.mayShrinkMeanwhile)
                {
                    EXPECT_EQ(editor.getBounds(), quiet) << what << ": shrunk while the reading held";
                }
                EXPECT_EQ(editor.getHeight(), editor.getSizeForWidth(editor.getWidth()).getHeight()) << what;
                if (hostAnswers && editor.getBounds() != quiet)
                    editor.setSize(editor.getWidth(), editor.getHeight() + 1);
                ScreenWatch::check();

                screens.emplace(screen);
                hostFollows();
                ScreenWatch::check();
                hostFollows();
                EXPECT_EQ(editor.getBounds(), quiet) << what;
                EXPECT_EQ(stored(), juce::Point<int>(1185, 9999))
                    << what << ": a size the user never chose stored";
                EXPECT_EQ(editor.getChosenWidth(), 1185) << what;

                // The user's own resize afterwards is stored, and stays through the next reading.
                editor.setBoundsConstrained(editor.getSizeForWidth(1500));
                const auto chosen = editor.getBounds();
                EXPECT_NEAR(chosen.getWidth(), 1500, 1) << what;
                ScreenWatch::check();
                EXPECT_EQ(editor.getBounds(), chosen) << what;
                EXPECT_EQ(stored(), chosen.getBottomRight()) << what;
                host.removeChildComponent(&editor);
            }
}

// Dragged from a large screen onto a small one beside it, a window fits the small one as it does when it
// opens there; dragged back it keeps its size and may be pulled larger again. A window of the framework on a
// private X server, with the editor as its content and as a window of its own.
TEST_ON_SCREEN(EditorWindow, AWindowMovedOntoAnotherScreenFitsThatScreen)
{
    const juce::Rectangle<int> large{0, 0, 1600, 1200}, small{1600, 0, 800, 600};
    const ScopedScreen screens(std::vector<juce::Rectangle<int>>{large, small});
    for (const bool inFrameworkWindow : {true, false})
        for (const bool extended : {false, true})
        {
            test::EditorFixture f;
            f.settings().setProperty(P::width, 1500, nullptr);
            f.settings().setProperty(P::isExtended, extended, nullptr);
            auto& editor = f.open();
            juce::DocumentWindow window("Zorvan3", juce::Colours::black, juce::DocumentWindow::allButtons,
                                        false);
            juce::Component* top = &editor;
            // A framework window goes on the desktop with its own flags (the framework holds it to them):
            // a native title bar, as the editor alone has.
            int flags = juce::ComponentPeer::windowHasTitleBar;
            if (inFrameworkWindow)
            {
                window.setUsingNativeTitleBar(true);
                window.setContentNonOwned(&editor, true);
                top = &window;
                flags = window.getDesktopWindowStyleFlags();
            }
            top->setTopLeftPosition(50, 50);
            top->addToDesktop(flags);
            top->setVisible(true);
            test::pumpMessages(20);
            const auto what = juce::String(inFrameworkWindow ? "in a window" : "a window of its own") +
                              (extended ? ", extended" : ", collapsed");
            // The editor with everything around it up to the screen: the window's decorations and frame.
            const auto outer = [&] { return editor.getFrameAround().addedTo(editor.getScreenBounds()); };
            EXPECT_GT(editor.getWidth(), small.getWidth()) << what << ": opened wider than the small screen";

            top->setTopLeftPosition(small.getX() + 20, 40);
            EXPECT_LE(outer().getWidth(), small.getWidth()) << what;
            EXPECT_LE(outer().getHeight(), small.getHeight()) << what;
            EXPECT_LE(editor.getWidth(), static_cast<int>(small.getWidth() * 0.97)) << what;
            EXPECT_EQ(editor.getHeight(), editor.getSizeForWidth(editor.getWidth()).getHeight()) << what;

            const auto onSmall = editor.getBounds();
            top->setTopLeftPosition(60, 60);
            EXPECT_EQ(editor.getBounds().getWidth(), onSmall.getWidth()) << what;
            editor.setBoundsConstrained({0, 0, 20000, 20000});
            EXPECT_GT(editor.getWidth(), small.getWidth()) << what << ": pulled larger on the large screen";
            top->removeFromDesktop();
            if (inFrameworkWindow)
                window.clearContentComponent();
        }
}

TEST(EditorWindow, ARelayoutAtAnotherScalePutsEveryPlaceAtItsDesignRectangle)
{
    test::EditorFixture f;
    auto& editor = f.open();
    editor.setSize(1303, 826);
    const auto s = 1303.0f / 2607.0f;
    EXPECT_NEAR(editor.getScaleTransform().mat00, s, 1e-6);

    // Relayouts at this scale, in both views.
    for (const bool extended : {true, false})
    {
        f.settings().setProperty(P::isExtended, extended, nullptr);
        f.gui().resized();
        f.main().resized();
        f.gui().getFxSection().resized();
        f.main().getPresetBar().resized();

        auto& main = f.main();
        EXPECT_EQ(main.getBounds(), juce::Rectangle<int>(0, 400, 2607, 1652));
        EXPECT_EQ(main.getSampleHoldPanel().getBounds(), juce::Rectangle<int>(1110, 33, 355, 1065));
        EXPECT_EQ(main.getMixerFilterPanel().getBounds(), juce::Rectangle<int>(1472, 31, 741, 1065));
        EXPECT_EQ(main.getEnvPanel().getBounds(), juce::Rectangle<int>(2215, 31, 365, 1065));
        EXPECT_EQ(main.getSubOscPanel().getBounds(), juce::Rectangle<int>(0, 0, 422, 1125));
        EXPECT_EQ(main.getVco1Panel().getBounds(), juce::Rectangle<int>(372, 0, 372, 1125));
        EXPECT_EQ(main.getVco2Panel().getBounds(), juce::Rectangle<int>(744, 0, 372, 1125));
        EXPECT_EQ(main.getGlobalPanel().getBounds(), juce::Rectangle<int>(24, 1198, 332, 454));
        EXPECT_EQ(main.getKeyboardPanel().getBounds(), juce::Rectangle<int>(356, 1198, 1827, 454));
        EXPECT_EQ(main.getMacrosPanel().getBounds(), juce::Rectangle<int>(2183, 1198, 400, 454));
        EXPECT_EQ(main.getPatchBrowser().getBounds(), juce::Rectangle<int>(20, 0, 2567, 1124));
        EXPECT_EQ(main.getPresetBar().getBounds(), juce::Rectangle<int>(760, 1126, 1088, 68));
        EXPECT_EQ(main.getCogButton().getBounds(), juce::Rectangle<int>(2510, 1140, 40, 40));
        auto& bar = main.getPresetBar();
        EXPECT_EQ(bar.getBrowseButton().getBounds(), juce::Rectangle<int>(7, 0, 92, 67));
        EXPECT_EQ(bar.getParameterDisplay().getBounds(), juce::Rectangle<int>(116, 0, 800, 67));

        auto& fx = f.gui().getFxSection();
        EXPECT_EQ(fx.getXModPanel().getBounds(), juce::Rectangle<int>(0, 0, 1377, 400));
        EXPECT_EQ(fx.getDistortionPanel().getBounds(), juce::Rectangle<int>(1377, 0, 212, 400));
        EXPECT_EQ(fx.getDelayPanel().getBounds(), juce::Rectangle<int>(1589, 0, 322, 400));
        EXPECT_EQ(fx.getReverbPanel().getBounds(), juce::Rectangle<int>(1911, 0, 696, 400));

        // One transform: a design point lands at s times its place in the view.
        const auto top = extended ? 0.0f : 400.0f;
        const auto shown = editorWindowPointOf(editor, {1303.0f, 1559.0f});
        EXPECT_NEAR(shown.x, 1303.0f * s, 0.01f);
        EXPECT_NEAR(shown.y, (1559.0f - top) * s, 0.01f);
    }
}

TEST(EditorWindow, EveryControlOfOverlappingPanelsIsFoundAtItsCentreAndEdges)
{
    test::EditorFixture f;
    f.open();
    auto& main = f.main();
    // A control of the sub-oscillator panel where that panel reaches under VCO 1, and one of VCO 1.
    juce::Component subOscControl, vcoControl;
    main.getSubOscPanel().addAndMakeVisible(subOscControl);
    subOscControl.setBounds(380, 500, 40, 60);
    main.getVco1Panel().addAndMakeVisible(vcoControl);
    vcoControl.setBounds(60, 700, 40, 60);

    for (auto* control : {&subOscControl, &vcoControl})
    {
        const auto area = main.getLocalArea(control->getParentComponent(), control->getBounds());
        for (const auto point :
             {area.getCentre(), area.getTopLeft(), area.getBottomRight() - juce::Point<int>(1, 1),
              juce::Point<int>(area.getX(), area.getBottom() - 1),
              juce::Point<int>(area.getRight() - 1, area.getY())})
            EXPECT_EQ(main.getComponentAt(point), control) << point.toString();
    }
}

TEST(EditorWindow, SkinsStayInTheEditorsOwnLookAndReachEveryPanel)
{
    test::EditorFixture a;
    test::EditorFixture b;
    const auto defaultLabel =
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::Label::textColourId);
    a.settings().setProperty(P::EditorSkin, 0, nullptr);
    b.settings().setProperty(P::EditorSkin, 1, nullptr);
    a.open();
    b.open();

    EXPECT_EQ(a.editor->getEditorLookAndFeel().findColour(juce::TextButton::textColourOffId),
              juce::Colour(0xffd1d1cc));
    EXPECT_EQ(b.editor->getEditorLookAndFeel().findColour(juce::TextButton::textColourOffId),
              juce::Colour(0xff998a46));
    EXPECT_EQ(a.gui().getExtendButton().findColour(juce::TextButton::textColourOffId),
              juce::Colour(0xffd1d1cc));
    EXPECT_EQ(juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::Label::textColourId), defaultLabel);

    // A change while open reaches nested panels, and the other editor keeps its colours.
    a.settings().setProperty(P::EditorSkin, 2, nullptr);
    EXPECT_EQ(a.main().getVco1Panel().getStyleSheet().getSkin(), StyleSheet2::orange);
    EXPECT_EQ(a.gui().getFxSection().getReverbPanel().getStyleSheet().getSkin(), StyleSheet2::orange);
    EXPECT_EQ(b.main().getVco1Panel().getStyleSheet().getSkin(), StyleSheet2::blackGold);
    EXPECT_EQ(b.editor->getEditorLookAndFeel().findColour(juce::PopupMenu::highlightedBackgroundColourId),
              juce::Colour(0xff7a6f39));

    // Settings without a skin (a hand-edited file) open on skin 0, as a change to 0 would show it.
    test::EditorFixture c;
    c.settings().removeProperty(P::EditorSkin, nullptr);
    c.open();
    EXPECT_EQ(c.editor->getEditorLookAndFeel().findColour(juce::Label::textColourId),
              juce::Colour(0xffb8d7db));
    EXPECT_EQ(c.main().getVco1Panel().getStyleSheet().getSkin(), StyleSheet2::white);

    // Skin 1: preset bar text and triangles, cog; skin 2: the collapse button.
    auto& bar = b.main().getPresetBar();
    EXPECT_EQ(bar.getBrowseButton().textColour, juce::Colour(0xff998a46));
    EXPECT_EQ(b.main().getCogButton().getNormalColour(), juce::Colour(0xff6d6232));
    EXPECT_EQ(b.main().getCogButton().getPressedColour(), juce::Colour(0xff998a46));
    auto& collapse = a.gui().getFxSection().getCollapseButton();
    a.settings().setProperty(P::isExtended, true, nullptr);
    const auto shot = collapse.createComponentSnapshot(collapse.getLocalBounds());
    EXPECT_EQ(shot.getPixelAt(19, 19), juce::Colour(0xfffe5000));
}

TEST(EditorWindow, CollapseButtonAndAlertAreasFollowTheDesign)
{
    test::EditorFixture f;
    f.open();
    auto& gui = f.gui();
    EXPECT_EQ(gui.getFxSection().getCollapseButton().getBounds(), juce::Rectangle<int>(2562, 375, 25, 25));
    // Collapsed: extend button top right of the main section, the caption left of it.
    EXPECT_EQ(gui.getExtendButton().getBounds(), juce::Rectangle<int>(2552, 400, 35, 35));
    EXPECT_EQ(gui.getExtendCaptionArea(), juce::Rectangle<int>(2452, 405, 100, 20));
    EXPECT_EQ(gui.getAlertArea(), juce::Rectangle<int>(165, 661, 2277, 1130));
    f.settings().setProperty(P::isExtended, true, nullptr);
    EXPECT_EQ(gui.getAlertArea(), juce::Rectangle<int>(103, 521, 2401, 1010));

    // An editor-wide alert covers the area of the view and is drawn by the browser's look.
    auto& alert = gui.getAlertManager().createAndShowAlert([](int) {}, "WARNING", "Sure?", "Yes", "No", "",
                                                           false, false);
    EXPECT_EQ(alert.getBounds(), juce::Rectangle<int>(103, 521, 2401, 1010));
    EXPECT_EQ(&alert.getLookAndFeel(), &gui.getAlertLookAndFeel());
    f.settings().setProperty(P::isExtended, false, nullptr);
    EXPECT_EQ(alert.getBounds(), juce::Rectangle<int>(165, 661, 2277, 1130));
    f.settings().setProperty(P::isExtended, true, nullptr);

    // The browser hides the extend button in the collapsed view only.
    f.settings().setProperty(P::isExtended, false, nullptr);
    f.settings().setProperty(P::patchBrowserIsOpen, true, nullptr);
    EXPECT_FALSE(gui.getExtendButton().isVisible());
    f.settings().setProperty(P::patchBrowserIsOpen, false, nullptr);
    EXPECT_TRUE(gui.getExtendButton().isVisible());

    // Going to the collapsed view shows it whatever the browser shows: it stays shown over an open browser.
    f.settings().setProperty(P::isExtended, true, nullptr);
    f.settings().setProperty(P::patchBrowserIsOpen, true, nullptr);
    f.settings().setProperty(P::isExtended, false, nullptr);
    EXPECT_TRUE(f.main().getPatchBrowser().isVisible());
    EXPECT_TRUE(gui.getExtendButton().isVisible());
    // So does an editor opened on the open browser.
    f.editor.reset();
    f.open();
    EXPECT_TRUE(f.main().getPatchBrowser().isVisible());
    EXPECT_TRUE(f.gui().getExtendButton().isVisible());
}

namespace
{
// The inner box an alert lays its children on, the box its look draws, and the height of the title's
// glyphs.
struct DrawnAlert
{
    juce::Rectangle<int> laidOut;
    juce::Rectangle<float> drawn;
    float titleHeight = 0.0f;
};

DrawnAlert drawnAlert(TKJuce_UPB_Alert& alert)
{
    const auto recorder =
        test::record(alert.getWidth(), alert.getHeight(), [&alert](juce::Graphics& g) { alert.paint(g); });
    DrawnAlert result{alert.getBox(), {}, 0.0f};
    const auto rects = recorder->ofKind(test::GraphicsRecorder::Kind::rect);
    if (!rects.empty())
        result.drawn = rects.front().bounds;
    const auto glyphs = recorder->ofKind(test::GraphicsRecorder::Kind::glyph);
    if (!glyphs.empty())
        result.titleHeight = glyphs.front().font.getHeight();
    return result;
}
} // namespace

TEST(EditorAlerts, TheBrowserFontSizeEnlargesTheEditorsAlertsAsItDoesTheBrowsers)
{
    test::EditorFixture f;
    f.settings().setProperty(P::isExtended, true, nullptr);
    f.open();
    auto& browser = f.main().getPatchBrowser();
    auto& xmod = f.gui().getFxSection().getXModPanel();
    xmod.setModifierSource([] { return juce::ModifierKeys(juce::ModifierKeys::ctrlModifier); });

    // The editor's own alert (its look), the X-mod panel's question (the panels' look) and a browser alert.
    const auto drawAll = [&]
    {
        auto& editorAlerts = f.gui().getAlertManager();
        auto& plain =
            editorAlerts.createAndShowAlert([](int) {}, "WARNING", "Sure?", "OK", {}, {}, false, false);
        xmod.clearButtonClicked();
        auto& panelAlert = *editorAlerts.getAlerts().back();
        auto& browserAlert = browser.getAlertManager().createAndShowAlert([](int) {}, "WARNING", "Sure?",
                                                                          "OK", {}, {}, false, false);
        std::vector<DrawnAlert> drawn{drawnAlert(plain), drawnAlert(panelAlert), drawnAlert(browserAlert)};
        for (auto* alert : {&plain, &panelAlert, &browserAlert})
            alert->close();
        test::pumpMessages(5);
        return drawn;
    };

    const auto normal = drawAll();
    f.settings().setProperty(P::upbFontSize, 5, nullptr);
    const auto large = drawAll();
    ASSERT_EQ(normal.size(), 3u);
    for (size_t i = 0; i < normal.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(large[i].laidOut.getWidth(), normal[i].laidOut.getWidth() * 1.5, 1.0);
        EXPECT_NEAR(large[i].laidOut.getHeight(), normal[i].laidOut.getHeight() * 1.5, 1.0);
        // The children land on the box the look draws (the two round their halves apart by a pixel).
        EXPECT_LE(large[i].drawn.getPosition().getDistanceFrom(large[i].laidOut.getPosition().toFloat()),
                  1.5f);
        EXPECT_NEAR(large[i].drawn.getWidth(), large[i].laidOut.getWidth(), 1.0f);
        EXPECT_FLOAT_EQ(large[i].titleHeight, normal[i].titleHeight * 1.5f);
    }
}

TEST(EditorCommands, EveryShortcutDoesItsRowAndUnknownCommandsAreNotHandled)
{
    test::EditorFixture f;
    f.open();
    auto& learn = f.processor.getMidiCCManager().getTree();

    const struct
    {
        int key;
        std::function<bool()> happened;
    } cases[] = {
        {'1', [&] { return static_cast<int>(f.settings()[P::EditorSkin]) == 0; }},
        {'2', [&] { return static_cast<int>(f.settings()[P::EditorSkin]) == 1; }},
        {'3', [&] { return static_cast<int>(f.settings()[P::EditorSkin]) == 2; }},
        {'x', [&] { return static_cast<bool>(f.settings()[P::isExtended]); }},
        {'c', [&] { return static_cast<bool>(learn[MidiCCManager::learn]); }},
        {'m',
         [&] {
             return static_cast<int>(f.main().getMacrosPanel().getMacroGUIState()["coronasAreVisible"]) == 5;
         }},
        // The steps themselves are the patch list's; here only that the keys reach it.
        {juce::KeyPress::upKey, [] { return true; }},
        {juce::KeyPress::downKey, [] { return true; }},
    };
    // Ctrl+comma opens a desktop window: here only that it names the command, which the settings dialogue's
    // test on a display presses.
    EXPECT_EQ(f.editor->getCommandManager().getKeyMappings()->findCommandForKeyPress(
                  juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0)),
              Zorvan_GUI::openSettings);
    for (const auto& c : cases)
    {
        EXPECT_TRUE(f.press(c.key)) << c.key;
        EXPECT_TRUE(c.happened()) << c.key;
    }
    EXPECT_FALSE(f.press('x', {})) << "a plain key is not a command";
    EXPECT_FALSE(f.gui().perform(juce::ApplicationCommandTarget::InvocationInfo(10)));
    EXPECT_FALSE(f.gui().perform(juce::ApplicationCommandTarget::InvocationInfo(0)));
}

namespace
{
void forEachLearnableControl(juce::Component& root, const std::function<void(TK_MidiMappable_GUI_Base&)>& f)
{
    for (auto* child : root.getChildren())
    {
        if (auto* learnable = dynamic_cast<TK_MidiMappable_GUI_Base*>(child))
            if (learnable->getMidiCCManager() != nullptr)
                f(*learnable);
        forEachLearnableControl(*child, f);
    }
}
} // namespace

TEST(EditorWindow, AnEditorReopenedWhileLearningLetsAClickChooseTheLearnTarget)
{
    test::EditorFixture f;
    auto& map = f.processor.getMidiCCManager().getTree();
    f.open();
    ASSERT_TRUE(f.press('c'));
    f.editor.reset();
    f.open();

    int learnable = 0;
    juce::StringArray withoutOverlay;
    forEachLearnableControl(f.gui(),
                            [&](TK_MidiMappable_GUI_Base& control)
                            {
                                ++learnable;
                                if (!control.getOverlay().isVisible())
                                    withoutOverlay.addIfNotAlreadyThere(
                                        control.getOverlay().getParentComponent()->getName());
                            });
    EXPECT_GT(learnable, 50);
    EXPECT_TRUE(withoutOverlay.isEmpty()) << withoutOverlay.joinIntoString(" ");

    // The cutoff fader, mapped to a controller: a click lands on its overlay and chooses it, a double click
    // removes the mapping and leaves the value.
    juce::ValueTree mapping(MidiCCManager::MAPPING);
    mapping.setProperty(MidiCCManager::id, "VCFFreq", nullptr).setProperty(MidiCCManager::cc, 20, nullptr);
    map.appendChild(mapping, nullptr);
    auto* fader = findSliderChild(f.gui(), [](TKJuce_Slider* s) { return s->getName() == "VCFFreq"; });
    ASSERT_NE(fader, nullptr);
    const auto valueBefore = fader->getValue();
    const auto centre = f.gui().getLocalPoint(fader, fader->getLocalBounds().getCentre());
    auto* hit = f.gui().getComponentAt(centre);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, &fader->getOverlay());
    if (auto* overlay = dynamic_cast<TK_MidiMappable_GUI_Base::Overlay*>(hit))
        overlay->focusGained(juce::Component::focusChangedByMouseClick);
    EXPECT_EQ(map[MidiCCManager::param].toString(), "VCFFreq");
    EXPECT_TRUE(fader->getOverlay().isHighlighted());

    const auto at = hit->getLocalPoint(&f.gui(), centre).toFloat();
    hit->mouseDoubleClick(test::mouseEventAt(*hit, at, juce::ModifierKeys::leftButtonModifier, at, 2));
    EXPECT_FALSE(map.getChildWithProperty(MidiCCManager::id, "VCFFreq").isValid());
    EXPECT_EQ(fader->getValue(), valueBefore);
}

// Keys arrive as the window system delivers them: the component with the keyboard focus hears them before
// the editor's key mappings.
TEST_ON_SCREEN(EditorCommands, CopyAndCutKeysStayWithAFocusedTextField)
{
    test::EditorFixture f;
    f.open();
    f.settings().setProperty(P::patchBrowserIsOpen, true, nullptr);
    f.editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    f.editor->setVisible(true);
    auto* peer = f.editor->getPeer();
    ASSERT_NE(peer, nullptr);
    juce::TextEditor* field = nullptr;
    std::function<void(juce::Component&)> findShownField = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (field == nullptr && child->isShowing())
                if (auto* text = dynamic_cast<juce::TextEditor*>(child))
                    field = text;
            findShownField(*child);
        }
    };
    findShownField(f.gui());
    ASSERT_NE(field, nullptr);
    field->grabKeyboardFocus();
    ASSERT_TRUE(test::pumpUntil([&] { return field->hasKeyboardFocus(false); }));
    field->setText("bass", juce::dontSendNotification);
    field->selectAll();

    auto& learn = f.processor.getMidiCCManager().getTree();
    const auto ctrl = [](int key) { return juce::KeyPress(key, juce::ModifierKeys::commandModifier, 0); };
    juce::SystemClipboard::copyTextToClipboard({});
    EXPECT_TRUE(peer->handleKeyPress(ctrl('c')));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "bass");
    EXPECT_TRUE(peer->handleKeyPress(ctrl('x')));
    EXPECT_EQ(field->getText(), "");
    EXPECT_FALSE(static_cast<bool>(learn[MidiCCManager::learn]));
    EXPECT_FALSE(static_cast<bool>(f.settings()[P::isExtended]));
    // The field takes no other command key.
    EXPECT_TRUE(peer->handleKeyPress(ctrl('2')));
    EXPECT_EQ(static_cast<int>(f.settings()[P::EditorSkin]), 1);

    // Away from the field the two keys are the editor's commands.
    field->giveAwayKeyboardFocus();
    ASSERT_FALSE(field->hasKeyboardFocus(false));
    EXPECT_TRUE(peer->handleKeyPress(ctrl('c')));
    EXPECT_TRUE(static_cast<bool>(learn[MidiCCManager::learn]));
    EXPECT_TRUE(peer->handleKeyPress(ctrl('x')));
    EXPECT_TRUE(static_cast<bool>(f.settings()[P::isExtended]));
    f.editor->removeFromDesktop();
}

TEST(PresetBar, BrowseAndSaveOpenTheBrowserOnTheRightViewAndQuickSaveAsksWhereTheUserLooks)
{
    test::EditorFixture f;
    f.open();
    auto& bar = f.main().getPresetBar();
    auto& browser = f.main().getPatchBrowser();
    bool ctrl = false;
    bar.modifierSource = [&ctrl] { return ctrl ? juce::ModifierKeys::ctrlModifier : juce::ModifierKeys(); };
    auto open = [&] { return static_cast<bool>(f.settings()[P::patchBrowserIsOpen]); };

    test::EditorFixture::click(bar.getSaveButton());
    EXPECT_TRUE(open() && browser.isVisible() && browser.isSaveMenuVisible());
    test::EditorFixture::click(bar.getSaveButton());
    EXPECT_FALSE(open() || browser.isVisible());
    test::EditorFixture::click(bar.getBrowseButton());
    EXPECT_TRUE(open() && !browser.isSaveMenuVisible());
    test::EditorFixture::click(bar.getSaveButton());
    EXPECT_TRUE(open() && browser.isSaveMenuVisible());
    test::EditorFixture::click(bar.getBrowseButton());
    EXPECT_TRUE(open() && !browser.isSaveMenuVisible());
    test::EditorFixture::click(bar.getBrowseButton());
    EXPECT_FALSE(open());

    // Closed: the quick save speaks through the editor's alerts; open: through the browser's own.
    ctrl = true;
    test::EditorFixture::click(bar.getSaveButton());
    f.settings().setProperty(P::patchBrowserIsOpen, true, nullptr);
    test::EditorFixture::click(bar.getSaveButton());
    EXPECT_EQ(f.gui().getAlertManager().getAlerts().size(), 1u);
    EXPECT_EQ(browser.getAlertManager().getAlerts().size(), 1u);
    EXPECT_TRUE(open());

    // The browser's own buttons close it.
    test::EditorFixture::click(browser.getCloseButton());
    EXPECT_FALSE(open());
    f.settings().setProperty(P::upbFontSize, 3, nullptr);
    EXPECT_FLOAT_EQ(browser.getFontScale(), 1.3f);
}

TEST(PresetBar, BrowseLaysTheBrowserOverThePanelsAndCloseAndInitPatchReturnToThem)
{
    test::EditorFixture f;
    f.open();
    auto& main = f.main();
    auto& browser = main.getPatchBrowser();
    juce::Component filterControl;
    main.getMixerFilterPanel().addAndMakeVisible(filterControl);
    filterControl.setBounds(300, 300, 60, 60);
    const auto centre = main.getLocalArea(&main.getMixerFilterPanel(), filterControl.getBounds()).getCentre();
    auto browserIsOnTop = [&]
    {
        auto* hit = main.getComponentAt(centre);
        return hit == &browser || browser.isParentOf(hit);
    };

    for (auto* leave : {&browser.getCloseButton(), &browser.getInitPatchButton()})
    {
        ASSERT_EQ(main.getComponentAt(centre), &filterControl);
        test::EditorFixture::click(main.getPresetBar().getBrowseButton());
        EXPECT_TRUE(browser.isVisible());
        EXPECT_TRUE(browserIsOnTop()) << "the panels' control is reachable through the browser";
        test::EditorFixture::click(*leave);
        EXPECT_FALSE(browser.isVisible()) << leave->getButtonText();
        EXPECT_EQ(main.getComponentAt(centre), &filterControl) << leave->getButtonText();
        EXPECT_FALSE(static_cast<bool>(f.settings()[P::patchBrowserIsOpen]));
    }
}

TEST(PresetBar, TextButtonsDrawTheirTextSeventeenUnitsHighAtTheDesignSize)
{
    test::EditorFixture f;
    f.open();
    auto& button = f.main().getPresetBar().getBrowseButton();
    ASSERT_EQ(button.getHeight(), 67);
    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);
    button.textColour = juce::Colours::white;
    button.paintButton(g, false, false);
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    EXPECT_GE(top, 25);
    EXPECT_LE(bottom, 25 + 17);
    EXPECT_GT(bottom - top, 8);
}

namespace
{
// The change gestures a host hears, by parameter index.
struct EditorWindowHostGestures : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins[index];
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { ++ends[index]; }

    std::map<int, int> begins, ends;
};
} // namespace

TEST(EditorWindow, ClosingTheEditorMidDragEndsTheGestureAtTheHost)
{
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys plain(juce::ModifierKeys::leftButtonModifier);
    for (const bool macroAmountDrag : {true, false})
    {
        test::EditorFixture f;
        auto& tree = f.processor.getParameterTree();
        dynamic_cast<TK_MacroProcessorParameter&>(*tree.getParameter("macro1")).addMapping("VCFFreq");
        const auto index = tree.getParameter("VCFFreq")->getParameterIndex();
        EditorWindowHostGestures host;
        f.processor.addListener(&host);

        f.open();
        auto* slider = findSliderChild(f.gui(), [](TKJuce_Slider* s) { return s->getName() == "VCFFreq"; });
        ASSERT_NE(slider, nullptr);
        const auto mods = macroAmountDrag ? alt : plain;
        slider->setMacroAmountModifier(TKJuce_Slider::alt);
        slider->setModifierSource([mods] { return mods; });
        slider->thumbArea = slider->getLocalBounds().toFloat();
        const juce::Point<float> from(slider->getWidth() / 2.0f, slider->getHeight() / 2.0f);
        slider->mouseDown(test::mouseEventAt(*slider, from, mods, from));
        slider->mouseDrag(test::mouseEventAt(*slider, from.translated(0.0f, -20.0f), mods, from));
        EXPECT_EQ(host.begins[index], 1) << macroAmountDrag;
        EXPECT_EQ(host.ends[index], 0) << macroAmountDrag;

        f.editor.reset();
        for (const auto& [parameter, begins] : host.begins)
            EXPECT_EQ(host.ends[parameter], begins) << parameter << " " << macroAmountDrag;
        f.processor.removeListener(&host);
    }
}

TEST(EditorWindow, FactoryPatchFolderIsTheAllUsersDataPathAndEmptyWhereTheSystemNamesNone)
{
    {
        test::ProcessorFolders folders;
        EXPECT_EQ(getFactoryPatchFolder(),
                  platform::getCommonApplicationDataFolder().getFullPathName() + "/Tarvik/Zorvan3/Patches");
        EXPECT_EQ(juce::File(getFactoryPatchFolder() + "/Zorvan 3 Vovidavur.xml"), getDefaultPatchFile());
    }
    platform::FolderEnvironment nowhere;
    nowhere.getVariable = [](const juce::String&) { return juce::String(); };
    platform::setFolderEnvironment(nowhere);
    EXPECT_EQ(getFactoryPatchFolder(), "");
    platform::resetFolderEnvironment();
}

TEST(EditorUndo, TheUndoButtonGoesBackToThePreviousPatchAndRedoForwardAfterTheBrowserOpened)
{
    test::EditorFixture f;
    auto& manager = f.processor.getZorvanPatchManager();
    auto& resonance = *f.processor.getParameterTree().getParameter("VCFResonance");
    const auto folder = getUserPatchesDirectory();
    ASSERT_TRUE(folder.createDirectory());
    for (const auto& [name, value] : {std::pair{"Soft", 0.2f}, std::pair{"Sharp", 0.8f}})
    {
        resonance.setValueNotifyingHost(value);
        ASSERT_TRUE(
            manager.savePatch(juce::ValueTree{"SaveForm", {{"name", name}}}, folder.getFullPathName()));
    }
    f.processor.getUndoManager().clearUndoHistory();
    manager.libraryDatabase.selectPatch("Soft", true);
    manager.libraryDatabase.selectPatch("Sharp", true);

    // Opening the editor marks the patch that plays in the browser; that is no step of the user's.
    f.open();
    test::pumpPostedMessages();
    auto& global = f.main().getGlobalPanel();
    global.undoButton.onClick();
    EXPECT_EQ(manager.getCurrentPatchName(), "Soft");
    EXPECT_NEAR(resonance.getValue(), 0.2f, 1e-5f);
    test::pumpPostedMessages();
    global.redoButton.onClick();
    EXPECT_EQ(manager.getCurrentPatchName(), "Sharp");
    EXPECT_NEAR(resonance.getValue(), 0.8f, 1e-5f);
    test::pumpPostedMessages();
    EXPECT_FALSE(f.processor.getUndoManager().canRedo())
        << "the editor's refreshes wrote no step of their own";
}
