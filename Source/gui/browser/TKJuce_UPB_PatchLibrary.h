#pragma once

#include "gui/browser/BrowserPopupMenu.h"
#include "gui/browser/LibraryFilterCascade.h"
#include "gui/browser/LibraryScanReports.h"
#include "gui/browser/TKJuce_UPB_ListHeader.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "gui/browser/TKJuce_UPB_ProgramChangeList.h"
#include "gui/browser/ThreadTasks.h"
#include "patches/TKJuce_UniversalPatchManager.h"
#include "platform/FileServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TKJuce_UPB_AlertManager;

// The library view of the patch browser: the columns "Collection", "Category", "Types", "Timbres",
// "Patch" and "Program Change", each a header over a list. Selecting tags narrows the columns to the
// right (LibraryFilterCascade); choosing a patch loads it. Above the columns: sort, directories, refresh
// and clear-program-changes buttons and the AND/OR switches of Types and Timbres (kept in the patch
// manager's "AndOrStates"). It owns the rescan and conversion jobs and the questions that follow them.
//
// What the panel needs of the rest of the browser comes through its public hooks: the browser sets the
// click actions of the refresh and directories buttons, tells it where converted patches go and what to
// refresh after a rescan, and wires the flag, export and rename callbacks.
class TKJuce_UPB_PatchLibrary : public juce::Component,
                                public juce::TextEditor::Listener,
                                public TKJuce_UniversalPatchManager::Listener,
                                public TKJuce_UPB_MDL_Manager::Listener,
                                private juce::Timer
{
public:
    TKJuce_UPB_PatchLibrary(juce::Array<juce::File>& libraryDirectories,
                            TKJuce_UniversalPatchManager& patchManager,
                            std::shared_ptr<juce::ValueTree>& guiState,
                            TKJuce_UPB_AlertManager& alertManager);
    ~TKJuce_UPB_PatchLibrary() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void entriesRemoved(juce::ValueTree&) override;
    void entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry) override;
    // The instance's first read of the library ended: the columns show it, with the tags chosen before.
    void libraryRead() override;
    // Another instance wrote or removed library files: the columns show the library as it is now, with the
    // tags chosen before.
    void entriesChanged() override;
    void cacheNotWritten(const juce::String& reason) override;

    // Reselects the tags a copy of the GUI state records (after a save or a collection rename).
    void updateListboxesAfterSave(juce::ValueTree guiStateSnapshot);
    // Shows or hides the Program Change column.
    void setShowProgChange(bool shown);
    void setSortType(int id);
    // The Types (or Timbres) switch was clicked.
    void andOrClicked(bool typesColumn);
    // Asks, then empties every program-change slot.
    void clearAllProgramChanges();

    // What the browser's buttons and keys ask of the patch list: load the patch before or after the
    // current one, or another one at random.
    void selectPrevious() { patchList.selectPrevious(false); }
    void selectNext() { patchList.selectNext(false); }
    void selectRandomPatch() { patchList.selectRandomPatch(); }
    // Selects "ALL" in the four tag columns.
    void selectAllTags();
    // The browser's text size changed: rows and headers follow.
    void refresh();

    // The reports after a rescan or a conversion; true when an alert was shown.
    bool launchLegacyPatchesDialogue();
    bool launchInvalidPatchesDialogue();
    // Says what the last scan's walk left out, unless that was said already: after each scan, and the first
    // time the library is shown when the instance started with a cut (its own first scan's, or the one kept
    // with the cache). True when an alert was shown.
    bool tellWhatTheScanLeftOut();

    // The conversion job's work, on its thread: the files the legacy question counted, programs finished
    // by an earlier conversion left out, each program recorded as it is finished.
    void convertWork(PatchLibraryTask* task);

    class WhiteBorder : public juce::Component
    {
    public:
        void paint(juce::Graphics&) override;
    };

    std::function<void(bool, juce::ValueTree&)> onFavouriteChanged;
    std::function<void(int, juce::ValueTree&)> onAlphaChanged;
    // After a rescan or a conversion: the save form and the collection export list rebuild their tags.
    std::function<void()> onLibraryRebuilt;
    // Where converted legacy patches go: the save form's folder, which the browser names; the user
    // folder when it names none.
    std::function<juce::File()> conversionFolder;
    // Empties the 128 program-change slots; the program-change list does it unless replaced.
    std::function<void()> onClearProgramChanges;

    TKJuce_UniversalPatchManager& patchManager;
    TKJuce_UPB_AlertManager& alertManager;
    TKJuce_UPB_MDL_Manager& database;
    std::shared_ptr<juce::ValueTree>& guiState;

    TKJuce_UPB_ListHeader collectionHeader{"Collection"};
    TKJuce_UPB_List collectionList;
    TKJuce_UPB_ListHeader categoryHeader{"Category"};
    TKJuce_UPB_List categoryList;
    TKJuce_UPB_ListHeader typesHeader{"Types"};
    TKJuce_UPB_List typesList;
    TKJuce_UPB_ListHeader timbresHeader{"Timbres"};
    TKJuce_UPB_List timbresList;
    TKJuce_UPB_ListHeader patchHeader{"Patch"};
    TKJuce_UPB_PatchList patchList;
    TKJuce_UPB_ListHeader progChangeHeader{"Program Change"};
    TKJuce_UPB_ProgramChangeList progChangeList;
    LibraryFilterCascade cascade;

    bool showProgChange = false;
    // Ticks the current sort (its tickedItem); items numbered 1 to 4 as the sort ids.
    BrowserPopupMenu sortMenu;
    juce::ImageButton sortButton, refreshButton, directoriesButton, clearProgChangeButton;
    float columnFraction = 0.2f;
    ThreadTasks::RefreshPatchesClass refreshTask;
    ThreadTasks::ScanLegacyPatchesClass convertTask;
    juce::TextButton typesAndOrButton, timbresAndOrButton;
    WhiteBorder whiteBorder;
    // Over the patch column while the instance still reads its library: how far it has come.
    juce::Label readingLabel;

    // How a file is shown in the system's file browser; tests substitute their own.
    std::function<void(const juce::File&)> revealFile = [](const juce::File& f)
    { platform::getFileServices().revealToUser(f); };

private:
    void timerCallback() override;
    void showReadingProgress();
    void initSortTypesPopup();
    void initAndOrButton(juce::TextButton& button, const juce::Identifier& property, bool typesColumn);
    void refreshDone();
    void convertDone();
    void afterRebuild();
    juce::File convertedLegacyStore() const;
    std::vector<juce::File> legacyFilesToOffer() const;
    void startConversion(const std::vector<juce::File>& files);

    // The conversion under way: taken on the message thread at launch, used by the work on the task's
    // thread, read by the completion after the work has ended.
    struct Conversion
    {
        std::vector<juce::File> files;
        juce::String folder;
        LibraryScanReports::ConvertedLegacyFiles record;
        bool stopped = false;
    };
    std::unique_ptr<Conversion> conversion;

    JUCE_DECLARE_NON_COPYABLE(TKJuce_UPB_PatchLibrary)
};
