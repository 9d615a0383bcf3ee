#include "LibraryViewRig.h"
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"
#include "patches/LegacyFixtures.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_TRUE(test::pumpUntil(questionShown));
    EXPECT_TRUE(alerts.back()->getMessage().startsWith("1 legacy"));
    alerts.back()->getButton(0).triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.convertTask.isJobRunning() && alerts.empty(); }));

    // Into the user folder, where the question says they go; the source stays where it was.
    const auto converted = rig.user().findChildFiles(juce::File::findFiles, false, "*.xml");
    EXPECT_EQ(converted.size(), 2);
    EXPECT_TRUE(rig.factory().getChildFile("Old Lead.aupreset").existsAsFile());
    EXPECT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 2);

    // The next rescan still finds the preset but does not offer it again.
    panel.refreshTask.launchThread();
    ASSERT_TRUE(test::pumpUntil([&] { return !panel.refreshTask.isJobRunning(); }));
    test::pumpPostedMessages();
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
    test::pumpPostedMessages();
    EXPECT_EQ(manager.libraryDatabase.libraryTree.getNumChildren(), 3);
    EXPECT_EQ(rig.cacheFile().getLastModificationTime(), cacheBefore);
}

namespace
{
// The library panel over a library with one user patch, "Keeper"; each test puts legacy files into the
// factory folder, rescans, answers the legacy question and lets the conversion run on its thread.
struct LegacyConversionView
{
    LegacyConversionView()
    {
        libview::writeTaggedPatch(rig.user(), {"Keeper", "Pads"});
        rig.start().rescanLibrary(nullptr);
        panel = std::make_unique<TKJuce_UPB_PatchLibrary>(rig.manager->libraryDirectories, *rig.manager,
                                                          guiState, host.alerts);
        host.addAndMakeVisible(*panel);
        panel->setBounds(host.getLocalBounds());
    }

    const std::vector<std::unique_ptr<TKJuce_UPB_Alert>>& alerts() const { return host.alerts.getAlerts(); }

    // Rescans; the legacy question's message, or nothing when none was asked.
    juce::String rescanForQuestion()
    {
        panel->refreshTask.launchThread();
        EXPECT_TRUE(test::pumpUntil([&] { return !panel->refreshTask.isJobRunning(); }));
        test::pumpPostedMessages();
        if (alerts().empty() || !alerts().back()->getMessage().contains("legacy patches/banks detected"))
            return {};
        return alerts().back()->getMessage();
    }

    // Clicks a button of the newest alert; returns once the click has been delivered.
    void answer(int button)
    {
        auto* alert = alerts().back().get();
        alert->getButton(button).triggerClick();
        EXPECT_TRUE(test::pumpUntil(
            [&] {
                return std::none_of(alerts().begin(), alerts().end(),
                                    [&](auto& a) { return a.get() == alert; });
            }));
    }

    // "Yes" to the question; returns once the conversion has ended.
    void convert()
    {
        answer(0);
        EXPECT_TRUE(test::pumpUntil([&] { return !panel->convertTask.isJobRunning(); }));
        test::pumpPostedMessages();
    }

    // The patch files the conversions wrote, by name.
    static juce::StringArray converted()
    {
        juce::StringArray names;
        for (const auto& file :
             pmtest::PatchManagerRig::user().findChildFiles(juce::File::findFiles, false, "*"))
            if (file.getFileName() != "Keeper.xml")
                names.add(file.getFileName());
        names.sort(true);
        return names;
    }

    juce::StringArray libraryNames() const
    {
        auto names = patchtest::entryNames(rig.manager->libraryDatabase.libraryTree);
        names.sort(true);
        return names;
    }

    pmtest::PatchManagerRig rig;
    test::AlertHost host;
    std::shared_ptr<juce::ValueTree> guiState = std::make_shared<juce::ValueTree>("GUIProperties");
    std::unique_ptr<TKJuce_UPB_PatchLibrary> panel;
};

juce::File writeLegacyPreset(const juce::String& name)
{
    return legacytest::writePreset(
        pmtest::PatchManagerRig::factory().getChildFile(name + ".aupreset"),
        legacytest::presetText(legacytest::imageOf(legacytest::makeProgram(name.toStdString()))));
}
} // namespace

// A preset converted once is not converted again when a second one comes along later.
TEST(LibraryPanelConcurrency, ConvertingTwiceConvertsEachLegacyFileOnce)
{
    LegacyConversionView view;
    writeLegacyPreset("Old Lead");
    ASSERT_TRUE(view.rescanForQuestion().startsWith("1 legacy"));
    view.convert();

    writeLegacyPreset("Old Bass");
    ASSERT_TRUE(view.rescanForQuestion().startsWith("1 legacy")) << "the new preset only";
    view.convert();

    EXPECT_EQ(view.converted().joinIntoString("|"), "Old Bass.xml|Old Lead.xml");
    EXPECT_EQ(view.libraryNames().joinIntoString("|"), "Keeper|Old Bass|Old Lead");
    EXPECT_EQ(view.rescanForQuestion(), "");
}

// The conversion of a bank and a preset stops after its first program (the editor closing asks the
// same). What was written stays; the rest is offered again and converted, and nothing is converted twice.
TEST(LibraryPanelConcurrency, AConversionStoppedHalfWayOffersTheRestAgainAndConvertsNothingTwice)
{
    LegacyConversionView view;
    legacytest::writeBank(pmtest::PatchManagerRig::factory().getChildFile("Strings.pbk"),
                          legacytest::regularBank("Strings"));
    writeLegacyPreset("Old Lead");
    ASSERT_TRUE(view.rescanForQuestion().startsWith("2 legacy"));

    auto& task = view.panel->convertTask;
    view.answer(0);
    ASSERT_TRUE(task.isJobRunning());
    ASSERT_TRUE(test::pumpUntil([&] { return task.getProgress() > 0.0 || !task.isJobRunning(); }));
    task.signalThreadShouldExit();
    ASSERT_TRUE(test::pumpUntil([&] { return !task.isJobRunning(); }));
    test::pumpPostedMessages();
    const auto firstPart = view.converted().size();
    ASSERT_GT(firstPart, 0);
    ASSERT_LT(firstPart, 65) << "stopped before the end";
    EXPECT_TRUE(view.alerts().empty()) << "a stop is no failure to report";

    ASSERT_TRUE(view.rescanForQuestion().contains("legacy patches/banks detected")) << "the rest is offered";
    view.convert();

    juce::StringArray expected{"Keeper", "Old Lead"};
    for (int k = 1; k <= 64; ++k)
        expected.add("Strings " + juce::String(k));
    expected.sort(true);
    EXPECT_EQ(view.libraryNames(), expected);
    EXPECT_EQ(view.converted().size(), 65);
    EXPECT_EQ(view.rescanForQuestion(), "");
}

// The user folder cannot take the converted patch: the user is told, and the preset is offered again
// and converted once the folder is back.
TEST(LibraryPanelConcurrency, ALegacyPresetThatCouldNotBeWrittenIsOfferedAgainAndTheUserTold)
{
    LegacyConversionView view;
    writeLegacyPreset("Old Lead");
    ASSERT_TRUE(view.rescanForQuestion().startsWith("1 legacy"));

    const auto user = pmtest::PatchManagerRig::user();
    const auto aside = view.rig.root.get().getChildFile("user aside");
    ASSERT_TRUE(user.moveFileTo(aside));
    ASSERT_TRUE(user.replaceWithText("a file where the folder was"));
    view.convert();
    ASSERT_FALSE(view.alerts().empty());
    EXPECT_EQ(view.alerts().back()->getTitle(), "WARNING");
    EXPECT_EQ(view.alerts().back()->getMessage(),
              "Some converted patches could not be saved.\n1 legacy patches/banks will be offered again.");
    view.answer(0);

    ASSERT_TRUE(user.deleteFile());
    ASSERT_TRUE(aside.moveFileTo(user));
    ASSERT_TRUE(view.rescanForQuestion().startsWith("1 legacy"));
    view.convert();
    EXPECT_EQ(view.converted().joinIntoString("|"), "Old Lead.xml");
}
