/*
 * Runs the form that edits a patch's name, author, notes, macro labels and tags for saving. The
 * choices meet in one tree, inputValues: text fields deliver their text into it and tag rows their
 * "selected" marks, while loading a patch writes the tree first and then shows it in the lists. A
 * flag keeps that showing from being written back as a user's choice. The tag lists and suggestion
 * menus are rebuilt from the library's index, but what is chosen stays with inputValues. The
 * destructor copies that tree into the shared GUI state, from which the next form restores itself.
 */
#include "gui/browser/TKJuce_UPB_Saving.h"

#include "gui/browser/BrowserGuiState.h"
#include "gui/browser/LibraryIcons.h"
#include "gui/browser/LibraryIndexKeeper.h"
#include "patches/LibraryTagTally.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/PictureCache.h"
#include "patches/PatchIdentifiers.h"
#include "platform/FileServices.h"

namespace
{

// One image serves the normal, hover and pressed states, told apart by the overlay colour alone.
// The final 0.0f is the alpha threshold for hits: at 0 the transparent parts of the picture can be
// clicked too.
void savingSetIcon(juce::ImageButton& button, const juce::Image& image)
{
    // The key colours are painted in the browser's colours by its look-and-feel.
    button.setImages(false, true, true, image, 1.0f, juce::Colour(0xffff0000), image, 1.0f,
                     juce::Colour(0xff008000), image, 1.0f, juce::Colour(0xff0000ff), 0.0f);
}

// A white plus in a ring: the add-tag picture.
juce::Image savingAddIcon()
{
    constexpr juce::int64 cacheKey = 0x5a33536176000001;
    // Drawn when the cache does not hold it; later calls share the kept image.
    if (auto cached = PictureCache::find(cacheKey); cached.isValid())
        return cached;
    constexpr int side = 256;
    juce::Image image(juce::Image::ARGB, side, side, true);
    {
        // The block ends the drawing context before the image is put in the cache.
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        // Sizes are fractions of the side, and both bars are centred: 0.46 + 0.08 / 2 and 0.25 +
        // 0.5 / 2 each give 0.5.
        const auto s = static_cast<float>(side);
        g.drawEllipse(0.06f * s, 0.06f * s, 0.88f * s, 0.88f * s, 0.08f * s);
        g.fillRoundedRectangle(0.46f * s, 0.25f * s, 0.08f * s, 0.5f * s, 0.03f * s);
        g.fillRoundedRectangle(0.25f * s, 0.46f * s, 0.5f * s, 0.08f * s, 0.03f * s);
    }
    PictureCache::keep(image, cacheKey);
    return image;
}

// Names one place of a numbered tag list, counted from 0 and without a separator: base "x" and 2
// give "x2".
juce::Identifier savingNumbered(const juce::Identifier& base, int n)
{
    return juce::Identifier(base.toString() + juce::String(n));
}

int savingTrunc(float v)
{
    return static_cast<int>(v);
}
} // namespace

void TKJuce_UPB_Saving::WhiteBorder::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xffffffff));
    // The line is 2 thick and centred here: at a width of 100 it covers 97 to 99 and leaves the
    // last column free.
    const auto x = static_cast<float>(getWidth() - 2);
    g.drawLine(x, 0.0f, x, static_cast<float>(getHeight()), 2.0f);
}

TKJuce_UPB_Saving::TK_FocusTraverser::TK_FocusTraverser(std::vector<juce::Component*> focusOrder)
    : order(std::move(focusOrder))
{
}

// Leaves the focus where it is instead of jumping to the first field; null when nothing has it.
juce::Component* TKJuce_UPB_Saving::TK_FocusTraverser::getDefaultComponent(juce::Component*)
{
    return juce::Component::getCurrentlyFocusedComponent();
}

// Moves through the fixed order by index. A component outside the order counts as -1, so a step
// forwards leads to the first field and a step backwards stays put.
juce::Component* TKJuce_UPB_Saving::TK_FocusTraverser::step(juce::Component* current, int direction)
{
    const auto found = std::find(order.begin(), order.end(), current);
    const int i = found == order.end() ? -1 : static_cast<int>(found - order.begin());
    // Among the add-tag fields a text field skips its own add button (forwards) or the previous one's
    // (backwards); from the name field on, every step is one.
    const bool skipButton = i >= 0 && i < 7 && dynamic_cast<TextBar*>(current) != nullptr;
    // With the order of getFocusOrder, the field at 2 goes on to 4 and back to 0, the button at 3
    // goes back to 2, and the last add field at 6 goes on to the name field at 8.
    const int next = i + direction * (skipButton ? 2 : 1);
    // At either end the focus stays instead of wrapping round.
    if (next < 0 || next >= static_cast<int>(order.size()))
        return current;
    return order[static_cast<size_t>(next)];
}

juce::Component* TKJuce_UPB_Saving::TK_FocusTraverser::getNextComponent(juce::Component* current)
{
    return step(current, 1);
}

juce::Component* TKJuce_UPB_Saving::TK_FocusTraverser::getPreviousComponent(juce::Component* current)
{
    return step(current, -1);
}

std::vector<juce::Component*> TKJuce_UPB_Saving::TK_FocusTraverser::getAllComponents(juce::Component*)
{
    return order;
}

TKJuce_UPB_Saving::TKJuce_UPB_Saving(juce::Array<juce::File>&, std::shared_ptr<juce::ValueTree>& state,
                                     TKJuce_UniversalPatchManager& manager, TKJuce_UPB_AlertManager& alerts)
    : alertManager(alerts)
    , patchManager(manager)
    , mdlManager(manager.libraryDatabase)
    , guiState(state)
    , inputValues("IVT")
    , collectionList("Edit_Col_VT", &manager)
    , categoryList("Edit_Cat_VT", &manager)
    , typesList("Edit_Type_VT", &manager)
    , timbresList("Edit_Timbre_VT", &manager)
{
    mdlManager.addListener(this);

    // Multiple choice needs both list box settings: several rows may be selected, and a plain
    // click toggles one row without dropping the others.
    const auto setUpList = [this](TKJuce_UPB_ListHeader& header, TKJuce_UPB_EditList& list, bool multi)
    {
        addAndMakeVisible(header);
        addAndMakeVisible(list);
        list.setMultipleSelectionEnabled(multi);
        list.setClickingTogglesRowSelection(multi);
        list.multiSelect = multi;
        // This is how a choice reaches inputValues: the list marks its tag trees, and
        // writeTagsToInputValues hears of it.
        list.tags.addListener(this);
    };
    setUpList(collectionHeader, collectionList, false);
    collectionList.edge = -1;
    setUpList(categoryHeader, categoryList, false);
    setUpList(typesHeader, typesList, true);
    setUpList(timbresHeader, timbresList, true);
    timbresList.edge = 1;
    addAndMakeVisible(metadataHeader);

    if (guiState != nullptr)
        saveDirectory = juce::File((*guiState)[BrowserGuiState::lastDirectorySaved].toString());

    initAddNewComp(addCollection, collectionList, "Add Collection Tag");
    initAddNewComp(addCategory, categoryList, "Add Category Tag");
    initAddNewComp(addType, typesList, "Add Type Tag");
    initAddNewComp(addTimbre, timbresList, "Add Timbre Tag");

    // Ties each text bar to the property it edits; the third member is the text last delivered to
    // inputValues, empty at the start. The placeholders below go by the same index.
    fields = {{&nameBar, PatchIds::name, {}},           {&authorBar, PatchIds::author, {}},
              {&notesBar, PatchIds::notes, {}},         {&macroBar1, PatchIds::macro_label1, {}},
              {&macroBar2, PatchIds::macro_label2, {}}, {&macroBar3, PatchIds::macro_label3, {}},
              {&macroBar4, PatchIds::macro_label4, {}}};
    const juce::String placeholders[] = {"Add Patch Name", "Add Author", "Add Notes", "Add Macro",
                                         "Add Macro",      "Add Macro",  "Add Macro"};
    for (size_t i = 0; i < fields.size(); ++i)
        initTextBar(*fields[i].bar, placeholders[i], [this, i] { deliverField(fields[i]); });

    for (auto* header : {&nameHeader, &authorHeader, &notesHeader, &macroHeader1, &macroHeader2,
                         &macroHeader3, &macroHeader4})
        addAndMakeVisible(*header);

    initAutoFillComponent(authorAutoFill, authorBar);
    initAutoFillComponent(macroAutoFill1, macroBar1);
    initAutoFillComponent(macroAutoFill2, macroBar2);
    initAutoFillComponent(macroAutoFill3, macroBar3);
    initAutoFillComponent(macroAutoFill4, macroBar4);

    addAndMakeVisible(refreshButton);
    savingSetIcon(refreshButton, LibraryIcons::refresh());
    addAndMakeVisible(directoriesButton);
    savingSetIcon(directoriesButton, LibraryIcons::folder());

    // The border lies over the timbre column, so clicks have to pass through it to the list.
    whiteBorder.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(whiteBorder);

    // Needs the lists, their listeners and the field table from above. Without a stored state it
    // gets an invalid tree and the form starts empty.
    restoreFromState(guiState != nullptr ? guiState->getChildWithName(BrowserGuiState::IVT_State)
                                         : juce::ValueTree());
    patchManager.addListener(this);
}

TKJuce_UPB_Saving::~TKJuce_UPB_Saving()
{
    mdlManager.removeListener(this);
    // Typing whose change has not arrived yet belongs to the input the next form shows.
    commitTextFields();
    // Stored after the commit above, so the last typing is in it, and along with its children, so
    // the next form also gets the snapshot made by noteAsFilled. Without a stored child in the GUI
    // state nothing is kept.
    if (guiState != nullptr)
        if (auto stored = guiState->getChildWithName(BrowserGuiState::IVT_State); stored.isValid())
            stored.copyPropertiesAndChildrenFrom(inputValues, nullptr);
    patchManager.removeListener(this);
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->tags.removeListener(this);
    for (auto* comp : {&addCollection, &addCategory, &addType, &addTimbre})
        comp->text.removeListener(this);
    // These callbacks hold a bare this.
    for (auto& field : fields)
        field.bar->onTextChange = nullptr;
}

// Sets up what the form's fields and the add-tag fields share. The change callback refreshes the
// field first and then runs the action, which is null for the add-tag fields.
void TKJuce_UPB_Saving::initTextBar(TextBar& field, const juce::String& placeholder,
                                    std::function<void()> changeAction)
{
    addAndMakeVisible(field);
    field.setName("textbar");
    field.setWantsKeyboardFocus(true);
    field.setHasFocusOutline(true);
    field.setPlaceholder(placeholder);
    field.onTextChange = [&field, action = std::move(changeAction)]
    {
        field.refresh();
        if (action != nullptr)
            action();
    };
}

// Writes the field's text to inputValues and remembers it as delivered, so that commitTextFields
// can tell which fields still hold undelivered typing.
void TKJuce_UPB_Saving::deliverField(FormField& field)
{
    field.delivered = field.bar->getWholeText();
    inputValues.setProperty(field.property, field.delivered, nullptr);
}

// Shows a text and delivers it at once instead of waiting for a change callback, so inputValues is
// up to date on return.
void TKJuce_UPB_Saving::setFieldText(TextBar& bar, const juce::String& text)
{
    bar.showText(text);
    bar.refresh();
    for (auto& field : fields)
        if (field.bar == &bar)
            deliverField(field);
}

// Delivers typing whose change callback has not run yet; fields that match their delivered text
// are skipped.
void TKJuce_UPB_Saving::commitTextFields()
{
    for (auto& field : fields)
        if (field.bar->getWholeText() != field.delivered)
            deliverField(field);
}

void TKJuce_UPB_Saving::initAddNewComp(AddNewComp& comp, TKJuce_UPB_EditList& list,
                                       const juce::String& placeholder)
{
    // No action: the text of an add-tag field stays out of inputValues until its button makes a
    // tag of it.
    initTextBar(comp.text, placeholder, nullptr);
    comp.text.removeListener(this);
    comp.text.addListener(this);
    addAndMakeVisible(comp.button);
    savingSetIcon(comp.button, savingAddIcon());
    comp.button.onClick = [this, &comp, &list] { addTag(comp, list); };
}

void TKJuce_UPB_Saving::initAutoFillComponent(AutoFillComponent& autoFill, TextBar& field)
{
    addAndMakeVisible(autoFill.button);
    autoFill.button.setPointsDown(true);
    autoFill.button.onClick = [this, &autoFill, &field]
    {
        // The menu answers later, perhaps after the form has closed. autoFill and field are parts
        // of the form, so they may be touched only while self is alive.
        juce::Component::SafePointer<TKJuce_UPB_Saving> self(this);
        auto done = [self, &autoFill, &field](int itemId)
        {
            if (self != nullptr)
                self->pickSuggestion(autoFill, field, itemId);
        };
        autoFill.menu.showMenu(std::move(done), this);
    };
}

// Undoes the numbering of fillSuggestionMenu: item 1 is suggestions[0]. Ids of 0 or below, and ids
// past the end, choose nothing.
void TKJuce_UPB_Saving::pickSuggestion(AutoFillComponent& autoFill, TextBar& field, int itemId)
{
    if (itemId <= 0 || itemId > static_cast<int>(autoFill.suggestions.size()))
        return;
    const auto& suggestion = autoFill.suggestions[static_cast<size_t>(itemId - 1)];
    if (suggestion.isNotEmpty())
        setFieldText(field, suggestion);
}

void TKJuce_UPB_Saving::setSuggestionItemHeight(float height)
{
    for (auto* autoFill :
         {&authorAutoFill, &macroAutoFill1, &macroAutoFill2, &macroAutoFill3, &macroAutoFill4})
        autoFill->menu.itemHeight = height;
}

// The menu is made from the stored list, so both have to be replaced together or an item would
// pick another text than it shows.
void TKJuce_UPB_Saving::fillSuggestions(AutoFillComponent& autoFill, std::vector<juce::String> values)
{
    autoFill.suggestions = std::move(values);
    fillSuggestionMenu(autoFill);
}

void TKJuce_UPB_Saving::fillSuggestionMenu(AutoFillComponent& autoFill)
{
    autoFill.menu.clear();
    // Starts at 1 because a JUCE popup menu uses 0 for "nothing chosen".
    int id = 1;
    for (const auto& suggestion : autoFill.suggestions)
        autoFill.menu.addItem(id++, suggestion, true, false);
}

bool TKJuce_UPB_Saving::isHiddenTagName(const juce::String& text)
{
    // Every tag list of the browser leaves a tag "Init" out: as a category, type or timbre it would be
    // saved into the patch but shown nowhere, neither here after the next rebuild nor among the library's
    // filters; as a collection it is what "NO TAG" chooses already. "NO TAG" is a row of its own and "ALL"
    // an ordinary tag, so both pass.
    return text == PatchIds::Init.toString();
}

// Stricter than isHiddenTagName: the empty text and "NO TAG" are refused as well, since neither is
// a tag a patch can carry.
bool TKJuce_UPB_Saving::isChoosableTag(const juce::String& text)
{
    return text.isNotEmpty() && !isHiddenTagName(text) && text != TKJuce_UPB_EditList::noTagName;
}

void TKJuce_UPB_Saving::chooseShowableTagsOf(const juce::ValueTree& entry)
{
    chooseShowableTags(entry, inputValues);
}

// Writes to any tree, not just the form's own: followChangedMetadata runs it on scratch trees to
// learn what loading a patch would have chosen.
void TKJuce_UPB_Saving::chooseShowableTags(const juce::ValueTree& entry, juce::ValueTree& into)
{
    // A file may hold tags that no list shows: the factory Init patch, and every copy saved from it, has
    // the category "Init"; older or hand-made files may have "NO TAG", or a type twice. The form cannot show
    // them as chosen, so it does not choose them: a save writes what the form shows (a collection without a
    // tag is "Init", as "NO TAG" chooses it), and the file itself keeps its tags until the user saves it.
    const auto collection = entry[PatchIds::collection].toString();
    into.setProperty(PatchIds::collection,
                     isChoosableTag(collection) ? collection : PatchIds::Init.toString(), nullptr);
    const auto category = entry[PatchIds::category].toString();
    into.setProperty(PatchIds::category, isChoosableTag(category) ? category : juce::String(), nullptr);
    for (const auto* base : {&PatchIds::types, &PatchIds::timbres})
    {
        // Closes gaps and drops repeats: "Bass", "", "Bass", "Pad" become "Bass", "Pad".
        juce::StringArray chosen;
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            if (const auto tag = entry[savingNumbered(*base, n)].toString(); isChoosableTag(tag))
                chosen.addIfNotAlreadyThere(tag);
        // Runs over all places, not just the chosen ones: an index past the end of a StringArray
        // gives an empty string, which clears what an earlier patch left there.
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            into.setProperty(savingNumbered(*base, n), chosen[n], nullptr);
    }
}

// Lists the typed tag if it is new, chooses it and returns the focus to its text field. The tag
// lives in this form until a patch is saved with it.
void TKJuce_UPB_Saving::addTag(AddNewComp& comp, TKJuce_UPB_EditList& list)
{
    const auto text = comp.text.getText();
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || text.containsChar(',') || isHiddenTagName(text))
    {
        alertManager.createAndShowAlert([](int) {}, "WARNING", "Invalid text, please use valid characters.",
                                        "OK", {}, {}, false, false);
        return;
    }

    // A name that is listed already changes nothing, and its text stays in the field.
    if (!list.tags.getChildWithName(text).isValid())
    {
        list.tags.appendChild(juce::ValueTree(text), nullptr);
        list.listedOffLibrary.addIfNotAlreadyThere(text);
        list.sortTags();
        // Delivered now, so that the row numbers looked up below belong to the sorted list.
        list.deliverPendingUpdate();
        // Sorting moved the tags under the list box's selected rows: the chosen tags are selected again by
        // name, so that choosing the new one does not turn them into their neighbours.
        {
            const juce::ScopedValueSetter<bool> quiet(list.suppressSelectionHandling, true);
            list.deselectAllRows();
        }
        list.restoreSelection();
        list.selectTag(list.findTagRow(text), false);
        // Sent with a notification, so that the callback from initTextBar refreshes the emptied
        // field.
        comp.text.setText({}, true);
    }

    // One step back from an add button is its own text field, so the next tag can be typed
    // straight away.
    if (auto* back = TK_FocusTraverser(getFocusOrder()).getPreviousComponent(&comp.button);
        back != nullptr && back->isShowing())
        back->grabKeyboardFocus();
}

// Return in an add-tag field clicks its button, so both ways go through the same checks in addTag.
void TKJuce_UPB_Saving::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    for (auto* comp : {&addCollection, &addCategory, &addType, &addTimbre})
        if (&editor == &comp->text)
            comp->button.triggerClick();
}

void TKJuce_UPB_Saving::valueTreePropertyChanged(juce::ValueTree& child, const juce::Identifier& property)
{
    writeTagsToInputValues(child, property);
}

// Carries a changed choice mark into inputValues. The parent tree tells which list the tag belongs
// to; a tag of some other tree matches no branch and is ignored.
void TKJuce_UPB_Saving::writeTagsToInputValues(juce::ValueTree& child, const juce::Identifier& property)
{
    const auto tree = child.getParent();
    // Only the choice marks count; the collections' sort keys change on the same trees.
    if (property != PatchIds::selected || showingInputValues)
        return;
    // Read by way of its text, so a mark stored as a bool, a number or a string gives the same
    // result: true becomes "1" and then 1.
    const int v = child[property].toString().getIntValue();
    const auto t = child.getType().toString();
    const bool noTag = t == TKJuce_UPB_EditList::noTagName;

    if (tree == collectionList.tags)
    {
        // Moving the choice changes two marks, one off and one on. Just the one switched on
        // writes, so their order does not matter.
        if (v != 0)
            inputValues.setProperty(PatchIds::collection, noTag ? PatchIds::Init.toString() : t, nullptr);
    }
    else if (tree == categoryList.tags)
    {
        // "NO TAG" is stored as the empty text here, but as "Init" for a collection.
        if (v != 0)
            inputValues.setProperty(PatchIds::category, noTag ? juce::String() : t, nullptr);
    }
    else if (tree == typesList.tags || tree == timbresList.tags)
    {
        const auto& base = tree == typesList.tags ? PatchIds::types : PatchIds::timbres;
        // The whole numbered list is written anew at each change, which keeps it free of gaps:
        // with "Bass" and "Pad" marked the places are 0 and 1, and taking "Bass" away moves "Pad"
        // to 0 and leaves 1 empty.
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            inputValues.setProperty(savingNumbered(base, n), juce::String(), nullptr);
        // A change of the "NO TAG" mark, on or off, ends here with every place empty.
        if (noTag)
            return;
        int n = 0;
        for (const auto& tag : tree)
        {
            // Marks beyond the last place are not stored; those higher up in the list win.
            if (n >= TKJuce_UPB_EditList::maxSelectedTags)
                break;
            if (static_cast<bool>(tag[PatchIds::selected]))
                inputValues.setProperty(savingNumbered(base, n++), tag.getType().toString(), nullptr);
        }
    }
}

void TKJuce_UPB_Saving::selectedPatchChanged(juce::ValueTree& entry)
{
    // Entries that are not marked in the database leave the form, and any typing in it, as they
    // are.
    if (mdlManager.isMarked(entry))
        loadPatchIntoForm(entry);
}

void TKJuce_UPB_Saving::entriesRemoved(juce::ValueTree&)
{
    // The lists and menus lose the values that just the removed entries had. The tag choices stay,
    // because the rebuild shows them again from inputValues and clearForm empties text fields
    // alone.
    rebuildTagLists();
    clearForm();
}

// Goes through setFieldText, so the properties in inputValues become empty along with the fields.
void TKJuce_UPB_Saving::clearForm()
{
    for (auto& field : fields)
        setFieldText(*field.bar, {});
}

// Replaces what the form holds by the entry's values: first the text fields, then the tags in
// inputValues, then the lists, which are drawn from inputValues. The snapshot comes last, so that
// it records the finished state.
void TKJuce_UPB_Saving::loadPatchIntoForm(const juce::ValueTree& entry)
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->deselectAllRows();
    clearForm();
    if (entry[PatchIds::name].toString() == PatchIds::Init.toString())
    {
        // The form stays empty, and so do its tag choices: what it shows ("NO TAG") is what a save keeps.
        inputValues.setProperty(PatchIds::collection, PatchIds::Init.toString(), nullptr);
        inputValues.setProperty(PatchIds::category, juce::String(), nullptr);
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            for (const auto* base : {&PatchIds::types, &PatchIds::timbres})
                inputValues.setProperty(savingNumbered(*base, n), juce::String(), nullptr);
        showChosenTags();
        noteAsFilled();
        return;
    }

    for (auto& field : fields)
        setFieldText(*field.bar, entry[field.property].toString());

    // Copied as stored, not as text. The path and the favourite mark have no field in the form but
    // belong to the input values.
    for (const auto* id : {&PatchIds::name, &PatchIds::path, &PatchIds::author, &PatchIds::favourite})
        inputValues.setProperty(*id, entry[*id], nullptr);
    // A negative alpha counts as none: the property is removed, so that the value of the patch
    // shown before does not stay behind.
    if (entry[PatchIds::alpha].toString().getIntValue() < 0)
        inputValues.removeProperty(PatchIds::alpha, nullptr);
    else
        inputValues.setProperty(PatchIds::alpha, entry[PatchIds::alpha], nullptr);
    chooseShowableTagsOf(entry);
    for (const auto& label : PatchIds::macroLabelIds)
        inputValues.setProperty(label, entry[label], nullptr);

    // The input values hold the entry's tags that the lists can show; the lists show them and mark them, so
    // that a click that takes one away (the last one too) reaches the input values.
    showChosenTags();
    noteAsFilled(entry);
}

void TKJuce_UPB_Saving::noteAsFilled(const juce::ValueTree& entry)
{
    // Every field, and the entry they came from: a save over the patch's file keeps what another instance
    // changed there since in the fields the user left alone (a collection renamed elsewhere).
    juce::ValueTree filled{PatchIds::formAsFilled};
    // Copies properties without children; an earlier snapshot is a child of inputValues and would
    // otherwise be nested in the new one.
    filled.copyPropertiesFrom(inputValues, nullptr);
    // A tree has one parent at a time, so a copy goes in and the library keeps its own entry.
    if (entry.isValid())
        filled.appendChild(entry.createCopy(), nullptr);
    // Keeps a single snapshot; with none there yet, removing an invalid child does nothing.
    inputValues.removeChild(inputValues.getChildWithName(PatchIds::formAsFilled), nullptr);
    inputValues.appendChild(filled, nullptr);
}

// The reverse of writeTagsToInputValues: the names a list should show as chosen, without repeats.
// An empty result stands for "NO TAG".
juce::StringArray TKJuce_UPB_Saving::getChosenTags(const TKJuce_UPB_EditList& list) const
{
    juce::StringArray names;
    const auto add = [&names](const juce::String& name)
    {
        if (name.isNotEmpty())
            names.addIfNotAlreadyThere(name);
    };
    if (&list == &collectionList)
    {
        // "Init" means that no collection is chosen, so it gives no name.
        if (const auto collection = inputValues[PatchIds::collection].toString();
            collection != PatchIds::Init.toString())
            add(collection);
    }
    else if (&list == &categoryList)
        add(inputValues[PatchIds::category].toString());
    else
    {
        const auto& base = &list == &typesList ? PatchIds::types : PatchIds::timbres;
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            add(inputValues[savingNumbered(base, n)].toString());
    }
    return names;
}

// Makes sure a chosen name has a row, even when no patch in the library carries it. Empty, hidden
// and already listed names are left alone, so calling it again adds nothing.
void TKJuce_UPB_Saving::listChosenTag(TKJuce_UPB_EditList& list, const juce::String& name)
{
    if (name.isEmpty() || isHiddenTagName(name) || list.tags.getChildWithName(name).isValid())
        return;
    list.tags.appendChild(juce::ValueTree(name), nullptr);
    list.listedOffLibrary.addIfNotAlreadyThere(name);
    list.sortTags();
}

// Brings the rows and marks of all four lists in line with inputValues. For each list it adds
// missing tags, drops the old selection, selects the chosen names, falls back to "NO TAG" and then
// sets the marks.
void TKJuce_UPB_Saving::showChosenTags()
{
    // The marks set below come from inputValues; while this flag is up, writeTagsToInputValues
    // does not write them back.
    const juce::ScopedValueSetter<bool> keep(showingInputValues, true);
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
    {
        const auto names = getChosenTags(*list);
        for (const auto& name : names)
            listChosenTag(*list, name);
        {
            // Deselected with the list's own handling held off, as this is not the user giving up
            // a choice.
            const juce::ScopedValueSetter<bool> quiet(list->suppressSelectionHandling, true);
            list->deselectAllRows();
        }
        list->selectedTagNames.clear();
        for (const auto& name : names)
            if (list->findTagRow(name) > 0)
                list->selectedTagNames.add(name);
        list->restoreSelection();
        // No name was chosen or found, so "NO TAG" is selected and the list does not stand without
        // a choice.
        if (list->getNumSelectedRows() == 0 && list->getNumRows() > 0)
        {
            const juce::ScopedValueSetter<bool> quiet(list->suppressSelectionHandling, true);
            list->selectRow(0, false, true);
        }
        // Needed because the selection handling was held off above: the marks are brought in line
        // with the selected rows here.
        list->markSelectedRows();
    }
}

// Changes the choice if the form still has the old name. An empty old name is refused, as it would
// match a form without a collection. The rows follow at the next showChosenTags.
void TKJuce_UPB_Saving::followCollectionRename(const juce::String& oldName, const juce::String& newName)
{
    if (oldName.isNotEmpty() && inputValues[PatchIds::collection].toString() == oldName)
        inputValues.setProperty(PatchIds::collection, newName, nullptr);
}

// Merges a patch's changed metadata into the open form, comparing three states: the patch before,
// the patch after and the form now. If the name was "A" and became "B", a form that still says "A"
// changes to "B", while one where the user typed "C" keeps it.
void TKJuce_UPB_Saving::followChangedMetadata(const juce::ValueTree& before, const juce::ValueTree& after)
{
    // Each metadata as loading it would fill the form.
    const auto asForm = [](const juce::ValueTree& metadata)
    {
        // Metadata holds each tag list in one property, while chooseShowableTags reads numbered
        // ones, so the lists are split into a scratch entry first.
        juce::ValueTree entry{PatchIds::Patch};
        entry.copyPropertiesFrom(metadata, nullptr);
        for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
            TKJuce_UPB_MDL_Manager::splitListProperty(entry, metadata[*list].toString(), *list);
        juce::ValueTree form{"IVT"};
        for (const auto* id : {&PatchIds::name, &PatchIds::author, &PatchIds::notes})
            form.setProperty(*id, entry[*id].toString(), nullptr);
        chooseShowableTags(entry, form);
        return form;
    };
    // Both sides go through the same conversion as a loaded patch. Compared raw, a tag the form
    // cannot show would look like a change made by the user.
    const auto was = asForm(before), now = asForm(after);

    // What the user changed in the form stays; what the form still holds as it was follows the patch. A
    // tag list goes as one.
    const auto sameOn =
        [](const juce::ValueTree& a, const juce::ValueTree& b, const juce::Array<juce::Identifier>& ids)
    {
        for (const auto& id : ids)
            if (a[id].toString() != b[id].toString())
                return false;
        return true;
    };
    // Each group is compared and replaced as a whole: single properties alone, the numbered places
    // of a tag list together. Mixing places of two lists could give repeats or gaps.
    std::vector<juce::Array<juce::Identifier>> groups;
    for (const auto* id :
         {&PatchIds::name, &PatchIds::author, &PatchIds::notes, &PatchIds::collection, &PatchIds::category})
        groups.push_back({*id});
    for (const auto* list : {&PatchIds::types, &PatchIds::timbres})
    {
        juce::Array<juce::Identifier> numbered;
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            numbered.add(savingNumbered(*list, n));
        groups.push_back(numbered);
    }
    for (const auto& ids : groups)
        if (sameOn(inputValues, was, ids) && !sameOn(was, now, ids))
            for (const auto& id : ids)
            {
                inputValues.setProperty(id, now[id].toString(), nullptr);
                // Tags have no text bar, so this loop finds a match just for the name, author and
                // notes.
                for (auto& field : fields)
                    if (field.property == id)
                        setFieldText(*field.bar, now[id].toString());
            }
    // The loops above changed inputValues and the text bars; the tag rows follow here.
    showChosenTags();
}

// Fills the form from a stored state. The lists are built from the library first, then inputValues
// is replaced, and then the stored choices are selected and the texts shown.
void TKJuce_UPB_Saving::restoreFromState(const juce::ValueTree& state)
{
    rebuildTagLists();
    // The children come along too, so the snapshot of the form as it was filled survives closing
    // and reopening.
    if (state.isValid())
        inputValues.copyPropertiesAndChildrenFrom(state, nullptr);
    else
    {
        inputValues.removeAllProperties(nullptr);
        inputValues.removeAllChildren(nullptr);
    }
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->sortTags();

    // Clearing and selecting rows below can write to inputValues through the tag listeners, so the
    // choices and texts are read from a copy that stays as stored.
    const auto source = inputValues.createCopy();
    selectTagsFromTree(false, PatchIds::collection, collectionList, source);
    selectTagsFromTree(false, PatchIds::category, categoryList, source);
    selectTagsFromTree(true, PatchIds::types, typesList, source);
    selectTagsFromTree(true, PatchIds::timbres, timbresList, source);
    refreshTagLists();

    for (auto& field : fields)
        setFieldText(*field.bar, source[field.property].toString());
}

// Selects in one list what the source holds: the numbered places when multi is set, the single
// property otherwise. No stored tag selects row 0, "NO TAG".
void TKJuce_UPB_Saving::selectTagsFromTree(bool multi, const juce::Identifier& property,
                                           TKJuce_UPB_EditList& list, const juce::ValueTree& source)
{
    // A tag the user added and chose before the form closed is no patch's yet: it is listed again, so that
    // the reopened form shows the choice it will save.
    if (multi)
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
            listChosenTag(list, source[savingNumbered(property, n)].toString());
    else if (const auto tag = source[property].toString(); tag != PatchIds::Init.toString())
        listChosenTag(list, tag);

    // Tags may just have been added and sorted, so the list is brought up to date before rows are
    // looked up by name.
    list.deliverPendingUpdate();
    list.clearSelection();
    if (multi)
    {
        bool any = false;
        for (int n = 0; n < TKJuce_UPB_EditList::maxSelectedTags; ++n)
        {
            const auto tag = source[savingNumbered(property, n)].toString();
            if (tag.isEmpty())
                continue;
            // Set before the row is looked up: a stored tag that has no row still counts, and "NO
            // TAG" is then not selected in its place.
            any = true;
            if (const auto row = list.findTagRow(tag); row >= 0)
                list.selectTag(row, false);
        }
        if (!any)
            list.selectTag(0, false);
    }
    else
    {
        const auto tag = source[property].toString();
        // A single choice can be stored as empty (category) or as "Init" (collection); both mean
        // "NO TAG".
        if (tag.isEmpty() || tag == PatchIds::Init.toString())
            list.selectTag(0, true);
        else if (const auto row = list.findTagRow(tag); row >= 0)
            list.selectTag(row, true);
    }
    list.scrollToEnsureRowIsOnscreen(list.getLastRowSelected());
}

void TKJuce_UPB_Saving::rebuildTagLists()
{
    // Gathered from the library's index, which holds every entry's tags as numbers.
    auto tally = tallyOf(LibraryIndexKeeper::of(patchManager).index());
    collectionList.populateFromTags(tally.tags[LibraryTagTally::collectionColumn]);
    categoryList.populateFromTags(tally.tags[LibraryTagTally::categoryColumn]);
    typesList.populateFromTags(tally.tags[LibraryTagTally::typesColumn]);
    timbresList.populateFromTags(tally.tags[LibraryTagTally::timbresColumn]);
    // The choices are the input values' (which a rebuild leaves as they are), not the rows selected before:
    // a tag the user added is listed again, and a renamed collection is chosen under its new name.
    showChosenTags();

    // Each menu takes its texts over by moving them out of the tally, which is not used
    // afterwards.
    fillSuggestions(authorAutoFill, std::move(tally.suggestions[LibraryTagTally::authorMenu]));
    fillSuggestions(macroAutoFill1, std::move(tally.suggestions[LibraryTagTally::macroLabel1Menu]));
    fillSuggestions(macroAutoFill2, std::move(tally.suggestions[LibraryTagTally::macroLabel2Menu]));
    fillSuggestions(macroAutoFill3, std::move(tally.suggestions[LibraryTagTally::macroLabel3Menu]));
    fillSuggestions(macroAutoFill4, std::move(tally.suggestions[LibraryTagTally::macroLabel4Menu]));
}

// Gathers the distinct tags of the four lists and the distinct texts of the suggestion menus in
// one pass over the index. It works on tag numbers and looks up a text just once per tag and list.
LibraryTagTally TKJuce_UPB_Saving::tallyOf(const LibraryIndex& index)
{
    // Each list once, in the order of the first entry that carries its values; tags leave out "Init".
    LibraryTagTally tally;
    // One mark per pair of tag and list, in a flat table with the lists of a tag side by side:
    // with nine lists, tag 3 in list 2 has its mark at 3 * 9 + 2 = 29.
    std::vector<char> seen(
        static_cast<size_t>(index.numTags()) * (LibraryTagTally::numColumns + LibraryTagTally::numMenus), 0);
    const auto note = [&](std::vector<juce::String>& to, size_t list, LibraryIndex::TagId tag, bool hideInit)
    {
        // An absent tag has to leave before its number is used as an index into the marks.
        if (tag == LibraryIndex::noTag)
            return;
        auto& mark =
            seen[static_cast<size_t>(tag) * (LibraryTagTally::numColumns + LibraryTagTally::numMenus) + list];
        if (mark != 0)
            return;
        // Set before the text is checked, so a hidden "Init" is compared once per list and not for
        // each entry.
        mark = 1;
        if (const auto& text = index.tagText(tag); !hideInit || text != PatchIds::Init.toString())
            to.push_back(text);
    };
    using Column = LibraryIndex::Column;
    for (LibraryIndex::Slot slot = 0; slot < index.numSlots(); ++slot)
    {
        // Slots that are not live are passed over, so their tags do not show up in the lists.
        if (!index.isLive(slot))
            continue;
        note(tally.tags[LibraryTagTally::collectionColumn], 0, index.tagOf(slot, Column::collection), true);
        note(tally.tags[LibraryTagTally::categoryColumn], 1, index.tagOf(slot, Column::category), true);
        for (const auto tag : index.numberedTags(slot, Column::types, LibraryIndex::Reach::belowTen))
            note(tally.tags[LibraryTagTally::typesColumn], 2, tag, true);
        for (const auto tag : index.numberedTags(slot, Column::timbres, LibraryIndex::Reach::belowTen))
            note(tally.tags[LibraryTagTally::timbresColumn], 3, tag, true);
        // A menu's number is used directly as the index's field number, so LibraryTagTally's menus
        // and LibraryIndex::Field have to keep the same order. The lists before them take the
        // first numColumns marks. "Init" is not left out here.
        for (int m = 0; m < LibraryTagTally::numMenus; ++m)
            note(tally.suggestions[static_cast<size_t>(m)],
                 static_cast<size_t>(LibraryTagTally::numColumns + m),
                 index.fieldOf(slot, static_cast<LibraryIndex::Field>(m)), false);
    }
    return tally;
}

void TKJuce_UPB_Saving::refreshTextBars()
{
    for (auto& field : fields)
        field.bar->triggerAsyncUpdate();
    for (auto* comp : {&addCollection, &addCategory, &addType, &addTimbre})
        comp->text.triggerAsyncUpdate();
}

void TKJuce_UPB_Saving::refreshTagLists()
{
    for (auto* list : {&collectionList, &categoryList, &typesList, &timbresList})
        list->triggerAsyncUpdate();
}

// Asks for a folder without waiting; the answer may come after the form has closed, hence the safe
// pointer. The chooser starts at the desktop folder, not at the last one used.
void TKJuce_UPB_Saving::chooseDirectory()
{
    auto& services = platform::getFileServices();
    juce::Component::SafePointer<TKJuce_UPB_Saving> self(this);
    services.chooseFolder("Select a directory to save your patch...", services.getDesktopFolder(),
                          [self](const juce::File& chosen)
                          {
                              // A cancelled chooser, or the filesystem root, changes nothing.
                              if (self == nullptr || chosen == juce::File() || chosen.isRoot())
                                  return;
                              const auto path = chosen.getFullPathName();
                              self->saveDirectory = chosen;
                              if (self->guiState != nullptr)
                                  self->guiState->setProperty(BrowserGuiState::lastDirectorySaved, path,
                                                              nullptr);
                              // Called last, when both the member and the GUI state hold the new
                              // folder.
                              if (self->onDirectoryChosen != nullptr)
                                  self->onDirectoryChosen(path);
                          });
}

// TK_FocusTraverser::step relies on this layout: the add-tag fields at even places 0 to 6, each
// followed by its button, and the form's own fields from 8 on. A change here has to be matched
// there.
std::vector<juce::Component*> TKJuce_UPB_Saving::getFocusOrder()
{
    return {&addCollection.text,
            &addCollection.button,
            &addCategory.text,
            &addCategory.button,
            &addType.text,
            &addType.button,
            &addTimbre.text,
            &addTimbre.button,
            &nameBar,
            &authorBar,
            &notesBar,
            &macroBar1,
            &macroBar2,
            &macroBar3,
            &macroBar4};
}

std::unique_ptr<juce::ComponentTraverser> TKJuce_UPB_Saving::createKeyboardFocusTraverser()
{
    return std::make_unique<TK_FocusTraverser>(getFocusOrder());
}

void TKJuce_UPB_Saving::paint(juce::Graphics& g)
{
    const auto background = getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    g.setColour(background);
    g.fillRect(getLocalBounds().expanded(1));

    // Four fifths of each channel, truncated, with the alpha kept: 200 becomes 160.
    const auto darker =
        juce::Colour(static_cast<juce::uint8>(background.getRed() * 0.8f),
                     static_cast<juce::uint8>(background.getGreen() * 0.8f),
                     static_cast<juce::uint8>(background.getBlue() * 0.8f), background.getAlpha());
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight()) * 0.1f;
    // 0.2 * 3.7 is 0.74 of the width, the same share as the four tag columns in resized (4 * 0.2 *
    // 0.925), so the darker panel begins where the metadata does. The two have to change together.
    const auto split = w * 0.2f * 3.7f;
    g.setColour(darker);
    // Starts at 0.89 of the height, just above the add-tag fields at 0.9.
    g.fillRect(juce::Rectangle<float>(0.0f, 8.9f * h, split, 1.1f * h));
    g.fillRect(juce::Rectangle<float>(split, 0.0f, 0.26f * w, static_cast<float>(getHeight())));
}

// Places everything by shares of the present size: four tag columns on the left, the metadata in
// the rest.
void TKJuce_UPB_Saving::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto fw = static_cast<float>(W), fh = static_cast<float>(H);
    const auto place = [](juce::Component& c, double x, double y, double w, double h)
    { c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)); };
    const auto placeField = [](TextBar& field, double x, double y, double w, double h)
    {
        const auto d = static_cast<int>(static_cast<float>(field.getHeight()) * 0.05f);
        const juce::Rectangle<int> area(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                        static_cast<int>(h));
        // The inset is capped at half of each side, so a very small area shrinks to nothing.
        field.setBounds(
            area.reduced(juce::jmin(d, area.getWidth() / 2), juce::jmin(d, area.getHeight() / 2)));
    };

    // Header height, column width and list height. At 1000 by 500 they are 50, 185 and 400, so a
    // list ends at 450, where the row of add-tag fields begins.
    const auto b = savingTrunc(0.1f * fh);
    const auto c = savingTrunc(fw * 0.2f * 0.925f);
    const auto L = savingTrunc(fh - 2.0f * (0.1f * fh));

    TKJuce_UPB_ListHeader* headers[] = {&collectionHeader, &categoryHeader, &typesHeader, &timbresHeader};
    TKJuce_UPB_EditList* lists[] = {&collectionList, &categoryList, &typesList, &timbresList};
    AddNewComp* adds[] = {&addCollection, &addCategory, &addType, &addTimbre};
    for (int k = 0; k < 4; ++k)
    {
        const auto x = k * c;
        headers[k]->setBounds(x, 0, c, b);
        lists[k]->setBounds(x, b, c, L);
        placeField(adds[k]->text, x, 0.9 * H, c, b);
        // The button sits inside the right end of its text field, starting at eight tenths of the
        // column.
        place(adds[k]->button, static_cast<float>(c) * (static_cast<float>(k) + 0.8f), 0.925f * fh,
              0.04f * fw, 0.05f * fh);
    }

    // Measured from the last header, not from a share of the width, so the metadata takes up the
    // pixels lost by truncating the columns: at a width of 1000 it starts at 740 and is 260 wide.
    const auto C = timbresHeader.getRight();
    const auto B = W - C;
    place(metadataHeader, C, 0, B, b);
    const auto E = 0.5f * static_cast<float>(B);
    const auto J = C + 0.5 * B;
    const auto G = 0.1 * H;
    place(nameHeader, C, 0.1 * H, 0.5 * B, G);
    place(authorHeader, J, 0.1 * H, 0.5 * B, G);
    place(notesHeader, C, 0.3 * H, B, G);
    place(macroHeader1, C, 0.6 * H, E, G);
    place(macroHeader2, J, 0.6 * H, E, G);
    place(macroHeader3, C, 0.8 * H, E, G);
    place(macroHeader4, J, 0.8 * H, E, G);

    placeField(nameBar, C, 0.2 * H, E, G);
    placeField(authorBar, J, 0.2 * H, E, G);
    placeField(notesBar, C, 0.4 * H, B, 0.2 * H);
    placeField(macroBar1, C, 0.7 * H, E, G);
    placeField(macroBar2, J, 0.7 * H, E, G);
    placeField(macroBar3, C, 0.9 * H, E, G);
    placeField(macroBar4, J, 0.9 * H, E, G);

    // The suggestion buttons sit at the right end of their headers, above the fields they fill:
    // 0.925 + 0.05 ends at 0.975 of the metadata width, and 0.425 + 0.05 at 0.475, just short of
    // the middle.
    const auto tw = 0.05f * static_cast<float>(B);
    const auto th = 0.05 * H;
    place(authorAutoFill.button, C + 0.925 * B, 0.1 * H, tw, th);
    place(macroAutoFill1.button, C + 0.425 * B, 0.6 * H, tw, th);
    place(macroAutoFill2.button, C + 0.925 * B, 0.6 * H, tw, th);
    place(macroAutoFill3.button, C + 0.425 * B, 0.8 * H, tw, th);
    place(macroAutoFill4.button, C + 0.925 * B, 0.8 * H, tw, th);

    refreshButton.setBoundsRelative(0.124875f, 0.025f, 0.05f, 0.05f);
    directoriesButton.setBoundsRelative(0.00925f, 0.025f, 0.05f, 0.05f);
    // Covers the timbre list and the add-tag row below it, so the line drawn near its right edge
    // divides the tag columns from the metadata.
    whiteBorder.setBounds(3 * c, b, c, L + H / 10);
}
