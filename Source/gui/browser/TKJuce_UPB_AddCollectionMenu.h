#pragma once

#include "gui/browser/BrowserPopupMenu.h"
#include "gui/browser/TKJuce_UPB_ImpExp_Collection.h"
#include "gui/browser/TKJuce_UPB_ListHeader.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TKJuce_UPB_AlertManager;
class TKJuce_UPB_BottomBar;

// The rows of the library folders: "Factory Directory", "User Directory", then "Extra Directory n", each
// with its full path. A right click (or Ctrl-click) opens the row menu: "Remove" (extra rows only), "Show
// Folder", "No. of Files".
class AddCollectionListBox : public juce::ListBox, public juce::ListBoxModel, public juce::AsyncUpdater
{
public:
    AddCollectionListBox(TKJuce_UPB_AlertManager& alerts, juce::Array<juce::File>& directories);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;

    // The row's text as drawn, without the "[EDIT]" mark of a selected row.
    juce::String getRowText(int row) const;
    // Rebuilds the row menu for the selected row; its items carry their actions.
    const BrowserPopupMenu& initPopup(bool extraRow);
    // How many patch files ("*.xml") the row's folder holds, its subfolders included.
    void showNumFiles();

    TKJuce_UPB_AlertManager& alertManager;
    juce::Array<juce::File>& libraryDirectories;
    BrowserPopupMenu rowMenu;
    std::function<void()> onRemove;
    std::function<void(const juce::File&)> revealFolder;
};

// The "DIRECTORIES TO USE" panel: edits the patch manager's list of library folders in place (entry 0
// factory, 1 user, then extra folders), with the collection import and export beside it. A folder that is
// listed already, or lies inside a listed one, is refused; one that holds listed folders is accepted (the
// library scan reads a file reached through two listed folders once). The browser rescans when the list
// differs after closing.
class TKJuce_UPB_AddCollectionMenu : public juce::Component
{
public:
    TKJuce_UPB_AddCollectionMenu(juce::Array<juce::File>& libraryDirectories,
                                 juce::Array<juce::File>& defaultDirectories,
                                 std::shared_ptr<juce::ValueTree>& guiState, TKJuce_UPB_MDL_Manager* database,
                                 juce::String libraryCacheFile, TKJuce_UPB_AlertManager& alerts);
    ~TKJuce_UPB_AddCollectionMenu() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    // A directory chosen while an extra row (or, from saving, nothing) is selected: appended.
    void addDirectory(const juce::File& dir);
    // A directory chosen while the factory or user row (or no row) is selected: replaces that row.
    void insertDirectory(const juce::File& dir);
    // Whether dir is an entry of the list or lies inside one; empty entries match nothing. A directory
    // that merely contains an entry is not contained.
    static bool containsDirectory(const juce::File& dir, const juce::Array<juce::File>& list);

    void removeSelectedDirectory();
    // Entries 0 and 1 back to the default factory and user folders; the extra folders stay.
    void resetDirectories();
    void confirmReset();
    void chooseDirectoryToAdd();
    // Hides the panel and gives the bottom bar back to the save form or the library.
    void close();
    void setSaveLocation(const juce::String& path);
    void refresh();

    void takeDirectorySnapshot() { directorySnapshot = libraryDirectories; }
    bool directoriesUnchanged() const { return libraryDirectories == directorySnapshot; }

    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder();
        void paint(juce::Graphics&) override;
    };

    std::shared_ptr<juce::ValueTree>& guiState;
    juce::Array<juce::File>& libraryDirectories;
    juce::Array<juce::File>& defaultDirectories;
    juce::Array<juce::File> directorySnapshot;
    TKJuce_UPB_AlertManager& alertManager;
    TKJuce_UPB_MDL_Manager* database;
    AddCollectionListBox directoryList;
    juce::Label locationLabel;
    juce::ImageButton saveLocationButton, closeButton, addButton, removeButton;
    juce::TextButton resetButton{"RESET"};
    TKJuce_UPB_ListHeader titleHeader{"DIRECTORIES TO USE"};
    TKJuce_UPB_ListHeader footerHeader{""};
    juce::File lastAddedDirectory;
    WhiteBorder whiteBorder;
    TKJuce_UPB_ImpExp_Collection importExportPanel;

    // Set by the browser after construction; not owned.
    TKJuce_UPB_BottomBar* bottomBar = nullptr;
    // The save form's choice of its save directory; wired by the browser.
    std::function<void()> onChooseSaveLocation;

private:
    void showRefusal();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_AddCollectionMenu)
};
