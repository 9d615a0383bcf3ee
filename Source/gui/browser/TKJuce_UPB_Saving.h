#pragma once

#include "gui/browser/LibraryIndex.h"
#include "gui/browser/BrowserPopupMenu.h"
#include "gui/browser/TKJuce_UPB_EditList.h"
#include "gui/browser/TKJuce_UPB_ListHeader.h"
#include "gui/browser/TextBar.h"
#include "gui/browser/TriangleButton.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TKJuce_UPB_AlertManager;

// The browser's save form: the metadata under which the current sound is saved (name, author, notes,
// four macro labels, one collection, one category, up to ten types and ten timbres). Every entry lives
// in the "IVT" tree inputValues, which the browser's save actions read together with saveDirectory; the
// form itself writes no file. Tags come from the library (tag edit lists) or are added under each list;
// author and macro labels offer the values the library already uses. Selecting a patch fills the form
// from it. The input outlives the form in the GUI state's "IVT_State". Message thread only.
class TKJuce_UPB_Saving : public juce::Component,
                          public juce::ValueTree::Listener,
                          public TKJuce_UniversalPatchManager::Listener,
                          public juce::TextEditor::Listener,
                          public TKJuce_UPB_MDL_Manager::Listener
{
public:
    TKJuce_UPB_Saving(juce::Array<juce::File>& libraryDirectories, std::shared_ptr<juce::ValueTree>& guiState,
                      TKJuce_UniversalPatchManager& patchManager, TKJuce_UPB_AlertManager& alertManager);
    ~TKJuce_UPB_Saving() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void selectedPatchChanged(juce::ValueTree& entry) override;
    void entriesRemoved(juce::ValueTree& entry) override;
    // A save changed one entry of the library: the tag lists and the suggestions follow that change, as a
    // rebuild would show them, without a walk over the library but where a tag's order or presence asks.
    void entryReplaced(juce::ValueTree& replaced, juce::ValueTree& entry) override;

    // Empties the seven text fields; their properties follow.
    void clearForm();
    // Opens the folder chooser for the save location.
    void chooseDirectory();
    void rebuildTagLists();
    // What the form lists of the library: its tags and suggestions, from its index.
    static LibraryTagTally tallyOf(const LibraryIndex& index);
    void refreshTextBars();
    void refreshTagLists();
    // Text changes reach inputValues asynchronously: this writes what the fields show now, so that a save
    // right after typing saves what was typed. The save actions call it first.
    void commitTextFields();
    // Sets a field's text from code and stores it in its property at once (only typing arrives later).
    void setFieldText(TextBar& field, const juce::String& text);
    // The item height of the five suggestion menus, in pixels.
    void setSuggestionItemHeight(float height);

    void loadPatchIntoForm(const juce::ValueTree& entry);
    // Keeps the fields the form now shows as those it was filled with (inputValues' child "formAsFilled"),
    // with the entry they came from: a save over the patch's file writes the flags and macro names only where
    // the user changed them since, and takes the other fields the user left alone from the file where another
    // instance or program changed them there since.
    void noteAsFilled(const juce::ValueTree& entry = {});
    void restoreFromState(const juce::ValueTree& state);
    // A collection was renamed in the library: a choice of it in the form follows it to its new name, so
    // that saving the patch afterwards keeps it in the collection it now belongs to.
    void followCollectionRename(const juce::String& oldName, const juce::String& newName);
    // The patch the form was filled from has new metadata in its file (another instance renamed its
    // collection, say): what the form still holds of the old metadata follows it; what the user changed
    // in the form stays. Both are "metadata" trees as a patch file holds them.
    void followChangedMetadata(const juce::ValueTree& before, const juce::ValueTree& after);

    struct AddNewComp
    {
        TextBar text{false};
        juce::ImageButton button;
    };

    struct AutoFillComponent
    {
        TriangleButton button;
        std::vector<juce::String> suggestions;
        BrowserPopupMenu menu;
    };

    // The menu's answer r (its item ID, 0 when dismissed) for the field the suggestions belong to.
    void pickSuggestion(AutoFillComponent& autoFill, TextBar& field, int itemId);
    // Adds the text of comp as a tag of list, or says why not.
    void addTag(AddNewComp& comp, TKJuce_UPB_EditList& list);

    class WhiteBorder : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override;
    };

    // Tab goes through the four add-tag fields, then down the metadata fields; the add buttons are
    // reached only backwards. The ends keep the focus.
    class TK_FocusTraverser : public juce::ComponentTraverser
    {
    public:
        explicit TK_FocusTraverser(std::vector<juce::Component*> order);
        juce::Component* getDefaultComponent(juce::Component* parentComponent) override;
        juce::Component* getNextComponent(juce::Component* current) override;
        juce::Component* getPreviousComponent(juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents(juce::Component* parentComponent) override;

        std::vector<juce::Component*> order;

    private:
        juce::Component* step(juce::Component* current, int direction);
    };

    std::vector<juce::Component*> getFocusOrder();

    std::function<void(juce::String)> onDirectoryChosen;
    TKJuce_UPB_AlertManager& alertManager;
    TKJuce_UniversalPatchManager& patchManager;
    TKJuce_UPB_MDL_Manager& mdlManager;
    std::shared_ptr<juce::ValueTree>& guiState;
    juce::ValueTree inputValues;

    TKJuce_UPB_EditList collectionList;
    TKJuce_UPB_ListHeader collectionHeader{"Collection"};
    TKJuce_UPB_EditList categoryList;
    TKJuce_UPB_ListHeader categoryHeader{"Category"};
    TKJuce_UPB_EditList typesList;
    TKJuce_UPB_ListHeader typesHeader{"Types"};
    TKJuce_UPB_EditList timbresList;
    TKJuce_UPB_ListHeader timbresHeader{"Timbres"};
    TKJuce_UPB_ListHeader metadataHeader{"Metadata"};

    TextBar nameBar{false}, authorBar{false}, notesBar{false}, macroBar1{false}, macroBar2{false},
        macroBar3{false}, macroBar4{false};
    TKJuce_UPB_ListHeader nameHeader{"Name"}, authorHeader{"Author"}, notesHeader{"Notes"},
        macroHeader1{"Macro 1"}, macroHeader2{"Macro 2"}, macroHeader3{"Macro 3"}, macroHeader4{"Macro 4"};
    AutoFillComponent authorAutoFill, macroAutoFill1, macroAutoFill2, macroAutoFill3, macroAutoFill4;
    AddNewComp addCollection, addCategory, addType, addTimbre;

    juce::File saveDirectory;
    juce::ImageButton refreshButton, directoriesButton;
    WhiteBorder whiteBorder;

private:
    struct FormField
    {
        TextBar* bar;
        juce::Identifier property;
        // The text last written into inputValues for this field.
        juce::String delivered;
    };

    void initTextBar(TextBar& field, const juce::String& placeholder, std::function<void()> changeAction);
    void initAddNewComp(AddNewComp& comp, TKJuce_UPB_EditList& list, const juce::String& placeholder);
    void initAutoFillComponent(AutoFillComponent& autoFill, TextBar& field);
    void fillSuggestions(AutoFillComponent& autoFill, std::vector<juce::String> values);
    // The menu's items from the suggestions, in their order.
    static void fillSuggestionMenu(AutoFillComponent& autoFill);
    void followTagList(TKJuce_UPB_EditList& list, const juce::Identifier& property, bool multi,
                       const juce::ValueTree& replaced, const juce::ValueTree& entry);
    void followSuggestions(AutoFillComponent& autoFill, const juce::Identifier& property,
                           const juce::ValueTree& replaced, const juce::ValueTree& entry);
    void writeTagsToInputValues(juce::ValueTree& tree, const juce::Identifier& property);
    // The tags the input values choose in the list; none for "NO TAG" (collection "Init" or empty).
    juce::StringArray getChosenTags(const TKJuce_UPB_EditList& list) const;
    // Lists a chosen tag that the list lacks: one the user added, which no patch in the library uses yet.
    void listChosenTag(TKJuce_UPB_EditList& list, const juce::String& name);
    // Makes the four lists show exactly what the input values choose ("NO TAG" for nothing), their rows
    // selected and their tags marked as a click would have, without writing the input values.
    void showChosenTags();
    void selectTagsFromTree(bool multi, const juce::Identifier& property, TKJuce_UPB_EditList& list,
                            const juce::ValueTree& source);
    void deliverField(FormField& field);
    // A tag text that no list would show again.
    static bool isHiddenTagName(const juce::String& text);
    // A tag a list can show as a choice of its own: not empty, not hidden, not "NO TAG".
    static bool isChoosableTag(const juce::String& text);
    // The entry's tags as the form can show them: a collection, category, type or timbre no list shows is
    // no choice, and a type or timbre counts once.
    void chooseShowableTagsOf(const juce::ValueTree& entry);
    static void chooseShowableTags(const juce::ValueTree& entry, juce::ValueTree& into);

    std::vector<FormField> fields;
    // While set, the tags' "selected" marks follow the input values and are not written back into them.
    bool showingInputValues = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_Saving)
};
