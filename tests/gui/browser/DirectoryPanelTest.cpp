/*
 * Drives the directory panel through its own methods and checks the folder list, the alerts and
 * the row menu that result. The fixture creates real folders and hands the panel an array that it
 * edits in place, so a test sees each change directly in that array. Folder dialogs are answered
 * from a queue: a test pushes an answer, triggers the action, then pumps messages until the effect
 * arrives. An alert has to be dismissed before the next step, or it would be read as that step's
 * result. Steps within a test build on each other, so the expected lists depend on their order.
 */
#include "AlertHost.h"
#include "ShownMenu.h"
#include "TestHelpers.h"
#include "gui/browser/TKJuce_UPB_AddCollectionMenu.h"
#include "gui/browser/TKJuce_UPB_BottomBar.h"
#include "gui/foundation/FakeMouse.h"
#include "platform/FakeFileServices.h"

#include <gtest/gtest.h>

namespace
{
// The directory panel over a list {F, U} of folders in a temporary folder, defaults {DF, DU}.
class DirectoryPanelTest : public ::testing::Test
{
protected:
    DirectoryPanelTest()
    {
        // Missing parents are created as well, so "X/a" also makes X, which the tests later add by
        // itself.
        for (const auto* name : {"F", "U", "DF", "DU", "X/a", "X/b", "U/sub", "E"})
            dir(name).createDirectory();
        // Index 0 is the factory folder, index 1 the user folder, and extras follow from 2. Row
        // numbers in the list equal these indexes, and the tests rely on that.
        directories = {dir("F"), dir("U")};
        defaults = {dir("DF"), dir("DU")};
        guiState = std::make_shared<juce::ValueTree>("GUIProperties");
        // Set before the panel is built, because the save location label is expected to show U
        // with no further step.
        guiState->setProperty("lastDirectorySaved", dir("U").getFullPathName(), nullptr);
        panel = std::make_unique<TKJuce_UPB_AddCollectionMenu>(directories, defaults, guiState, nullptr,
                                                               juce::String(), host.alerts);
        host.addAndMakeVisible(*panel);
        panel->setBounds(0, 0, 1000, 430);
        test::pumpMessages(10);
    }

    // Only builds a path; nothing is created on disk here.
    juce::File dir(const juce::String& relative) { return root.get().getChildFile(relative); }

    void select(int row)
    {
        // The array may have grown since the list last counted its rows, and a row beyond the old
        // count could not be selected. A negative row clears the selection.
        panel->directoryList.updateContent();
        if (row < 0)
            panel->directoryList.deselectAllRows();
        else
            panel->directoryList.selectRow(row);
    }

    // Reads and also dismisses the newest alert, so a second call does not see the same refusal
    // again. An alert with another text is dismissed too and gives false, as does having no alert.
    bool refusalShown()
    {
        const auto& alerts = host.alerts.getAlerts();
        if (alerts.empty())
            return false;
        // The text is read before the click, since the alert is gone afterwards.
        const bool refused =
            alerts.back()->getMessage().startsWith("This directory already exists in the list");
        // The click is delivered through the message queue, so messages are pumped until the alert
        // has closed.
        alerts.back()->getButton(0).triggerClick();
        test::pumpUntil([&] { return host.alerts.getAlerts().empty(); });
        return refused;
    }

    // Members are destroyed in reverse order: the panel goes first, while the host, its alerts and
    // the folders it was given still exist.
    test::TempFolder root;
    test::AlertHost host;
    test::FakeFileServices services;
    juce::Array<juce::File> directories, defaults;
    std::shared_ptr<juce::ValueTree> guiState;
    std::unique_ptr<TKJuce_UPB_AddCollectionMenu> panel;
};

// The array goes from {F, U} to {F, U, E}, then {F, DU, E}, and ends with seven entries. Between
// these changes, refused and cancelled attempts must leave it as it was.
TEST_F(DirectoryPanelTest, TheDirectoryTable)
{
    using Files = juce::Array<juce::File>;
    EXPECT_EQ(panel->locationLabel.getText(), "Save Location: " + dir("U").getFullPathName());

    // The add dialog with no row selected appends.
    services.answers.push_back(dir("E"));
    panel->chooseDirectoryToAdd();
    ASSERT_TRUE(test::pumpUntil([&] { return directories.size() == 3; }));
    EXPECT_EQ(panel->directoryList.getRowText(2), "Extra Directory 1   |  " + dir("E").getFullPathName());
    EXPECT_EQ(panel->lastAddedDirectory, dir("E"));

    // A folder inside a listed one is refused whichever row is selected, an exact copy too.
    for (const int row : {-1, 0, 1, 2})
    {
        // Row 1 is the tightest case: U itself is selected there, and its own subfolder is still
        // refused.
        select(row);
        if (row >= 2)
            panel->addDirectory(dir("U/sub"));
        else
            panel->insertDirectory(dir("U/sub"));
        EXPECT_TRUE(refusalShown()) << row;
    }
    select(0);
    // Both methods leave the list alone when given an exact copy of E; they differ only in whether
    // the user is told.
    panel->insertDirectory(dir("E"));
    EXPECT_TRUE(refusalShown());
    panel->addDirectory(dir("E"));
    EXPECT_FALSE(refusalShown()) << "an exact copy from an extra row is ignored silently";
    EXPECT_EQ(directories, (Files{dir("F"), dir("U"), dir("E")}));

    // A cancelled dialog, or the filesystem's root (its last path segment is empty), changes nothing,
    // whichever row is selected.
    for (const int row : {-1, 1, 2})
        for (const auto& answer : {juce::File(), juce::File("/")})
        {
            select(row);
            // This is a copy, so the comparison below is not affected by edits to the array.
            const auto before = directories;
            services.answers.push_back(answer);
            panel->chooseDirectoryToAdd();
            // No change is expected, so there is no condition to wait for. The emptied answer
            // queue shows that the dialog was really asked.
            test::pumpMessages(10);
            EXPECT_TRUE(services.answers.empty());
            EXPECT_EQ(directories, before) << row << " " << answer.getFullPathName();
            EXPECT_TRUE(host.alerts.getAlerts().empty()) << row << " " << answer.getFullPathName();
        }

    // With the user row selected the chosen folder replaces it.
    select(1);
    services.answers.push_back(dir("DU"));
    panel->chooseDirectoryToAdd();
    ASSERT_TRUE(test::pumpUntil([&] { return directories[1] == dir("DU"); }));

    // A folder that merely holds listed folders is accepted, whichever they are; they stay listed.
    panel->addDirectory(dir("X/a"));
    // The array is now F, DU, E, X/a and X/b, hence 5.
    panel->addDirectory(dir("X/b"));
    EXPECT_EQ(directories.size(), 5);
    // The rule works in one direction only: X may join after X/a and X/b, while a folder inside a
    // listed one is turned away.
    panel->addDirectory(dir("X"));
    EXPECT_FALSE(refusalShown());
    panel->addDirectory(root.get());
    EXPECT_FALSE(refusalShown());
    EXPECT_EQ(directories,
              (Files{dir("F"), dir("DU"), dir("E"), dir("X/a"), dir("X/b"), dir("X"), root.get()}));
    select(0);
    // The temporary root is listed by now too, so X is both an exact copy and inside a listed
    // folder.
    panel->insertDirectory(dir("X"));
    EXPECT_TRUE(refusalShown()) << "listed already";
}

TEST_F(DirectoryPanelTest, RemoveResetAndTheRowMenu)
{
    panel->addDirectory(dir("E"));
    panel->addDirectory(dir("X"));

    // "Remove" only on extra rows.
    for (const int row : {0, 1, 2})
    {
        select(row);
        // The caller says whether the row is an extra one; rows 0 and 1 are the fixed folders and
        // pass false.
        const auto menu = panel->directoryList.initPopup(row >= 2);
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.add(it.getItem().text);
        EXPECT_EQ(items.contains("Remove"), row >= 2) << row;
        EXPECT_TRUE(items.contains("No. of Files"));
    }

    select(2);
    // E leaves the array and X moves up from index 3 to 2.
    panel->removeSelectedDirectory();
    EXPECT_EQ(directories, (juce::Array<juce::File>{dir("F"), dir("U"), dir("X")}));
    select(0);
    // A fixed row is blanked, not erased. Erasing it would shift the user folder to index 0 and
    // break the meaning of the indexes.
    panel->removeSelectedDirectory();
    EXPECT_EQ(directories[0], juce::File());
    EXPECT_EQ(panel->directoryList.getRowText(0), "Factory Directory   |  ");

    // Reset puts back the two defaults and does nothing else: extras stay, also one inside a default.
    panel->addDirectory(dir("DU/inner"));
    panel->confirmReset();
    ASSERT_FALSE(host.alerts.getAlerts().empty());
    // Button 1 declines and button 0 confirms. Declining comes first, while the blank at index 0
    // can still prove that nothing was reset.
    host.alerts.getAlerts().back()->getButton(1).triggerClick();
    test::pumpUntil([&] { return host.alerts.getAlerts().empty(); });
    EXPECT_EQ(directories[0], juce::File()) << "No leaves the list";
    panel->confirmReset();
    ASSERT_FALSE(host.alerts.getAlerts().empty());
    host.alerts.getAlerts().back()->getButton(0).triggerClick();
    test::pumpUntil([&] { return host.alerts.getAlerts().empty(); });
    EXPECT_EQ(directories, (juce::Array<juce::File>{dir("DF"), dir("DU"), dir("X"), dir("DU/inner")}));
}

TEST_F(DirectoryPanelTest, TheRowMenuOpensAtTheMouseInTheBrowserLookAndCountsThePatchFilesOfEverySubfolder)
{
    // Six files on three levels below U, of which the menu's count has to report 2.
    for (const auto* name : {"a.xml", "b.pbk", "c.aupreset", "deep/d.mmm", "deep/er/e.xml", "f.txt"})
    {
        dir("U").getChildFile(name).getParentDirectory().createDirectory();
        dir("U").getChildFile(name).replaceWithText("x");
    }
    // Starting without a selection shows that the selected row 1 further down comes from the
    // clicks.
    select(-1);
    auto& list = panel->directoryList;
    test::ShownMenu shown;
    shown.watch(list.rowMenu);
    list.listBoxItemClicked(1, test::mouseEventAt(list, {5.0f, 5.0f}, {}));
    EXPECT_EQ(shown.count, 0) << "a plain click only selects";
    list.listBoxItemClicked(
        1,
        test::mouseEventAt(list, {5.0f, 5.0f}, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(list.getSelectedRow(), 1);
    // Row 1 is the user folder, so "Remove" is missing.
    EXPECT_EQ(shown.texts(), (juce::StringArray{"Show Folder", "No. of Files"}));
    EXPECT_EQ(shown.look, &host.look);
    EXPECT_TRUE(shown.openedAtTheMouse());
    EXPECT_EQ(shown.options->getStandardItemHeight(), 30);
    // Items of 30 pixels whatever the editor's size (593 and 1778 pixels wide of 2607).
    const auto rightClick = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    // The scales are about 0.23 and 0.68. If the height followed them, 30 would become roughly 7
    // and 20.
    for (const float scale : {593.0f / 2607.0f, 1778.0f / 2607.0f})
    {
        host.setTransform(juce::AffineTransform::scale(scale));
        list.listBoxItemClicked(1, test::mouseEventAt(list, {5.0f, 5.0f}, rightClick));
        EXPECT_EQ(shown.options->getStandardItemHeight(), 30) << scale;
        EXPECT_TRUE(shown.openedAtTheMouse()) << scale;
    }
    host.setTransform({});
    shown.choose("No. of Files");
    ASSERT_FALSE(host.alerts.getAlerts().empty());
    EXPECT_EQ(host.alerts.getAlerts().back()->getTitle(), "Compatible Files Found");
    EXPECT_EQ(host.alerts.getAlerts().back()->getMessage(), "2");
}

TEST_F(DirectoryPanelTest, SnapshotAndClose)
{
    TKJuce_UPB_BottomBar bar(juce::AudioProcessor::wrapperType_VST);
    // Attached before closing, because the last check reads what closing does to the bar's save
    // button.
    panel->bottomBar = &bar;
    panel->takeDirectorySnapshot();
    EXPECT_TRUE(panel->directoriesUnchanged());
    panel->addDirectory(dir("E"));
    // The snapshot keeps its own state, so adding E to the live array makes the two differ.
    EXPECT_FALSE(panel->directoriesUnchanged());

    guiState->setProperty("addCollectionVisible", true, nullptr);
    // With this flag still set, closing returns to the save form, and only the panel's own flag is
    // cleared.
    guiState->setProperty("saveMenuVisible", true, nullptr);
    panel->close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(static_cast<bool>((*guiState)["addCollectionVisible"]));
    EXPECT_TRUE(bar.saveButton.isVisible()) << "back to the save form's layout";
}
} // namespace
