#include "gui/foundation/BrowserFontScale.h"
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
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new BrowserFontScaleReset);
    // Components, timers and async updates need JUCE's message thread; no display is needed.
    juce::ScopedJuceInitialiser_GUI juce;
    test::refuseWebPages();
    test::RefusingFileServices fileServices;
    platform::setFileServices(&fileServices);
    const auto result = RUN_ALL_TESTS();
    platform::setFileServices(nullptr);
    return result;
}
