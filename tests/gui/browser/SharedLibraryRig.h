#pragma once

#include "TestHelpers.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Instances of the plug-in in one project, each with its editor's browser open, on one library.
namespace sharedlib
{
// An instance's browser, shown as an open editor shows it.
struct OpenBrowser
{
    explicit OpenBrowser(TKJuce_UniversalPatchManager& manager)
        : browser(manager, std::make_unique<UPB_StyleSheet>(), juce::AudioProcessor::wrapperType_VST)
    {
        host.setSize(1000, 618);
        host.setVisible(true);
        host.addAndMakeVisible(browser);
    }

    const std::vector<std::unique_ptr<TKJuce_UPB_Alert>>& alerts()
    {
        return browser.getAlertManager().getAlerts();
    }

    juce::Component host;
    TKJuce_UniversalPatchBrowser browser;
};

// Every job of the browsers has ended and every question is answered, as a user would answer it: "OK",
// "Replace", "No" to moving files to the trash, and "Cancel" to replacing a sound another saved since the
// file was read, unless replaceSavedAgain. The messages shown are collected, per browser.
inline void settleBrowsers(std::vector<OpenBrowser*> browsers,
                           std::map<OpenBrowser*, juce::StringArray>& shown, bool replaceSavedAgain = false)
{
    for (int round = 0; round < 400; ++round)
    {
        test::pumpMessages(1);
        bool busy = false;
        for (auto* b : browsers)
            for (TKJuce_AlertWithThread* task :
                 {static_cast<TKJuce_AlertWithThread*>(&b->browser.getLibrary().refreshTask),
                  static_cast<TKJuce_AlertWithThread*>(&b->browser.getLibrary().convertTask),
                  static_cast<TKJuce_AlertWithThread*>(&b->browser.getRenameTask())})
                if (task->isJobRunning())
                {
                    busy = true;
                    // The job's end is noticed now rather than at the next poll.
                    if (!task->isThreadRunning() && task->isTimerRunning())
                        task->timerCallback();
                }
        if (busy)
            continue;

        for (auto* b : browsers)
            for (const auto& alert : b->alerts())
                if (alert->getButton(0).isVisible() && !alert->closed)
                {
                    shown[b].add(alert->getMessage());
                    const bool trashQuestion = alert->getMessage().contains("move these files to trash");
                    const bool keepQuestion =
                        !replaceSavedAgain && alert->getMessage().contains("saved again");
                    alert->getButton(trashQuestion || keepQuestion ? 1 : 0).triggerClick();
                    busy = true;
                    break;
                }
        if (!busy)
            return;
    }
    ADD_FAILURE() << "the browsers did not settle";
}
} // namespace sharedlib
