#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "patches/LibraryTagTally.h"

#include <vector>

class TKJuce_UniversalPatchManager;

// One tag column of the save form: the tags the library's patches use (collections, categories, types or
// timbres), plus those the user adds, under a first row "NO TAG" that stands for no tag chosen. The tags
// are the children of `tags` (a child's type is its tag text); the chosen ones carry "selected" true,
// which the save form listens to. Collection and category lists allow one choice, the types and timbres
// lists (multiSelect) up to ten. Message thread only.
class TKJuce_UPB_EditList : public juce::ListBox,
                            public juce::ListBoxModel,
                            public juce::AsyncUpdater,
                            public juce::ValueTree::Listener
{
public:
    static constexpr int maxSelectedTags = LibraryTagTally::numberedTags;
    static const juce::String noTagName;

    TKJuce_UPB_EditList(const juce::Identifier& treeType, TKJuce_UniversalPatchManager* patchManager);
    ~TKJuce_UPB_EditList() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged(int lastRow) override;

    void handleAsyncUpdate() override;

    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // Rebuilds the tags from the library's entries: property (collection, category) or property0 ..
    // property9 (types, timbres, multi). "Init" never becomes a tag; each tag is listed once. The names
    // selected before are kept in selectedTagNames for restoreSelection.
    void populateFromLibrary(const juce::ValueTree& library, const juce::Identifier& property, bool multi);
    // The same from tags gathered already (LibraryTagTally): each listed once, "Init" left out.
    void populateFromTags(const std::vector<juce::String>& libraryTags);
    /** The properties of an entry a list of the property reads its tags from: the numbered ones of a
        multi-tag property, else the property itself. */
    static std::vector<juce::Identifier> tagKeys(const juce::Identifier& property, bool multi);
    // Sorts the tags (the collections with the protected ones first) and puts "NO TAG" first; equal tags
    // keep their order.
    void sortTags();
    // Selects again the tags named in selectedTagNames, by name, without handling the selection.
    void restoreSelection();
    // Gives every tag the "selected" mark of its row and remembers the selected rows' names, as a handled
    // selection does: rows selected in code without handling are then taken back by a click like any.
    void markSelectedRows();
    void clearSelection();
    void selectTag(int row, bool deselectOthers);
    void selectNoTag();

    // The row of the tag of that name (exact text); -1 when there is none.
    int findTagRow(const juce::String& name) const;
    juce::String getRowText(int row) const;
    bool isCollectionList() const;
    // Performs a pending asynchronous update now.
    void deliverPendingUpdate();

    int edge = 0;
    TKJuce_UniversalPatchManager* patchManager;
    bool multiSelect = false;
    juce::ValueTree tags;
    bool suppressSelectionHandling = false;
    juce::Array<juce::String> selectedTagNames;
    // Tags listed although no patch of the library carried them (chosen or added in the form): a rebuild
    // keeps only those still chosen.
    juce::StringArray listedOffLibrary;

    // Tag text, lower case, natural order; stable sorting keeps equal texts in place.
    struct NameOrder
    {
        static int compareElements(const juce::ValueTree& a, const juce::ValueTree& b);
    };
    // Tags with "colOrder" first, by that value; then the others in the name order.
    struct CollectionOrder
    {
        static int compareElements(const juce::ValueTree& a, const juce::ValueTree& b);
    };

private:
    void applySelection(int lastRow);
    void rememberSelectionAndClear();
    void assignCollectionOrder();
    int getScaledRowHeight();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_EditList)
};
