#include "TestHelpers.h"
#include "gui/browser/TKJuce_UniversalPatchBrowser.h"
#include "patches/PatchManagerRig.h"

#include <gtest/gtest.h>

// Two instances of the plug-in in one project, each with its editor's browser open, on one library: its
// folders, its settings and its cache. Each instance knows the library as it last read it.
namespace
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

} // namespace

// Case: what the first start's scan left out of the library (a folder deeper than the walk goes) is said
// the first time the library is shown, by the instance that scanned and by another one that started from
// the cache it wrote; once each, not again when the editor is opened again or a save reads the cache back.
TEST(SharedLibrary, WhatAScanLeftOutIsSaidTheFirstTimeEachInstanceShowsItsLibrary)
{
    pmtest::PatchManagerRig rig;
    pmtest::writePatch(rig.user(), {"Near", "Pads"});
    juce::String deep{"Far"};
    for (int level = 1; level <= 17; ++level)
        deep = "L" + juce::String(level) + "/" + deep;
    pmtest::writePatch(rig.user().getChildFile(deep).getParentDirectory(), {"Far", "Pads"});
    const auto tooDeep = rig.user().getChildFile(deep).getParentDirectory();

    auto& a = rig.start();
    ASSERT_TRUE(rig.cacheFile().existsAsFile());
    pmtest::OtherInstance b(rig);
    for (auto* manager : {&a, b.manager.get()})
    {
        EXPECT_TRUE(manager->libraryDatabase.hasEntryNamed("Near"));
        EXPECT_FALSE(manager->libraryDatabase.hasEntryNamed("Far"));
    }

    const auto cutSaid = [&](OpenBrowser& shownBrowser)
    {
        test::pumpMessages(20);
        for (const auto& alert : shownBrowser.alerts())
            if (alert->getMessage().contains(rig.user().getFullPathName().quoted()) &&
                alert->getMessage().contains("levels deep"))
                return true;
        return false;
    };

    {
        OpenBrowser shown(a);
        EXPECT_TRUE(cutSaid(shown)) << "the instance that scanned";
    }
    {
        OpenBrowser shown(*b);
        EXPECT_TRUE(cutSaid(shown)) << "the instance started from the cache";
        shown.browser.setVisible(false);
        shown.browser.setVisible(true);
        EXPECT_EQ(shown.alerts().size(), 1u) << "said once";
    }

    // Opened again, after a save has written the cache and read it back: nothing more to say.
    rig.parameter("VCFResonance").setValueNotifyingHost(0.3f);
    juce::ValueTree form{
        "SaveForm", {{PatchIds::name, "Saved"}, {PatchIds::author, "A"}, {PatchIds::collection, "Pads"}}};
    ASSERT_TRUE(a.savePatch(form, rig.user().getFullPathName()));
    a.libraryDatabase.saveLibraryCache();
    a.libraryDatabase.loadLibraryCache();
    OpenBrowser again(a);
    EXPECT_FALSE(cutSaid(again));
    EXPECT_TRUE(tooDeep.isDirectory());
}
