#pragma once

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/BrowserPanelPainting.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TKJuce_UPB_AlertManager;

// Stand-ins for the browser panels that are still to come: the save form, the patch info, the directory
// panel with the collection import and export. Each is an empty panel that offers what the browser calls
// of it, doing only what the browser's views need to work: the save form keeps its input across editor
// openings. BrowserPanels.h picks the classes the browser builds; a real panel replaces a
// stand-in there.
namespace BrowserStandIns
{
class EmptyPanel : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { BrowserPanelPainting::fillBackground(g, *this); }
};

class PatchInfo : public EmptyPanel, public TKJuce_UPB_MDL_Manager::Listener
{
public:
    explicit PatchInfo(TKJuce_UPB_MDL_Manager& db);
    ~PatchInfo() override;
    void refresh() {}

private:
    TKJuce_UPB_MDL_Manager& database;
};

class SaveForm : public EmptyPanel
{
public:
    SaveForm(juce::Array<juce::File>& libraryDirectories, std::shared_ptr<juce::ValueTree> guiState,
             TKJuce_UniversalPatchManager& patchManager, TKJuce_UPB_AlertManager& alertManager);
    // Leaves its input in the state tree's "IVT_State" for the next save form.
    ~SaveForm() override;

    void clearForm();
    void refreshTagLists() {}
    void refreshTextBars() {}
    void selectedPatchChanged(juce::ValueTree&) {}

    juce::ValueTree inputValues;
    // The item height of the suggestion menus, set by the browser's scale transform.
    float suggestionItemHeight = 50.0f;

    juce::ImageButton refreshButton, directoriesButton;
    std::function<void(juce::String)> onDirectoryChosen;

private:
    std::shared_ptr<juce::ValueTree> state;
};

// The collection import and export, shown inside the directory panel.
class CollectionImportExport
{
public:
    void updateCollectionList() {}
    void exportCollection(bool) {}
    juce::String selectedCollection;
    std::function<void(int imported, int invalid, int duplicates)> onImportFinished;
};

class DirectoryPanel : public EmptyPanel
{
public:
    DirectoryPanel(juce::Array<juce::File>& libraryDirectories, juce::Array<juce::File>& defaultDirectories,
                   std::shared_ptr<juce::ValueTree> guiState, TKJuce_UPB_MDL_Manager& database,
                   juce::String cacheFilePath, TKJuce_UPB_AlertManager& alertManager);

    void setSaveLocation(const juce::String& path) { saveLocation = "Save Location: " + path; }
    const juce::String& getSaveLocation() const { return saveLocation; }
    void refresh() {}

    // The library folders as they were when the panel opened.
    juce::Array<juce::File> snapshot;
    CollectionImportExport importExport;
    std::function<void()> onCloseClicked;

private:
    juce::String saveLocation;
};
} // namespace BrowserStandIns
