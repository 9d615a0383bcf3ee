#include "BrowserHarness.h"

#include <gtest/gtest.h>

// The refresh runs on the library panel's task thread behind a progress alert.
TEST(PatchBrowserConcurrency, RefreshButtonRescansTheLibraryBehindAProgressAlert)
{
    test::BrowserHarness h;
    pmtest::writePatch(h.rig.user(), {"Dulcimer", "Plucks"});
    auto& alerts = h.browser->getAlertManager();

    h.browser->getLibrary().refreshButton.triggerClick();
    test::pumpUntil([&] { return !h.browser->getAlertManager().getAlerts().empty(); });
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    EXPECT_EQ(alerts.getAlerts().front()->getTitle(), "REFRESHING...");
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }, 5000));
    EXPECT_TRUE(h.database().hasEntryNamed("Dulcimer"));
    EXPECT_TRUE(h.browser->isVisible());
}

TEST(PatchBrowserConcurrency, ClosingTheDirectoryPanelRescansOnlyWhenTheFoldersChanged)
{
    test::BrowserHarness h;
    auto& b = *h.browser;
    auto& alerts = b.getAlertManager();
    b.showDirectoryPanel();
    b.closeDirectoryPanel();
    EXPECT_TRUE(alerts.getAlerts().empty());

    auto extra = h.rig.root / "extra";
    extra.createDirectory();
    pmtest::writePatch(extra, {"Ether", "Pads"});
    b.showDirectoryPanel();
    h.manager().libraryDirectories.add(extra);
    b.closeDirectoryPanel();
    ASSERT_EQ(alerts.getAlerts().size(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return alerts.getAlerts().empty(); }, 5000));
    EXPECT_TRUE(h.database().hasEntryNamed("Ether"));
}

TEST(PatchBrowserConcurrency, ClosingTheEditorDuringARefreshReturnsPromptly)
{
    test::BrowserHarness h;
    h.browser->getLibrary().refreshButton.triggerClick();
    test::pumpUntil([&] { return !h.browser->getAlertManager().getAlerts().empty(); });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    h.close();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    // Whatever the scan handed over is dropped or applied whole; the library still answers.
    test::pumpMessages(50);
    EXPECT_TRUE(h.database().hasEntryNamed("Cello"));
}
