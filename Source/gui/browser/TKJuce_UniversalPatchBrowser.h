#pragma once

#include "gui/browser/BrowserPanels.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/browser/TKJuce_UPB_BottomBar.h"
#include "gui/browser/TKJuce_UPB_MacroSection.h"
#include "gui/browser/ThreadTasks.h"
#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/OwnedModulatorParameters.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The patch browser of the editor: owns and lays out its panels (macro strip, patch info, library, save
// form, bottom bar, directory panel), its look, its alerts and its collection-rename task, and wires the
// panels to each other and to the patch manager. It shows one of three views, the library, the save form
// or the directory panel, and keeps which one, the lists' selections, the search text and the save form's
// unsaved input in the patch manager's "GUIProperties" tree, so that a reopened editor shows the browser as
// it was left. Message thread only.
class TKJuce_UniversalPatchBrowser : public juce::Component
{
public:
    // wrapper: under VST3 there is no program-change button.
    TKJuce_UniversalPatchBrowser(
        TKJuce_UniversalPatchManager& patchManager, std::unique_ptr<UPB_StyleSheet> styleSheet,
        juce::AudioProcessor::WrapperType wrapper = juce::PluginHostType::getPluginLoadedAs());
    ~TKJuce_UniversalPatchBrowser() override;

    // The manager's "GUIProperties" tree, made with the defaults by the first browser of the instance.
    static std::shared_ptr<juce::ValueTree> getGUIState(TKJuce_UniversalPatchManager& patchManager);
    static std::shared_ptr<juce::ValueTree> createGUIProperties(const juce::Array<juce::File>& directories);
    static juce::ValueTree createDefaultInputValues(juce::Identifier type);

    // The editor's uniform scale; the save form's suggestion menus size their items by it.
    void setScaleTransform(const juce::AffineTransform& transform);
    const juce::AffineTransform& getScaleTransform() const { return scaleTransform; }
    // 1 + 0.1 x the "upbFontSize" setting: the size of the text, list rows and alerts of every browser
    // and of the editor's alerts (the process's browser font scale).
    void setFontScale(float scale);
    float getFontScale() const { return browserFontScale; }

    // Clears the save form, selects "ALL" in the tag lists and loads the patch named "Init".
    void loadInitPatch();

    // The three views.
    void showSaveMenu();
    bool isSaveMenuVisible() const;
    void hideSaveMenu();
    void showDirectoryPanel();
    // Back from the directory panel to the save form when it is open, else to the library; a changed
    // list of library folders is scanned again.
    void closeDirectoryPanel();

    void toggleProgramChangeList();

    // Ctrl+Save: overwrites the file the current patch came from with the present sound and the save
    // form's values, after the confirmation unless "OK & Hide" turned it off. Questions and failures go to
    // the given alerts (the browser's own when null), which the caller picks so that the user sees them.
    void doQuickSave(TKJuce_UPB_AlertManager* alerts = nullptr);
    void handleQuickSaveAnswer(int answer, TKJuce_UPB_AlertManager* alerts = nullptr);
    // Save: a new patch file chosen in the save chooser, in the save form's folder.
    void doSaveAs();
    // Saves the present sound under the save form's values into the folder; false (and the user told
    // why, the form kept) when nothing was written. A file saved again by another since this instance read
    // it is replaced only when the user says so, in a question: false until then, and afterSaved runs once
    // the patch is written, at once or after the answer.
    bool savePatchToFile(const juce::String& directory, TKJuce_UPB_AlertManager* alerts = nullptr,
                         std::function<void()> afterSaved = {});
    // A listed patch's heart or alpha changed: written into that patch's own file and library entries,
    // and into the current patch's trees only when it is the current patch.
    void setPatchFavState(bool favourite, juce::ValueTree& entry);
    void setPatchAlphaState(int alpha, juce::ValueTree& entry);
    // The import's report; the library is scanned again when it is closed.
    void showImportAlert(int imported, int invalid, int duplicates);
    // The Collection list's rename request: prepare takes what the work needs on the message thread,
    // start does that and launches the task.
    void prepareCollectionRename(const juce::String& newName, const juce::String& oldName);
    void startCollectionRename(const juce::String& newName, const juce::String& oldName);
    // The rename task's work (its thread) and completion (message thread).
    void renameCollection(ThreadTasks::RenameCollectionTask* task);
    void reloadLibrary();

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Shown, the library says what the scan that filled it left out, once.
    void visibilityChanged() override;

    TKJuce_UPB_AlertManager& getAlertManager() { return alertManager; }
    TKJuce_UPB_BottomBar& getBottomBar() { return bottomBar; }
    // What the editor wires and drives: "Close", "Init Patch" and the patch list's steps.
    juce::Button& getCloseButton() { return bottomBar.closeButton; }
    juce::Button& getInitPatchButton() { return bottomBar.initButton; }
    auto& getPatchList() { return library.patchList; }
    TKJuce_UPB_MacroSection& getMacroSection() { return macroSection; }
    BrowserLibraryPanel& getLibrary() { return library; }
    BrowserSaveForm& getSaveForm() { return saveForm; }
    BrowserDirectoryPanel& getDirectoryPanel() { return directoryPanel; }
    BrowserPatchInfoPanel& getPatchInfo() { return patchInfo; }
    ThreadTasks::RenameCollectionTask& getRenameTask() { return renameTask; }
    juce::ValueTree& getGuiStateTree() { return *guiState; }

    // The frame lines over everything; clicks pass through it.
    class BrowserBorder : public juce::Component
    {
    public:
        BrowserBorder();
        void paint(juce::Graphics& g) override;
    };

private:
    void initialise();
    void startRefresh();
    // After an action found files changed on disk: the library is scanned again, unless it is already.
    void readLibraryAgain();
    // The library takes the entries of the files the rename work rewrote, as they were written; after the
    // work has ended, also when it was stopped. True when there was any.
    bool applyRenamedEntries();
    void finishSaveAs(const juce::File& chosen);
    // The library's cache after a patch was written (the lists and the save form's tags follow the saved
    // entry as the library takes it in).
    void refreshLibraryAfterSave();
    void saveAsInto();
    // Save-as's end once the patch is written: the form closes, and a folder outside the library is
    // offered to it.
    void offerLibraryFolder(const juce::File& folder);
    // Runs a save (its argument: whether the user agreed to replace a file saved again since it was read)
    // and, once the patch is written, afterSaved; such a file is asked about first, and saved on "Replace".
    // Answers the first try's result; other failures are left to the caller to report.
    PatchSaveResult saveAsking(std::function<PatchSaveResult(bool)> save, TKJuce_UPB_AlertManager& alerts,
                               std::function<void()> afterSaved);
    // Tells why a save wrote nothing; a file changed on disk also has the library read again. extra: what
    // the user can do next, after the reason.
    void reportSaveFailure(const PatchSaveResult& result, TKJuce_UPB_AlertManager& alerts,
                           const juce::String& extra = {});
    // Sets or removes (value void) a flag in the entry's file and library entries, and in the current
    // patch's trees when the entry is the current patch.
    void setPatchFlag(const juce::Identifier& flag, const juce::var& fileValue, const juce::var& listValue,
                      juce::ValueTree& entry);
    bool isInsideLibraryFolders(const juce::File& folder) const;
    void addLibraryFolder(const juce::File& folder);
    TKJuce_UPB_AlertManager& alertsFor(TKJuce_UPB_AlertManager* alerts)
    {
        return alerts != nullptr ? *alerts : alertManager;
    }
    void setAuditionHeld(bool held);
    bool isVst3() const { return !bottomBar.hasProgramChangeButton(); }

    OwnedModulatorParameterList ownedModulatorParameters;
    juce::AffineTransform scaleTransform;
    TKJuce_UPB_LookAndFeel lookAndFeel;
    TKJuce_UPB_AlertManager alertManager;
    TKJuce_UniversalPatchManager& patchManager;
    TKJuce_UPB_MDL_Manager& database;
    juce::Array<juce::File>& libraryDirectories;
    // The first browser of the plug-in instance fills the save form from the current patch; later ones
    // show the form as it was left, unsaved input included.
    const bool firstOfInstance;
    std::shared_ptr<juce::ValueTree> guiState;
    TKJuce_UPB_MacroSection macroSection;
    BrowserPatchInfoPanel patchInfo;
    BrowserLibraryPanel library;
    BrowserSaveForm saveForm;
    TKJuce_UPB_BottomBar bottomBar;
    BrowserDirectoryPanel directoryPanel;
    juce::ImageComponent logo{"tkLogo"};
    // The rename's input, taken on the message thread at launch (the library is not read off it): copies of
    // the collection's entries, each one's place in the library and the library's size; and the entries of
    // the files the work rewrote, as written, which the completion puts into the library. Declared before
    // the task, whose work reads and writes them, so that they outlive it.
    juce::ValueTree renameLibraryCopy;
    std::vector<int> renamePositions;
    int renameLibrarySize = 0;
    juce::Array<juce::ValueTree> renamedEntries;
    // The patches whose files the work left alone because they no longer held them (changed on disk).
    juce::StringArray renameLeftAlone;
    // The patches whose files the rename could not write, and why the first could not.
    juce::StringArray renameNotWritten;
    juce::String renameFailureReason;
    ThreadTasks::RenameCollectionTask renameTask;
    BrowserBorder border;
    // The note "Audition" switched on and has not switched off yet; -1 when none is held.
    int heldAuditionNote = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UniversalPatchBrowser)
};
