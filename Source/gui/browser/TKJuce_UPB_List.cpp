/*
 * Keeps one column of tag rows consistent in three places: the list box's selection by row number,
 * the "selected" flag on each child of listTree, and the selection stored by name in the GUI
 * state. A change of selection enters at selectedRowsChanged, which stores it and passes it to
 * rowSelected, which writes the flags; reshowSelection goes the other way, from flags to list box.
 * The code relies on the "ALL" row being row 0, which is why the sort orders put it first. Much of
 * the work ends in triggerAsyncUpdate, and handleAsyncUpdate falls back to "ALL" when nothing is
 * selected. Row menu actions check the collection name, then hand the work to onExport or
 * onRename.
 */
#include "gui/browser/TKJuce_UPB_List.h"

#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

const juce::Identifier TKJuce_UPB_List::allRowId{"allRow"};

namespace
{
// A list created with this tree type is the Collection column; isCollectionList compares against
// it, and sortTags then uses the collection order.
const juce::Identifier tagListColVt{"Col_VT"};
constexpr int tagListRowHeight = 35;
} // namespace

TKJuce_UPB_List::TKJuce_UPB_List(juce::Identifier treeType, std::shared_ptr<juce::ValueTree>& state,
                                 juce::Identifier key, TKJuce_UniversalPatchManager* manager,
                                 TKJuce_UPB_MDL_Manager* libraryDatabase, TKJuce_UPB_AlertManager* alerts)
    : juce::ListBox({}, nullptr)
    , guiState(state)
    , stateKey(key)
    , listTree(treeType)
    , patchManager(manager)
    , alertManager(alerts)
    , database(libraryDatabase)
{
    // The model is attached here rather than in the initializer list because the list box asks it
    // for its row count, which needs listTree to exist.
    setModel(this);
    setWantsKeyboardFocus(true);
    setHasFocusOutline(true);
    setRowHeight(getScaledRowHeight());
}

TKJuce_UPB_List::~TKJuce_UPB_List()
{
    // The ListBox base is destroyed after listTree, so it must let go of the model while the rows
    // still exist.
    if (getModel() != nullptr)
        setModel(nullptr);
}

bool TKJuce_UPB_List::isCollectionList() const
{
    return listTree.hasType(tagListColVt);
}

bool TKJuce_UPB_List::isAllRow(const juce::ValueTree& entry)
{
    // A missing property reads as false, so ordinary tags and invalid entries are not the "ALL"
    // row.
    return static_cast<bool>(entry[allRowId]);
}

juce::String TKJuce_UPB_List::getFilterName(const juce::ValueTree& entry)
{
    return isAllRow(entry) ? juce::String() : entry.getType().toString();
}

int TKJuce_UPB_List::findTagRow(const juce::String& name) const
{
    // The match is exact, case included, and skips the marked row, so searching for "ALL" finds
    // only a real tag of that text.
    for (int row = 0; row < listTree.getNumChildren(); ++row)
    {
        const auto entry = listTree.getChild(row);
        if (!isAllRow(entry) && entry.getType().toString() == name)
            return row;
    }
    return -1;
}

int TKJuce_UPB_List::getScaledRowHeight()
{
    const auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel());
    const auto scale = look != nullptr ? look->getFontScale() : 1.0f;
    // The product is truncated: a font scale of 1.5 gives 52.5, so 52 pixels. The lower bound
    // keeps a tiny scale from producing a height of zero.
    return juce::jmax(1, static_cast<int>(scale * static_cast<float>(tagListRowHeight)));
}

juce::StringArray TKJuce_UPB_List::getProtectedNames() const
{
    // The order of these names matters: assignCollectionOrder uses each name's index as its sort
    // position.
    if (patchManager != nullptr)
        return patchManager->getProtectedCollectionNames();
    return {PatchIds::Init.toString()};
}

int TKJuce_UPB_List::getNumRows()
{
    return listTree.getNumChildren();
}

void TKJuce_UPB_List::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawListRow(row, g, width, height, getEntry(row).getType().toString(), rowIsSelected);
}

void TKJuce_UPB_List::setAllFlags(bool value)
{
    // The loop variable is a copy, but a ValueTree copy refers to the same node, so the flag lands
    // in listTree.
    for (auto entry : listTree)
        entry.setProperty(PatchIds::selected, value, nullptr);
}

juce::var TKJuce_UPB_List::getSelectionState() const
{
    juce::Array<juce::var> names;
    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto entry = getEntry(rows[i]);
        // The list box may still select a row number that the tree no longer has; such a row is
        // left out of the stored state.
        if (!entry.isValid())
            continue;
        // The number keeps this row apart from a tag that reads "ALL", which is stored as a
        // string. Rows 0 and 3 selected, with "Bass" at row 3, give [0, "Bass"].
        if (isAllRow(entry))
            names.add(0);
        else
            names.add(entry.getType().toString());
    }
    return names;
}

int TKJuce_UPB_List::findStoredRow(const juce::var& element) const
{
    if (element.isString())
        return findTagRow(element.toString());
    if (element.isInt() || element.isInt64() || element.isDouble())
    {
        // Numbers are taken as row positions and checked against the present rows: with 5 rows, 4
        // is accepted while 5 and -1 give -1.
        const auto row = static_cast<int>(element);
        return juce::isPositiveAndBelow(row, listTree.getNumChildren()) ? row : -1;
    }
    return -1;
}

int TKJuce_UPB_List::selectStoredRows(const juce::var& stored, bool deselectOthers)
{
    int count = 0;
    if (const auto* elements = stored.getArray())
    {
        // Rows are looked up before any is selected: a selection may rebuild the columns to the right,
        // never this one, but the stored array may be this list's own state, which each selection
        // rewrites.
        juce::Array<int> rows;
        // Elements without a row are dropped here, so they do not count in the result; a stored
        // value that is not an array selects nothing and returns 0.
        for (const auto& element : *elements)
            if (const auto row = findStoredRow(element); row >= 0)
                rows.add(row);
        for (const auto row : rows)
        {
            selectTag(row, deselectOthers);
            showRow(row);
            ++count;
        }
    }
    return count;
}

void TKJuce_UPB_List::selectedRowsChanged(int lastRow)
{
    // An empty selection is not written, so the stored tags stay as they were until a row is
    // selected again.
    if (getNumSelectedRows() > 0 && guiState != nullptr)
        guiState->setProperty(stateKey, getSelectionState(), nullptr);

    // With "ALL" selected, adding row 3 arrives here as rows 0 and 3 with lastRow 3. Deselecting
    // row 0 calls this method again from within, and that call stores row 3 alone.
    if (isRowSelected(0) && lastRow > 0)
    {
        // Choosing a tag drops "ALL"; the list box reports the changed selection again.
        deselectRow(0);
    }

    rowSelected(lastRow);
}

void TKJuce_UPB_List::rowSelected(int row)
{
    if (silentSelection)
        return;

    // Row 0 as the last selected row means no filtering, so its flag replaces all the others.
    if (row == 0)
    {
        setAllFlags(false);
        listTree.getChild(0).setProperty(PatchIds::selected, true, nullptr);
        return;
    }

    // Flags of unselected rows are cleared before the selected ones are set. A row whose flag
    // already has the right value causes no change message, so listeners hear only of real
    // changes.
    for (int r = 0; r < listTree.getNumChildren(); ++r)
        if (!isRowSelected(r))
            listTree.getChild(r).setProperty(PatchIds::selected, false, nullptr);

    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
    {
        // A row number beyond the tree's rows comes from a longer, earlier list; "ALL" is flagged
        // in its place and the remaining rows are skipped.
        if (rows[i] >= listTree.getNumChildren())
        {
            listTree.getChild(0).setProperty(PatchIds::selected, true, nullptr);
            break;
        }
        listTree.getChild(rows[i]).setProperty(PatchIds::selected, true, nullptr);
    }
}

void TKJuce_UPB_List::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    // A command-click on the only selected row deselects it. "ALL" is selected at once here
    // instead of waiting for the asynchronous update.
    if (e.mods.isCommandDown() && getNumSelectedRows() == 0)
        selectTag(0, true);

    if (e.mods.isPopupMenu() || e.mods.isCommandDown())
        showRowMenu(getEntry(row));
}

bool TKJuce_UPB_List::prepareRowMenu(const juce::ValueTree& entry)
{
    // The menu acts on the row it was opened on, whatever else is selected.
    if (!entry.isValid() || isAllRow(entry) || rowMenu.getNumItems() == 0)
        return false;

    // The menu is answered later, and its actions read menuEntry at that time. The entry refers to
    // the row's node, so it still names the right row if the rows move meanwhile.
    menuEntry = entry;
    const auto isProtected = getProtectedNames().contains(entry.getType().toString());
    // The same rowMenu serves every row, so the item is set both ways each time; otherwise it
    // would stay disabled after opening on a protected collection. Export stays available.
    for (juce::PopupMenu::MenuItemIterator items(rowMenu); items.next();)
        if (items.getItem().itemID == renameItemId)
            items.getItem().isEnabled = !isProtected;
    return true;
}

void TKJuce_UPB_List::showRowMenu(const juce::ValueTree& entry)
{
    // The result callback is empty because each item carries its own action, set in initListPopup.
    if (prepareRowMenu(entry) && showMenu != nullptr)
        showMenu(rowMenu, *this, [](int) {});
}

void TKJuce_UPB_List::selectTag(int row, bool deselectOthers)
{
    // The list box only selects rows it knows of; the tree may have grown since its last update.
    updateContent();
    selectRow(row, false, deselectOthers);
    // The list box reports nothing when the row is already selected, and rowSelected ignores
    // reports while silentSelection is set. After setTags, for example, row 0 may still be
    // selected while the new "ALL" row is unflagged, so the flag is set directly.
    if (auto entry = getEntry(row); entry.isValid())
        entry.setProperty(PatchIds::selected, true, nullptr);
    triggerAsyncUpdate();
}

void TKJuce_UPB_List::clearSelection()
{
    deselectAllRows();
    // Deselecting normally clears the flags through rowSelected, but not while silentSelection is
    // set; this covers both cases.
    setAllFlags(false);
    triggerAsyncUpdate();
}

void TKJuce_UPB_List::deliverPendingUpdate()
{
    // On another thread nothing is run, and a pending update stays pending.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleUpdateNowIfNeeded();
}

void TKJuce_UPB_List::reshowSelection()
{
    // The flags decide here, because they move with their rows while row numbers do not: if a tag
    // is inserted above flagged row 2, the flag is found at row 3.
    juce::SparseSet<int> flagged;
    for (int row = 0; row < listTree.getNumChildren(); ++row)
        if (static_cast<bool>(listTree.getChild(row)[PatchIds::selected]))
            flagged.addRange({row, row + 1});
    // Rows the list box selects past the new end would be dropped by its update, which reports that as the
    // user's deselection: the selection goes first, quietly.
    setSelectedRows({}, juce::dontSendNotification);
    updateContent();
    setSelectedRows(flagged, juce::dontSendNotification);
    setVerticalPosition(0.0);
    if (guiState != nullptr)
        if (const auto* stored = (*guiState)[stateKey].getArray())
            for (const auto& element : *stored)
                if (const auto row = findStoredRow(element); row >= 0)
                    showRow(row);
    // If the flagged rows were removed, the selection is now empty, and this update selects "ALL".
    triggerAsyncUpdate();
}

void TKJuce_UPB_List::handleAsyncUpdate()
{
    if (getNumSelectedRows() == 0)
        selectTag(0, true);

    // The font scale may have changed since the last update, so the height is computed anew each
    // time.
    setRowHeight(getScaledRowHeight());
    updateContent();
    repaint();
}

void TKJuce_UPB_List::setTags(const juce::StringArray& names)
{
    listTree.removeAllChildren(nullptr);
    triggerAsyncUpdate();

    listTree.appendChild(juce::ValueTree(PatchIds::ALL, {{PatchIds::selected, false}, {allRowId, true}}),
                         nullptr);
    // Names are not checked for duplicates here, unlike in addTag. The names "Bass", "", "Init",
    // "Pad" give the rows "ALL", "Bass", "Pad".
    for (const auto& name : names)
        if (name != PatchIds::Init.toString() && name.isNotEmpty())
            listTree.appendChild(juce::ValueTree(name, {{PatchIds::selected, false}}), nullptr);

    // Rows still selected in the list box belong to the old rows; the list box learns of the new ones.
    updateContent();
    // Sorting comes before the selection because rows are selected by number, and only the order
    // chosen here settles which row has which number.
    sortTags(sortId);
    selectTag(0, true);
}

void TKJuce_UPB_List::addTag(const juce::String& name)
{
    // The new row goes to the end unsorted, so the numbers of the rows already selected stay valid
    // until the caller sorts.
    if (name.isNotEmpty() && findTagRow(name) < 0)
        listTree.appendChild(juce::ValueTree(name, {{PatchIds::selected, false}}), nullptr);
    triggerAsyncUpdate();
}

void TKJuce_UPB_List::sortTags(int newSortId)
{
    // The Collection column leaves sortId untouched. For the others an id besides 1 and 2 is
    // remembered but leaves the rows in place. Sorting moves rows without moving the list box's
    // selection, so a caller that keeps a selection must restore it, as reshowSelection does.
    if (isCollectionList())
    {
        assignCollectionOrder();
        CollectionOrder order;
        listTree.sort(order, nullptr, false);
    }
    else
    {
        sortId = newSortId;
        if (sortId == 1)
        {
            NameAscending order;
            listTree.sort(order, nullptr, false);
        }
        else if (sortId == 2)
        {
            NameDescending order;
            listTree.sort(order, nullptr, false);
        }
    }
    triggerAsyncUpdate();
}

void TKJuce_UPB_List::assignCollectionOrder()
{
    const auto names = getProtectedNames();
    for (auto entry : listTree)
        if (!isAllRow(entry))
            if (const auto index = names.indexOf(entry.getType().toString()); index >= 0)
                entry.setProperty(PatchIds::colOrder, index, nullptr);
}

int TKJuce_UPB_List::compareNames(const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Natural order compares runs of digits as numbers: "Pad 2" comes before "pad 10".
    return a.getType().toString().toLowerCase().compareNatural(b.getType().toString().toLowerCase());
}

int TKJuce_UPB_List::NameAscending::compareElements(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (isAllRow(a) != isAllRow(b))
        return isAllRow(a) ? -1 : 1;
    return compareNames(a, b);
}

int TKJuce_UPB_List::NameDescending::compareElements(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (isAllRow(a) != isAllRow(b))
        return isAllRow(a) ? -1 : 1;
    // Only the names are swapped, not the whole result, so "ALL" stays on top in descending order
    // too.
    return compareNames(b, a);
}

int TKJuce_UPB_List::CollectionOrder::compareElements(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (isAllRow(a) != isAllRow(b))
        return isAllRow(a) ? -1 : 1;
    // Rows with an order value precede those without: orders 0 and 1 come first, then "Bass", "Pad
    // 2", "Pad 10" by name.
    const auto aOrdered = a.hasProperty(PatchIds::colOrder), bOrdered = b.hasProperty(PatchIds::colOrder);
    if (aOrdered != bOrdered)
        return aOrdered ? -1 : 1;
    if (aOrdered)
        return a[PatchIds::colOrder] < b[PatchIds::colOrder] ? -1 : 1;
    return compareNames(a, b);
}

void TKJuce_UPB_List::initListPopup()
{
    // Clearing first lets this be called again without doubling the items.
    rowMenu.clear();
    rowMenu.addItem(juce::PopupMenu::Item("Export")
                        .setID(exportItemId)
                        .setAction([this] { exportCollection(menuEntry); }));
    rowMenu.addItem(juce::PopupMenu::Item("Rename")
                        .setID(renameItemId)
                        .setAction([this] { showRenameDialog(menuEntry); }));
}

void TKJuce_UPB_List::exportCollection(const juce::ValueTree& entry)
{
    if (entry.isValid() && !isAllRow(entry) && onExport != nullptr)
        onExport(entry.getType().toString());
}

void TKJuce_UPB_List::showRenameDialog(const juce::ValueTree& entry)
{
    if (!entry.isValid() || isAllRow(entry) || alertManager == nullptr)
        return;
    const auto oldName = entry.getType().toString();
    if (getProtectedNames().contains(oldName))
        return;

    // Confirming without typing anything passes the old name on as the new one.
    pendingName = oldName;
    // The dialog's callbacks can run after this list is gone; the safe pointer then reads as null
    // and they do nothing.
    juce::Component::SafePointer<TKJuce_UPB_List> self(this);
    auto& alert = alertManager->createAndShowAlert(
        [self, oldName](int result)
        {
            if (self != nullptr && result == 0)
                self->renameCollection(oldName, self->pendingName);
        },
        "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", {}, false, true);
    alert.addTextEditor(oldName);
    alert.onTextEntered = [self](juce::String text)
    {
        if (self != nullptr)
            self->pendingName = text;
    };
}

juce::String TKJuce_UPB_List::checkNewCollectionName(const juce::String& newName) const
{
    // Trimming serves this test only: a name of spaces is refused, but an accepted name keeps its
    // outer spaces.
    if (newName.trim().isEmpty())
        return "A collection needs a name.";
    auto reserved = getProtectedNames();
    reserved.addArray(juce::StringArray{PatchIds::ALL.toString(), "NO TAG", PatchIds::Init.toString()});
    if (reserved.contains(newName))
        return "\"" + newName + "\" is a reserved name.";
    // Another collection's name is taken as it is given: the two collections become one.
    return {};
}

void TKJuce_UPB_List::renameCollection(const juce::String& oldName, const juce::String& newName)
{
    // Repeated here because this method can also be called without the dialog.
    if (getProtectedNames().contains(oldName))
        return;

    if (const auto problem = checkNewCollectionName(newName); problem.isNotEmpty())
    {
        if (alertManager != nullptr)
            alertManager->createAndShowAlert([](int) {}, "WARNING", problem, "OK", {}, {}, false, false);
        return;
    }

    // The new name goes first and the old one second; both are Identifiers, so the compiler would
    // not notice a swap. The rows are not changed here.
    if (onRename != nullptr)
        onRename(juce::Identifier(newName), juce::Identifier(oldName));
}

void TKJuce_UPB_List::selectNext(bool extend)
{
    const auto last = getLastRowSelected();
    // With no row selected, last is -1 and row 0 is chosen; on the last of 10 rows, 9 + 1 is
    // limited back to 9.
    if (extend)
        selectRangeOfRows(last, last + 1);
    else
        selectRow(juce::jmin(juce::jmax(last + 1, 0), getNumRows() - 1));
}

void TKJuce_UPB_List::selectPrevious(bool extend)
{
    const auto last = getLastRowSelected();
    if (extend)
        selectRangeOfRows(last, last - 1);
    else
        selectRow(juce::jmax(last - 1, 0));
}

bool TKJuce_UPB_List::keyPressed(const juce::KeyPress& key)
{
    // These comparisons fail when a modifier key is held, so such presses return false and go on
    // to the parent component.
    if (key == juce::KeyPress::upKey)
        selectPrevious(false);
    else if (key == juce::KeyPress::downKey)
        selectNext(false);
    else if (key == juce::KeyPress::leftKey)
    {
        // A negative columnPosition blocks moving left, a positive one blocks moving right, and 0
        // allows both. The key counts as handled even when the focus stays.
        if (columnPosition >= 0)
            moveKeyboardFocusToSibling(false);
    }
    else if (key == juce::KeyPress::rightKey)
    {
        if (columnPosition <= 0)
            moveKeyboardFocusToSibling(true);
    }
    else
        return false;
    return true;
}

void TKJuce_UPB_List::showRow(int row)
{
    // A list not laid out yet has no visible rows, and the framework would scroll the row to just above its
    // empty view, hiding the first row for good: the row is shown once the list has its size.
    if (getViewport()->getMaximumVisibleHeight() < getRowHeight())
    {
        // Only one row is remembered, so the last request wins; resized tries it again.
        rowToShow = row;
        return;
    }
    rowToShow = -1;
    scrollToEnsureRowIsOnscreen(row);
}

void TKJuce_UPB_List::resized()
{
    // The base lays out the viewport first, since showRow measures its visible height. The scroll
    // bar takes 3% of the width: 6 pixels at 200.
    juce::ListBox::resized();
    getViewport()->setScrollBarThickness(static_cast<int>(static_cast<float>(getWidth()) * 0.03f));
    if (rowToShow >= 0)
        showRow(rowToShow);
}
