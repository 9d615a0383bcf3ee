#include "platform/RefuseWebPages.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Components, timers and async updates need JUCE's message thread; no display is needed.
    juce::ScopedJuceInitialiser_GUI juce;
    test::refuseWebPages();
    return RUN_ALL_TESTS();
}
