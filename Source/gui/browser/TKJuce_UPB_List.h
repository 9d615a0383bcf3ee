#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TKJuce_UniversalPatchManager;
class TKJuce_UPB_MDL_Manager;
class TKJuce_UPB_AlertManager;

// One tag column of the library view: a list box whose rows are the children of listTree (a row's type
// is its tag text), headed by the "ALL" row that stands for no filtering. The list mirrors its selection
// into each row's "selected" flag, which the library's filter cascade listens to, and records the
// selected tags by name in the browser's GUI state so that a reopened editor, a rescan or a rename
// selects the same tags again. The Collection column has a row menu with "Export" and "Rename".
//
// The "ALL" row is marked as such (isAllRow): a library tag that happens to read "ALL" is an ordinary row
// and filters like any other.
class TKJuce_UPB_List : public juce::ListBox, public juce::ListBoxModel, public juce::AsyncUpdater
{
public:
    TKJuce_UPB_List(juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& guiState,
                    juce::Identifier stateKey, TKJuce_UniversalPatchManager* patchManager,
                    TKJuce_UPB_MDL_Manager* database, TKJuce_UPB_AlertManager* alertManager);
    ~TKJuce_UPB_List() override;

    // The row's selection became the filter; does nothing while silentSelection is set.
    virtual void rowSelected(int row);
    virtual void selectPrevious(bool extend);
    virtual void selectNext(bool extend);
    // Fills the row menu; the library panel calls it for the Collection column only.
    virtual void initListPopup();

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRow) override;
    bool keyPressed(const juce::KeyPress&) override;
    void resized() override;
    void handleAsyncUpdate() override;

    // Replaces the rows by "ALL" and the names (leaving out "Init"), sorts them and selects "ALL".
    void setTags(const juce::StringArray& names);
    // Appends a row for the tag unless one exists.
    void addTag(const juce::String& name);
    // The Collection column keeps the collection order whatever the id; the others sort by name,
    // 1 ascending, 2 descending.
    void sortTags(int newSortId);
    // Marks the protected collections ("Init") so that they sort first after "ALL".
    void assignCollectionOrder();
    // Selects the row (deselecting the others when asked) and flags it.
    void selectTag(int row, bool deselectOthers);
    // Deselects every row and clears every flag; the next update selects "ALL" again.
    void clearSelection();
    // Performs a pending asynchronous update now (message thread only).
    void deliverPendingUpdate();
    // After rows were added or removed in place: the list box (which selects by row number) selects the
    // rows flagged selected again, and shows the stored selection from the top, as a refill of the column
    // does. Nothing is filtered again.
    void reshowSelection();

    // What the GUI state stores for the present selection: the "ALL" row as the number 0, a tag by its
    // name.
    juce::var getSelectionState() const;
    // The row a stored element stands for: a name finds that tag's row, a number is a row number (how
    // older states and the defaults store "ALL"); -1 when there is no such row.
    int findStoredRow(const juce::var& element) const;
    // Selects every row of a stored selection, in its order, adding to the present selection, or with
    // deselectOthers each in place of the one before, so that only the last stays selected. Returns how
    // many rows it selected.
    int selectStoredRows(const juce::var& stored, bool deselectOthers = false);

    virtual juce::ValueTree getEntry(int row) const { return listTree.getChild(row); }
    // The row of a tag (never the "ALL" row); -1 when there is none.
    int findTagRow(const juce::String& name) const;
    // A row's filter name: empty for the "ALL" row, else its tag text.
    static juce::String getFilterName(const juce::ValueTree& entry);
    static bool isAllRow(const juce::ValueTree& entry);

    // Why a collection may not take newName ("" when it may): an empty or reserved name is refused before
    // any patch file is touched (it would move the patches into "Init" or behind a list's pseudo-row).
    // Another collection's name is accepted, and the two collections merge.
    juce::String checkNewCollectionName(const juce::String& newName) const;
    // The menu's actions on a collection.
    void exportCollection(const juce::ValueTree& entry);
    void showRenameDialog(const juce::ValueTree& entry);
    void renameCollection(const juce::String& oldName, const juce::String& newName);

    // The entry the row menu was last opened on; the menu's actions act on it.
    juce::ValueTree getMenuEntry() const { return menuEntry; }
    // Makes the entry the menu's row and enables its items for it; false when it has no menu.
    bool prepareRowMenu(const juce::ValueTree& entry);

    // How a row menu is shown (asynchronously, at the list); tests substitute their own. The callback
    // gets the chosen item id, 0 when none was chosen.
    std::function<void(juce::PopupMenu&, juce::Component&, std::function<void(int)>)> showMenu =
        [](juce::PopupMenu& menu, juce::Component& target, std::function<void(int)> done)
    { menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target), std::move(done)); };

    std::function<void(juce::String)> onExport;
    std::function<void(juce::Identifier, juce::Identifier)> onRename;
    juce::String pendingName;
    std::shared_ptr<juce::ValueTree>& guiState;
    juce::Identifier stateKey;
    juce::ValueTree listTree;
    TKJuce_UniversalPatchManager* patchManager;
    TKJuce_UPB_AlertManager* alertManager;
    TKJuce_UPB_MDL_Manager* database;
    int sortId = 1;
    int columnPosition = 0;
    bool silentSelection = false;
    juce::PopupMenu rowMenu;

    // The property that marks the "ALL" row.
    static const juce::Identifier allRowId;
    // Menu item ids of the Collection column.
    static constexpr int exportItemId = 1, renameItemId = 2;

    // Name orders: "ALL" first, then the natural, case-insensitive order of the row texts.
    struct NameAscending
    {
        static int compareElements(const juce::ValueTree& a, const juce::ValueTree& b);
    };
    struct NameDescending
    {
        static int compareElements(const juce::ValueTree& a, const juce::ValueTree& b);
    };
    // "ALL", then the protected collections by their order, then the others by name.
    struct CollectionOrder
    {
        static int compareElements(const juce::ValueTree& a, const juce::ValueTree& b);
    };
    // The natural, case-insensitive order of two rows' texts, without the "ALL" rule.
    static int compareNames(const juce::ValueTree& a, const juce::ValueTree& b);

protected:
    int getScaledRowHeight();
    // Shows the row menu for the entry, when the menu has items.
    void showRowMenu(const juce::ValueTree& entry);
    juce::StringArray getProtectedNames() const;

    juce::ValueTree menuEntry;

private:
    void showRow(int row);
    int rowToShow = -1;
    bool isCollectionList() const;
    void setAllFlags(bool value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_List)
};
