#include "ChildProcesses.h"
#include "TestDisplay.h"
#include "gui/foundation/BrowserFontScale.h"
#include "patches/TKJuce_UniversalPatchManager.h"
#include "platform/FakeFileServices.h"
#include "platform/RefuseWebPages.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The browser font scale is one for the whole process: each test starts from the default, whatever the
// one before it set.
class BrowserFontScaleReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { browserFontScale = 1.0f; }
};
} // namespace

int main(int argc, char** argv)
{
    // A test's second process runs its routine instead of the tests.
    if (const auto childResult = test::runChildRoutine(argc, argv))
        return *childResult;

    const std::vector<std::string> commandLine(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new BrowserFontScaleReset);
    if (const auto elsewhere = test::arrangeDisplay(commandLine))
        return *elsewhere;
    // Components, timers and async updates need JUCE's message thread; only the tests on screen need a
    // display.
    juce::ScopedJuceInitialiser_GUI juce;
    test::refuseWebPages();
    test::RefusingFileServices fileServices;
    platform::setFileServices(&fileServices);
    const auto result = RUN_ALL_TESTS();
    platform::setFileServices(nullptr);
    return result;
}
