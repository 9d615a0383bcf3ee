#include "LibraryViewRig.h"
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"
#include "patches/LegacyFixtures.h"

#include <gtest/gtest.h>

#include <thread>

// The rescan and the conversion run on their tasks' threads; their reports follow on the message thread.
TEST(LibraryPanelConcurrency, ConvertedLegacyPresetsLandInTheUserFolderAndAreNotOfferedAgain)
{
    pmtest::PatchManagerRig rig;
    libview::writeTaggedPatch(rig.user(), {"Keeper", "Pads"});
    legacytest::writePreset(rig.factory().getChildFile("Old Lead.aupreset"),
                            legacytest::presetText(legacytest::imageOf(legacytest::makeProgram("Old Lead"))));
    auto& manager = rig.start();
    manager.rescanLibrary(nullptr);

    test::AlertHost host;
    auto guiState = std::make_shared<juce::ValueTree>("GUIProperties");
    TKJuce_UPB_PatchLibrary panel(manager.libraryDirectories, manager, guiState, host.alerts);
    host.addAndMakeVisible(panel);
    panel.setBounds(host.getLocalBounds());
    const auto& alerts = host.alerts.getAlerts();
    auto questionShown = [&]
    { return !alerts.empty() && alerts.back()->getMessage().contains("legacy patches/banks detected"); };

    panel.refreshTask.launchThread();
    ASSERT_TRUE(test::pumpUntil(questionShown, 10000));
    EXPECT_TRUE(alerts.back()->getMessage().startsWith("1 legacy"));
    alerts.back()->getButton(0).triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.convertTask.isJobRunning() && alerts.empty(); }, 20000));

    // Into the user folder, where the question says they go; the source stays where it was.
    const auto converted = rig.user().findChildFiles(juce::File::findFiles, false, "*.xml");
    EXPECT_EQ(converted.size(), 2);
    EXPECT_TRUE(rig.factory().getChildFile("Old Lead.aupreset").existsAsFile());
    EXPECT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 2);

    // The next rescan still finds the preset but does not offer it again.
    panel.refreshTask.launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.refreshTask.isJobRunning(); }, 10000));
    test::pumpMessages(50);
    EXPECT_FALSE(manager.libraryDatabase.legacyFiles.empty());
    EXPECT_FALSE(questionShown());
}

namespace
{
struct StoppedLibraryTask : PatchLibraryTask
{
    bool stopRequested() const override { return true; }
    void setProgress(double) override {}
};
} // namespace

// A rescan stopped early (the editor closed while it ran) must not replace the library with the part it
// had read.
TEST(LibraryPanelConcurrency, AStoppedRescanLeavesTheLibraryAsItWas)
{
    pmtest::PatchManagerRig rig;
    for (const auto* name : {"One", "Two", "Three"})
        libview::writeTaggedPatch(rig.user(), {name, "Pads"});
    auto& manager = rig.start();
    manager.rescanLibrary(nullptr);
    ASSERT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 3);
    const auto cacheBefore = rig.cacheFile().getLastModificationTime();

    StoppedLibraryTask task;
    std::thread scan([&] { manager.rescanLibrary(&task); });
    scan.join();
    test::pumpMessages(50);
    EXPECT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 3);
    EXPECT_EQ(rig.cacheFile().getLastModificationTime(), cacheBefore);
}
