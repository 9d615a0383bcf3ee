#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test
{
// Registers a test that needs a window system, by its full name "Suite.Name", and the window manager it runs
// under (see tests/tools/x_server.sh); TEST_ON_SCREEN and TEST_ON_SCREEN_UNDER do it.
struct OnScreenTest
{
    explicit OnScreenTest(const char* fullName, const char* windowManager = defaultWindowManager);

    static constexpr const char* defaultWindowManager = "twm";
};

// The window manager of the private server a test on screen runs on.
std::string windowManager();

// A run that selects a test declared with TEST_ON_SCREEN runs on a private X server with a window manager
// (tests/tools/run_on_private_display.sh starts it and runs this binary again there, with the same
// arguments). Tests that need different window managers run in one run of the binary for each, one after
// another. Every other run has no display at all, whatever DISPLAY held: left unset, the framework would
// connect to ":0", and a server there that stopped during the run would end it.
// Called by main after the test flags are read; gives the exit code when the run took place under the
// private server.
std::optional<int> arrangeDisplay(const std::vector<std::string>& commandLine);
} // namespace test

// A test that needs a window system, such as a real window with keyboard focus.
#define TEST_ON_SCREEN(suite, name)                                                                          \
    const test::OnScreenTest suite##_##name##_onScreen{#suite "." #name};                                    \
    TEST(suite, name)

// A test that needs a window system with another window manager than twm: jwm, which reports the frame it
// draws around a window.
#define TEST_ON_SCREEN_UNDER(windowManager, suite, name)                                                     \
    const test::OnScreenTest suite##_##name##_onScreen{#suite "." #name, #windowManager};                    \
    TEST(suite, name)
