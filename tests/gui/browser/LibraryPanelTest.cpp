/*
 * Runs the real library panel over a small library on disk and checks what its lists, buttons,
 * menu and alerts show and what gets stored. A view object writes the patches, starts the manager,
 * scans and then builds the panel; a test acts on the panel, lets pending work settle and reads
 * back rows, alert titles or stored properties. State that has to outlive a panel sits in the
 * manager and in guiState, so a second panel built over the same two shows whether it was kept.
 * Alerts are answered by button number through the view. The name list test, and the first half of
 * the converted files test, call the scan reports directly without a panel.
 */
#include "LibraryViewRig.h"
#include "ShownMenu.h"
#include "gui/browser/LibraryScanReports.h"
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"

#include <gtest/gtest.h>

namespace
{
using libview::LibraryViewRig;

// The library panel on the product's patch manager over a temporary library, inside a browser-sized
// parent drawn in the browser's look.
struct LibraryPanelView
{
    // The order matters: the patches have to be on disk before the scan, and the and/or state has
    // to be set before build(), because a test checks that a new panel shows the stored state.
    // Only the types switch is set here; the timbres switch keeps its default.
    explicit LibraryPanelView(const std::vector<libview::TaggedPatch>& patches, bool andTypes = false)
    {
        for (const auto& p : patches)
            libview::writeTaggedPatch(pmtest::PatchManagerRig::user(), p);
        auto& manager = rig.start();
        manager.rescanLibrary(nullptr);
        if (andTypes)
            manager.andOrStates.setProperty("typeAndFilterState", "and", nullptr);
        build();
    }

    // Can be called again to replace the panel while the manager and guiState stay, which is how
    // the sort test checks that a choice survives.
    void build()
    {
        // Without this the new panel would be constructed while the old one still existed, since
        // the assignment below destroys the old one only afterwards.
        panel.reset();
        panel = std::make_unique<TKJuce_UPB_PatchLibrary>(rig.manager->libraryDirectories, *rig.manager,
                                                          guiState, host.alerts);
        // The sort menu belongs to the panel, so each new panel has to be watched anew.
        sortShown.watch(panel->sortMenu);
        // The lists' menus are replaced by a function that does nothing, so none opens during a
        // test. The cast gives all five pointers one type, which the braced list needs.
        for (auto* list : {&panel->collectionList, &panel->categoryList, &panel->typesList,
                           &panel->timbresList, static_cast<TKJuce_UPB_List*>(&panel->patchList)})
            list->showMenu = [](juce::PopupMenu&, juce::Component&, std::function<void(int)>) {};
        // Records the file instead of showing it, so that a test can read what would have been
        // revealed.
        panel->revealFile = [this](const juce::File& f) { revealed = f; };
        host.addAndMakeVisible(*panel);
        // The column test's positions depend on this width of 1000.
        panel->setBounds(0, 0, 1000, 600);
        LibraryViewRig::settle();
    }

    // Clicks a button of the newest alert and waits until that alert has left the list. It waits
    // for this one alert, not for an empty list, because an answer may raise another question, as
    // "Show All" does. The pointer is only compared after the click, never followed, since the
    // alert may be gone by then.
    void answer(int button)
    {
        const auto& alerts = host.alerts.getAlerts();
        ASSERT_FALSE(alerts.empty());
        auto* alert = alerts.back().get();
        alert->getButton(button).triggerClick();
        ASSERT_TRUE(test::pumpUntil(
            [&] {
                return std::none_of(alerts.begin(), alerts.end(), [&](auto& a) { return a.get() == alert; });
            }));
    }

    juce::StringArray alertTitles() const
    {
        juce::StringArray titles;
        for (const auto& a : host.alerts.getAlerts())
            titles.add(a->getTitle());
        return titles;
    }

    // Members are destroyed in reverse order, so the panel goes before the rig, the alerts and the
    // guiState it was built with. Keep it declared after them.
    pmtest::PatchManagerRig rig;
    test::AlertHost host;
    std::shared_ptr<juce::ValueTree> guiState = std::make_shared<juce::ValueTree>("GUIProperties");
    std::unique_ptr<TKJuce_UPB_PatchLibrary> panel;
    juce::File revealed;
    test::ShownMenu sortShown;
};

// Warm Pad is the only favourite and Bass One the only alpha patch, so each of those sorts puts a
// different patch first. Warm Pad alone has both types while each patch has at least one, so AND
// leaves one row and OR leaves three.
const std::vector<libview::TaggedPatch> panelLibrary = {
    {"Warm Pad", "Alpha", "Pad", "Analog, Soft", "Warm", 1},
    {"Pad Sweep", "Alpha", "Pad", "Analog", "Bright"},
    {"Bass One", "Beta", "Bass", "Soft", "Dark", 0, 2}};

} // namespace

TEST(LibraryPanel, ListsTheLibraryAndFiltersByATag)
{
    LibraryPanelView view(panelLibrary);
    auto& panel = *view.panel;
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.collectionList).joinIntoString("|"), "<ALL>|Alpha|Beta");
    // "Analog, Soft" is split into two tags, and each tag gets one row although two patches carry
    // it.
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.typesList).joinIntoString("|"), "<ALL>|Analog|Soft");
    // The stored sort id 4 puts the alpha patch first.
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).joinIntoString("|"), "Bass One|Pad Sweep|Warm Pad");

    // The lower-case text has to find "Pad Sweep", so the search ignores case.
    panel.patchHeader.getSearchBar().setText("sweep", true);
    LibraryViewRig::settle();
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).joinIntoString("|"), "Pad Sweep");
    EXPECT_EQ((*view.guiState)["searchBarText"].toString(), "sweep");
}

TEST(LibraryPanel, TheAndOrSwitchIsRestoredStoredAndKeepsTheSelection)
{
    LibraryPanelView view(panelLibrary, true);
    auto& panel = *view.panel;
    // Only the types state was stored as "and"; the timbres button still says OR, so the two
    // switches are kept apart.
    EXPECT_EQ(panel.typesAndOrButton.getButtonText(), "AND");
    EXPECT_EQ(panel.timbresAndOrButton.getButtonText(), "OR");

    // The first call starts a new selection and the second, with false, adds to it; both tags are
    // still selected further down.
    panel.typesList.selectTag(panel.typesList.findTagRow("Analog"), true);
    panel.typesList.selectTag(panel.typesList.findTagRow("Soft"), false);
    LibraryViewRig::settle();
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).joinIntoString("|"), "Warm Pad");

    panel.typesAndOrButton.triggerClick();
    LibraryViewRig::settle();
    EXPECT_EQ(panel.typesAndOrButton.getButtonText(), "OR");
    EXPECT_EQ(view.rig.manager->andOrStates["typeAndFilterState"].toString(), "or");
    EXPECT_EQ(LibraryViewRig::selectedOf(panel.typesList).joinIntoString("|"), "Analog|Soft");
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).size(), 3);
}

TEST(LibraryPanel, SortMenuOpensAtTheMouseInTheBrowserLookStoresAndTicksTheChoice)
{
    LibraryPanelView view(panelLibrary);
    auto& panel = *view.panel;
    auto& shown = view.sortShown;
    // Calls the handler directly, so the menu has been requested by the time the next line counts
    // it.
    panel.sortButton.onClick();
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.texts(), (juce::StringArray{"A - Z", "Z - A", "Favourites", "Alpha Patches"}));
    EXPECT_EQ(shown.ticked(), juce::StringArray{"Alpha Patches"}) << "the stored sort";
    EXPECT_EQ(shown.look, &view.host.look);
    EXPECT_TRUE(shown.openedAtTheMouse());
    EXPECT_EQ(shown.options->getStandardItemHeight(), 30);
    // Items of 30 pixels whatever the editor's size (593 and 1778 pixels wide of 2607).
    for (const float scale : {593.0f / 2607.0f, 1778.0f / 2607.0f})
    {
        view.host.setTransform(juce::AffineTransform::scale(scale));
        panel.sortButton.onClick();
        EXPECT_EQ(shown.options->getStandardItemHeight(), 30) << scale;
        EXPECT_TRUE(shown.openedAtTheMouse()) << scale;
        EXPECT_EQ(shown.look, &view.host.look) << scale;
    }
    // Back to full size, so that the rest of the test does not depend on the last scale tried.
    view.host.setTransform({});

    shown.choose("Favourites");
    // The favourite comes first and the others follow by name: Warm Pad, then Bass One and Pad
    // Sweep.
    EXPECT_EQ(static_cast<int>(view.rig.manager->patchSortState["id"]), 3);
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).joinIntoString("|"), "Warm Pad|Bass One|Pad Sweep");
    panel.sortButton.onClick();
    EXPECT_EQ(shown.ticked(), juce::StringArray{"Favourites"});

    // The new panel has to take the order from the manager's stored sort id, as nothing chooses it
    // again.
    view.build();
    EXPECT_EQ(LibraryViewRig::rowsOf(view.panel->patchList).joinIntoString("|"),
              "Warm Pad|Bass One|Pad Sweep");
}

TEST(LibraryPanel, ProgramChangeColumnChangesTheLayout)
{
    LibraryPanelView view(panelLibrary);
    auto& panel = *view.panel;
    // While hidden, the column starts at x 1000, just past the panel's right edge, and its clear
    // button has no width, so the patch list reaches the full 1000.
    EXPECT_EQ(panel.patchList.getRight(), 1000);
    EXPECT_EQ(panel.clearProgChangeButton.getWidth(), 0);
    EXPECT_EQ(panel.progChangeList.getX(), 1000);

    panel.setShowProgChange(true);
    EXPECT_TRUE(static_cast<bool>((*view.guiState)["showProgChange"]));
    EXPECT_NEAR(panel.sortButton.getX(), 796, 1);
    EXPECT_EQ(panel.clearProgChangeButton.getX(), 970);
    EXPECT_EQ(panel.progChangeList.getRight(), 998);
    EXPECT_TRUE(panel.patchList.programChangeMode);
}

TEST(LibraryPanel, ClearingProgramChangesAsksFirst)
{
    LibraryPanelView view(panelLibrary);
    int clears = 0;
    view.panel->onClearProgramChanges = [&] { ++clears; };
    view.panel->clearAllProgramChanges();
    LibraryViewRig::settle();
    // Button 1 declines and button 0 confirms. The count is still 0 after the first answer, so
    // neither asking nor declining clears anything.
    view.answer(1);
    EXPECT_EQ(clears, 0);
    view.panel->clearAllProgramChanges();
    LibraryViewRig::settle();
    view.answer(0);
    EXPECT_EQ(clears, 1);
}

TEST(LibraryPanel, InvalidFilesShowTheirCountAndOnlyDamagedPatchesOfOursAreTrashed)
{
    LibraryPanelView view(panelLibrary);
    const auto user = pmtest::PatchManagerRig::user();
    for (int i = 0; i < 15; ++i)
        user.getChildFile("Broken " + juce::String(i) + ".xml").replaceWithText("<patch><metadata/></patch>");
    // This file has a different root element from the fifteen above. It must be neither counted,
    // so the message says 15 and not 16, nor moved.
    const auto foreign = user.getChildFile("Foreign.xml");
    foreign.replaceWithText("<something/>");
    test::TempFolder trash;
    // Moves files into a temporary folder in place of the system's trash, where the test can count
    // them.
    view.rig.manager->libraryDatabase.moveFileToTrash = [&](const juce::File& f)
    { return f.moveFileTo(trash.get().getChildFile(f.getFileName())); };

    view.rig.manager->rescanLibrary(nullptr);
    ASSERT_TRUE(view.panel->launchInvalidPatchesDialogue());
    LibraryViewRig::settle();
    const auto message = view.host.alerts.getAlerts().back()->getMessage();
    EXPECT_TRUE(message.startsWith("15 invalid patch(es) detected."));
    juce::StringArray names;
    // Twelve tokens are eleven names and the closing "...", which follows the last comma.
    names.addTokens(message.fromFirstOccurrenceOf("\n\n", false, false), ",", "");
    EXPECT_EQ(names.size(), 12);
    EXPECT_TRUE(message.endsWith("..."));

    // "Show All" shows every path, then asks again.
    view.answer(2);
    ASSERT_TRUE(view.revealed.existsAsFile());
    juce::StringArray listed;
    view.revealed.readLines(listed);
    listed.removeEmptyStrings();
    EXPECT_EQ(listed.size(), 15);
    // The single alert here is the question asked again, so the next answer goes to it and not to
    // the one already closed.
    EXPECT_EQ(view.alertTitles().joinIntoString("|"), "WARNING");

    view.answer(0);
    // All fifteen are moved, including the four that the message had no room to name.
    EXPECT_EQ(patchtest::namesIn(trash.get()).size(), 15);
    EXPECT_TRUE(foreign.existsAsFile());
}

TEST(LibraryPanel, AScanThatLeftFoldersOutSaysWhich)
{
    LibraryPanelView view(panelLibrary);
    const auto tooDeep = pmtest::PatchManagerRig::user().getChildFile("Sounds/Strings");
    pmtest::writePatch(tooDeep, {"Far Strings"});
    // Set after the view's first scan, so it applies to the rescan below. The new patch lies two
    // folders below the user folder, beyond a depth of 1.
    view.rig.manager->libraryDatabase.scanLimits.maxDepth = 1;

    view.rig.manager->rescanLibrary(nullptr);
    ASSERT_TRUE(view.panel->launchInvalidPatchesDialogue());
    LibraryViewRig::settle();
    ASSERT_EQ(view.alertTitles().joinIntoString("|"), "WARNING");
    const auto message = view.host.alerts.getAlerts().back()->getMessage();
    EXPECT_TRUE(message.contains(tooDeep.getFullPathName())) << message;
    EXPECT_FALSE(view.rig.manager->libraryDatabase.hasEntryNamed("Far Strings"));
}

TEST(LibraryPanel, ConvertedLegacyFilesAreNotOfferedAgain)
{
    test::TempFolder folder;
    const auto bank = folder.get().getChildFile("Old.pbk");
    bank.replaceWithText("bank");
    const auto preset = folder.get().getChildFile("Old.aupreset");
    preset.replaceWithText("preset");
    const auto store = folder.get().getChildFile("data/converted.txt");

    // One object writes and another reads, so the memory has to pass through the file. The "data"
    // folder is not created by the test.
    LibraryScanReports::ConvertedLegacyFiles(store).add({bank});
    LibraryScanReports::ConvertedLegacyFiles memory(store);
    EXPECT_TRUE(memory.contains(bank));
    EXPECT_EQ(memory.notConverted({bank, preset}), (std::vector<juce::File>{preset}));

    // A file that changed since is offered again.
    bank.replaceWithText("a longer bank");
    EXPECT_FALSE(LibraryScanReports::ConvertedLegacyFiles(store).contains(bank));

    LibraryPanelView view(panelLibrary);
    auto& db = view.rig.manager->libraryDatabase;
    // Sets the found files by hand, so no scan is needed before asking.
    db.legacyFiles = {preset};
    EXPECT_TRUE(view.panel->launchLegacyPatchesDialogue());
    LibraryViewRig::settle();
    EXPECT_TRUE(
        view.host.alerts.getAlerts().back()->getMessage().startsWith("1 legacy patches/banks detected."));
    view.answer(1);
    // Written by a separate object into the file beside the cache, where the panel has to find it
    // at its next launch. With its only file converted, there is nothing left to ask and the
    // launch returns false.
    LibraryScanReports::ConvertedLegacyFiles(db.cacheFile.getSiblingFile("UPB_converted_legacy.txt"))
        .add({preset});
    EXPECT_FALSE(view.panel->launchLegacyPatchesDialogue());
}

TEST(LibraryPanel, TheInvalidAndDuplicateNameListsShareElevenNames)
{
    // These files need not exist; only their names matter, shown without folder and extension.
    const auto files = [](const juce::String& prefix, int n)
    {
        std::vector<juce::File> list;
        for (int i = 0; i < n; ++i)
            list.emplace_back("/x/" + prefix + juce::String(i) + ".xml");
        return list;
    };
    // Builds the expected text. Each name is followed by a comma and a space, the last one too, so
    // a list that is not cut ends in ", ".
    const auto names = [](const juce::String& prefix, int n)
    {
        juce::String text;
        for (int i = 0; i < n; ++i)
            text << prefix << i << ", ";
        return text;
    };
    // With 5 invalid files, 11 - 5 = 6 names are left, so 9 duplicates show D0 to D5 and then
    // "...". With 12 invalid files the list is cut after I10, and the 3 duplicates are all named.
    const struct
    {
        int invalid, duplicates;
        juce::String invalidNames, duplicateNames;
    } cases[] = {
        {15, 0, names("I", 11) + "...", ""},
        // What the invalid list leaves of the eleven is what the duplicates get.
        {5, 9, names("I", 5), names("D", 6) + "..."},
        // A cut list starts the count again.
        {12, 3, names("I", 11) + "...", names("D", 3)},
        {0, 2, "", names("D", 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.invalid) + " invalid, " + juce::String(c.duplicates) + " duplicates");
        const auto lists = LibraryScanReports::scanNameLists(files("I", c.invalid), files("D", c.duplicates));
        EXPECT_EQ(lists.invalidNames, c.invalidNames);
        EXPECT_EQ(lists.duplicateNames, c.duplicateNames);
    }
    // The count comes from the first argument and not from the names: 12 is reported although the
    // text names one.
    EXPECT_TRUE(LibraryScanReports::duplicatesMessage(12, "D0, ")
                    .startsWith("12 duplicate patch(es) detected.\nOnly one version"));
}

TEST(LibraryPanel, DeletingAPatchKeepsTheTagSelectionsByName)
{
    LibraryPanelView view(panelLibrary);
    auto& panel = *view.panel;
    view.rig.manager->libraryDatabase.moveFileToTrash = [](const juce::File& f) { return f.deleteFile(); };
    // The deleted patch is in Alpha, outside the selected collection, so the row of Beta and its
    // selection must both come through the refresh unchanged.
    panel.collectionList.selectTag(panel.collectionList.findTagRow("Beta"), true);
    LibraryViewRig::settle();
    ASSERT_TRUE(view.rig.manager->libraryDatabase.deletePatch("Pad Sweep"));
    LibraryViewRig::settle();
    EXPECT_EQ(LibraryViewRig::selectedOf(panel.collectionList).joinIntoString("|"), "Beta");
    EXPECT_EQ(LibraryViewRig::rowsOf(panel.patchList).joinIntoString("|"), "Bass One");
}
