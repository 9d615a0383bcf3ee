#pragma once

#include "gui/browser/LibraryIndex.h"
#include "gui/browser/TKJuce_UPB_List.h"
#include "patches/TKJuce_UPB_MDL_Manager.h"
#include "platform/FileServices.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class LibraryIndexKeeper;

// The "Patch" column of the library view: one row per patch that passes the filters and the search
// (the library fills it), each a PatchListboxRowComponent with a heart and an alpha badge. A click loads
// the patch by selecting it in the library database; the list follows the database's selection back
// without loading again. Outside program-change mode a right click (or Ctrl-click) selects and loads the
// row's patch like any click and then opens the row menu ("Delete Patch", "Show Patch File"), which acts
// on the selected row; in program-change mode clicks mark rows for a drag to the program-change slots
// instead.
class TKJuce_UPB_PatchList : public TKJuce_UPB_List, public TKJuce_UPB_MDL_Manager::Listener
{
public:
    using Slot = LibraryIndex::Slot;

    TKJuce_UPB_PatchList(juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& guiState,
                         juce::Identifier stateKey, TKJuce_UniversalPatchManager* patchManager,
                         TKJuce_UPB_MDL_Manager* database, TKJuce_UPB_AlertManager* alertManager);
    ~TKJuce_UPB_PatchList() override;

    // The rows are a view of the library's index: its slots, in the list's order. Only the rows something
    // asks for (those shown, those marked for a drag) are made as entries: children of listTree, with the
    // patch name as type, "path", "favourite" and, where the patch has one, "alpha".

    // Replaces the rows by the slots' patches, the first of each name (empty names left out), in the present
    // order: as emptying the list, adding each patch and sorting would.
    void setRowSlots(std::vector<Slot> slots);
    void clearRows();
    // A save replaced the patch of slot former (none: -1) by the one of slot saved (-1: not listed): the
    // saved patch's row goes where the sort puts it, in place of the rows of former and of name, without
    // moving the others; the selection and the drag marks are cleared, and the current patch shown again.
    void replaceRowSlot(Slot former, Slot saved, const juce::String& name);
    // The row of a patch name; -1 when none lists it.
    int findRow(const juce::String& name) const;
    // The slot a row shows.
    Slot slotAt(int row) const;
    // 1 names A to Z, 2 Z to A, 3 favourites first, 4 alpha patches first; the current patch stays
    // selected.
    void sortPatches(int newSortId);
    // Whether the present order reads the row property (favourite, alpha).
    bool sortsBy(const juce::Identifier& property) const;
    // A row's mark changed what the order reads since the last sort.
    bool orderMayBeStale = false;
    // Selects and shows the patch's row without loading it; empty means the current patch.
    void selectPatchByName(juce::String name);
    // Loads a randomly chosen patch other than the selected one.
    void selectRandomPatch();
    // Clears the row selection without loading anything (the program-change column opens).
    void deselectAllQuietly();

    // Moves the row's patch file to the trash (which keeps it) and drops it from the library; a trash
    // that failed is reported, and so is a file that no longer holds the patch (left as it is).
    void deletePatchAtRow(int row);
    void deletePatchEntry(const juce::ValueTree& entry);
    // Opens the system file browser at the patch file of the selected row.
    void showPatchFile();

    int countMultidragPatches() const;
    bool hasMultidragPatches() const;
    // Copies of the marked entries in ascending name order.
    juce::ValueTree getMultidragPatches() const;
    void clearMultidrag();

    void selectedPatchChanged(juce::ValueTree& entry) override;
    void markChanged() override;

    void rowSelected(int row) override;
    void selectPrevious(bool extend) override;
    void selectNext(bool extend) override;
    void initListPopup() override;
    bool keyPressed(const juce::KeyPress&) override;
    int getNumRows() override;
    juce::ValueTree getEntry(int row) const override;
    void paintOverChildren(juce::Graphics&) override {}

    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRow) override;
    void handleAsyncUpdate() override;

    juce::ValueTree getCurrentPatch() const { return currentPatch; }
    float getRowTextIndent();

    int lastMultidragRow = -1;
    std::function<void()> onDoubleClick;
    // A deletion found that the patch's file no longer holds it: the library is to be read again.
    std::function<void()> onLibraryChangedOnDisk;
    juce::Random random;
    bool programChangeMode = false;
    // How a file is shown in the system's file browser; tests substitute their own.
    std::function<void(const juce::File&)> revealFile = [](const juce::File& f)
    { platform::getFileServices().revealToUser(f); };

    // Ids of their own, apart from the Collection column's: the base list greys its "Rename" item out on
    // protected rows.
    static constexpr int deleteItemId = 3, showFileItemId = 4;

private:
    void loadEntry(const juce::ValueTree& entry);
    void loadSlot(Slot slot);
    void selectSibling(int delta);
    void reportUndeleted(const juce::String& name);
    void reportChangedOnDisk(const juce::String& name, const juce::File& file);
    // The index the rows belong to; a library indexed anew since the rows were made (a read) leaves none.
    const LibraryIndex* rowIndex() const;
    // What the sort id's order reads of a row.
    struct RowKey
    {
        std::int64_t rank;
        int alpha;
        bool favourite, hasAlpha;
        Slot slot;
    };
    RowKey rowKey(const LibraryIndex& index, Slot slot) const;
    // The order of the sort id: negative when a comes first.
    int compareRows(const LibraryIndex& index, const RowKey& a, const RowKey& b) const;
    void sortRows(const LibraryIndex& index);
    void forgetShownRows();
    void dropRowAt(int row);

    LibraryIndexKeeper* keeper = nullptr;
    mutable std::vector<Slot> rows;
    mutable juce::uint64 rowsGeneration = 0;
    // The rows made as entries, by slot.
    mutable std::unordered_map<Slot, juce::ValueTree> shownRows;

    juce::ValueTree currentPatch;
    // Whether the selection change of the click under way has loaded a patch already: a click that did
    // not change the selection reloads the row's patch instead, so every click loads exactly once.
    bool clickLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_PatchList)
};
