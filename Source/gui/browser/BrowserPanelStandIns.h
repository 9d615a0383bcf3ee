#pragma once

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/BrowserPanelPainting.h"
#include "gui/browser/ThreadTasks.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TKJuce_UPB_AlertManager;

// Stand-ins for the browser panels that are still to come. Each is an empty panel that offers what the
// browser calls of it, doing only what the browser's views need to work. BrowserPanels.h picks the classes the
// browser builds; a real panel replaces a stand-in there.
namespace BrowserStandIns
{
class EmptyPanel : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { BrowserPanelPainting::fillBackground(g, *this); }
};

class PatchLibrary : public EmptyPanel
{
public:
    PatchLibrary(juce::Array<juce::File>& libraryDirectories, TKJuce_UniversalPatchManager& patchManager,
                 std::shared_ptr<juce::ValueTree>& guiState, TKJuce_UPB_AlertManager& alertManager);
    ~PatchLibrary() override;

    // The patch list: selects and loads a patch by name (the current patch's when the name is empty),
    // reports double clicks, and clears its selection without loading while the program-change column
    // is shown.
    class PatchList
    {
    public:
        explicit PatchList(TKJuce_UniversalPatchManager& manager)
            : patchManager(manager)
        {
        }
        void selectPatchByName(juce::String name);
        // The entry before or after the selected one in library order, or another one at random; extend
        // (a multiple selection) is not offered.
        void selectPrevious(bool extend);
        void selectNext(bool extend);
        void selectRandomPatch();
        void deselectAllQuietly() {}
        void selectedPatchChanged(juce::ValueTree&) {}

        std::function<void()> onDoubleClick;
        bool programChangeMode = false;

    private:
        void selectRelative(int step);

        TKJuce_UniversalPatchManager& patchManager;
        juce::Random random;
    };

    void selectPrevious() { patchList.selectPrevious(false); }
    void selectNext() { patchList.selectNext(false); }
    void selectRandomPatch() { patchList.selectRandomPatch(); }
    // Selects "ALL" in the four tag lists.
    void selectAllTags() {}
    void setShowProgChange(bool shown);
    void refresh() {}

    PatchList patchList;
    bool showProgChange = false;
    // The share of the panel's width each column gets: less while the program-change column is shown.
    float columnFraction = 0.2f;
    juce::ImageButton refreshButton, directoriesButton;
    ThreadTasks::RefreshPatchesClass refreshTask;

    std::function<void(bool, juce::ValueTree&)> onFavouriteChanged;
    std::function<void(int, juce::ValueTree&)> onAlphaChanged;
};

} // namespace BrowserStandIns
