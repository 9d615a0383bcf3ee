#pragma once

#include "BottomBarControls.h"
#include "TestHelpers.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/PatchManagerRig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace test
{
// The patch browser on the instrument's real patch manager, whose library is a temporary folder of real
// patch files: "Init" in the factory folder and three user patches, "Bass One" loaded. The browser lies in
// a visible host as the editor's main section holds it, and can be destroyed and built again on the same
// manager, as closing and reopening the editor does.
class BrowserHarness
{
public:
    explicit BrowserHarness(juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST,
                            bool loadAPatch = true)
        : wrapperType(wrapper)
    {
        pmtest::writePatch(rig.factory(), {"Init", "Init"});
        for (const auto* name : {"Alpha Pad", "Bass One", "Cello"})
            pmtest::writePatch(rig.user(), {name, "Pads"});
        rig.start();
        if (loadAPatch)
            manager().libraryDatabase.selectPatch("Bass One", true);
        host.setSize(1000, 618);
        host.setVisible(true);
        open();
    }

    ~BrowserHarness() { close(); }

    BrowserHarness(const BrowserHarness&) = delete;
    BrowserHarness& operator=(const BrowserHarness&) = delete;

    // Builds the browser, as an opening editor does; "Close" hides it, as the main section wires it.
    TKJuce_UniversalPatchBrowser& open()
    {
        close();
        browser = std::make_unique<TKJuce_UniversalPatchBrowser>(
            manager(), std::make_unique<UPB_StyleSheet>(), wrapperType);
        host.addAndMakeVisible(*browser);
        browser->getBottomBar().closeButton.onClick = [this] { browser->setVisible(false); };
        browser->getBottomBar().initButton.onClick = [this]
        {
            browser->loadInitPatch();
            browser->setVisible(false);
        };
        return *browser;
    }

    // Destroys the browser, as a closing editor does.
    void close() { browser.reset(); }

    Zorvan_PatchManager& manager() { return *rig.manager; }
    TKJuce_UPB_MDL_Manager& database() { return manager().libraryDatabase; }
    juce::ValueTree& state() { return *manager().guiState; }
    juce::String selectedName() { return database().markedEntry()["name"].toString(); }

    juce::StringArray visibleBottomBarControls() { return shownBottomBarControls(browser->getBottomBar()); }

    // Clicks an alert's button as the user does and waits until the alert is gone.
    bool answerAlert(TKJuce_UPB_Alert& alert, int buttonIndex)
    {
        alert.getButton(buttonIndex).triggerClick();
        const auto& open = browser->getAlertManager().getAlerts();
        return pumpUntil(
            [&]
            { return std::none_of(open.begin(), open.end(), [&](auto& a) { return a.get() == &alert; }); });
    }

    const juce::AudioProcessor::WrapperType wrapperType;
    pmtest::PatchManagerRig rig;
    juce::Component host;
    std::unique_ptr<TKJuce_UniversalPatchBrowser> browser;
};
} // namespace test
