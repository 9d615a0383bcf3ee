/*
 * Keeps two records of a choice in step: the list box's selected rows, held by index, and the
 * "selected" property on the children of `tags`, which others listen to. Clicks and selections
 * made in code arrive at selectedRowsChanged, which settles "NO TAG" against real tags and passes
 * on to applySelection and markSelectedRows. A rebuild saves the selected names, replaces and
 * sorts the children, and leaves it to the caller to run restoreSelection before the pending
 * asynchronous update. That update refreshes the rows and falls back to "NO TAG" when nothing is
 * selected.
 */
#include "gui/browser/TKJuce_UPB_EditList.h"

#include "patches/LibraryTagTally.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/PatchIdentifiers.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <vector>

namespace
{
constexpr float editListRowHeight = 35.0f;

bool editListIsAllTag(const juce::ValueTree& t)
{
    return t.getType() == PatchIds::ALL;
}
} // namespace

const juce::String TKJuce_UPB_EditList::noTagName{"NO TAG"};

TKJuce_UPB_EditList::TKJuce_UPB_EditList(const juce::Identifier& treeType,
                                         TKJuce_UniversalPatchManager* manager)
    : juce::ListBox({}, nullptr)
    , patchManager(manager)
    , tags(treeType)
{
    setModel(this);
    setOutlineThickness(0);
    setHasFocusOutline(true);
    setWantsKeyboardFocus(true);
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setRowHeight(getScaledRowHeight());
    updateContent();
    tags.addListener(this);
}

TKJuce_UPB_EditList::~TKJuce_UPB_EditList()
{
    cancelPendingUpdate();
    tags.removeListener(this);
    // The model is a later base class than the list box and is destroyed before it, so the list
    // box must drop its pointer here.
    setModel(nullptr);
}

int TKJuce_UPB_EditList::getScaledRowHeight()
{
    const auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel());
    const auto scale = look != nullptr ? look->getFontScale() : 1.0f;
    // The fraction is cut off: a font scale of 1.25 gives 43.75, so 43 pixels. The lower bound of
    // 1 keeps a tiny scale from producing a height of zero.
    return juce::jmax(1, static_cast<int>(editListRowHeight * scale));
}

bool TKJuce_UPB_EditList::isCollectionList() const
{
    return tags.hasType("Edit_Col_VT");
}

int TKJuce_UPB_EditList::getNumRows()
{
    return tags.isValid() ? tags.getNumChildren() : 0;
}

juce::String TKJuce_UPB_EditList::getRowText(int row) const
{
    // A row past the end gives an invalid child, whose type reads as an empty string.
    return row == 0 ? noTagName : tags.getChild(row).getType().toString();
}

int TKJuce_UPB_EditList::findTagRow(const juce::String& name) const
{
    if (name.isEmpty())
        return -1;
    for (int row = 0; row < tags.getNumChildren(); ++row)
        if (tags.getChild(row).getType().toString() == name)
            return row;
    return -1;
}

void TKJuce_UPB_EditList::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                           bool rowIsSelected)
{
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawListRow(row, g, width, height, getRowText(row), rowIsSelected);
}

void TKJuce_UPB_EditList::listBoxItemClicked(int, const juce::MouseEvent& e)
{
    // A Ctrl or Command click can take away the last chosen tag; the list then returns to "NO TAG"
    // at once.
    if (e.mods.isCommandDown() && getNumSelectedRows() == 0)
        selectNoTag();
}

void TKJuce_UPB_EditList::selectedRowsChanged(int lastRow)
{
    // This test comes before the suppress flag is looked at, so even a quiet selection of a tag
    // takes row 0 out.
    if (isRowSelected(0) && lastRow > 0)
    {
        // Choosing a tag ends "NO TAG"; the deselection comes back here with the remaining rows.
        deselectRow(0);
        return;
    }
    applySelection(lastRow);
}

void TKJuce_UPB_EditList::applySelection(int lastRow)
{
    if (suppressSelectionHandling)
        return;

    if (lastRow == 0)
    {
        // Row 0 is left out because selectNoTag marks it. The nested callback ends there, as the
        // list box reports nothing when row 0 is already the sole selected row.
        for (int i = 1; i < tags.getNumChildren(); ++i)
            tags.getChild(i).setProperty(PatchIds::selected, false, nullptr);
        selectNoTag();
        return;
    }

    // Checked before any marking, so the surplus tag never carries "selected" and listeners never
    // hear of it.
    if (multiSelect && getNumSelectedRows() > maxSelectedTags)
    {
        // The eleventh choice is undone; the deselection comes back here with ten rows.
        deselectRow(getLastRowSelected());
        return;
    }
    markSelectedRows();
}

void TKJuce_UPB_EditList::markSelectedRows()
{
    // Old marks go before new ones are set, so a listener to a single-choice list does not see two
    // chosen tags during the change. Setting an unchanged value sends no notification.
    for (int row = 0; row < tags.getNumChildren(); ++row)
        if (!isRowSelected(row))
            tags.getChild(row).setProperty(PatchIds::selected, false, nullptr);

    selectedTagNames.clear();
    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
    {
        auto tag = tags.getChild(rows[i]);
        if (!tag.isValid())
            continue;
        tag.setProperty(PatchIds::selected, true, nullptr);
        selectedTagNames.add(tag.getType().toString());
    }
}

bool TKJuce_UPB_EditList::keyPressed(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto last = getLastRowSelected();
    // With no row selected `last` is -1, and both up and down land on row 0. With five rows and
    // `last` 4, down gives min(5, 4) and stays on the last row.
    if (code == juce::KeyPress::upKey)
        selectRow(juce::jmax(last - 1, 0), false, true);
    else if (code == juce::KeyPress::downKey)
        selectRow(juce::jmin(juce::jmax(last + 1, 0), getNumRows() - 1), false, true);
    else if (code == juce::KeyPress::leftKey)
    {
        // A negative `edge` blocks moving left, a positive one blocks moving right, and 0 allows
        // both. A blocked key still counts as handled.
        if (edge >= 0)
            moveKeyboardFocusToSibling(false);
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (edge <= 0)
            moveKeyboardFocusToSibling(true);
    }
    else
        return false;
    return true;
}

void TKJuce_UPB_EditList::resized()
{
    juce::ListBox::resized();
    getViewport()->setScrollBarThickness(static_cast<int>(static_cast<float>(getWidth()) * 0.03f));
}

void TKJuce_UPB_EditList::selectTag(int row, bool deselectOthers)
{
    selectRow(row, false, deselectOthers);
    // Marked here as well because selectRow does not lead to marking while handling is suppressed
    // or when the row was selected already.
    if (auto tag = tags.getChild(row); tag.isValid())
        tag.setProperty(PatchIds::selected, true, nullptr);
    triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::selectNoTag()
{
    selectRow(0, false, true);
    if (auto tag = tags.getChild(0); tag.isValid())
        tag.setProperty(PatchIds::selected, true, nullptr);
    triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::clearSelection()
{
    // Unless handling is suppressed, this also empties selectedTagNames through markSelectedRows.
    // The loop below covers the marks when no callback came.
    deselectAllRows();
    for (auto tag : tags)
        tag.setProperty(PatchIds::selected, false, nullptr);
}

void TKJuce_UPB_EditList::deliverPendingUpdate()
{
    handleUpdateNowIfNeeded();
}

void TKJuce_UPB_EditList::handleAsyncUpdate()
{
    // selectNoTag asks for one more update; that one finds row 0 selected and goes no further.
    if (getNumSelectedRows() == 0 && getNumRows() > 0)
        selectNoTag();
    setRowHeight(getScaledRowHeight());
    updateContent();
    updateContent();
    repaint();
}

void TKJuce_UPB_EditList::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree&)
{
    // Only direct children are rows. A rebuild adding hundreds of tags still ends in one update,
    // since repeated triggers merge.
    if (parent == tags)
        triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == tags)
        triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::rememberSelectionAndClear()
{
    selectedTagNames.clear();
    const auto rows = getSelectedRows();
    for (int i = 0; i < rows.size(); ++i)
        if (auto tag = tags.getChild(rows[i]); tag.isValid())
            selectedTagNames.add(tag.getType().toString());
    // The rows go with their tags; nothing of the removal is a choice of the user's.
    const juce::ScopedValueSetter<bool> quiet(suppressSelectionHandling, true);
    tags.removeAllChildren(nullptr);
    // Without the flag this would reach markSelectedRows with no rows selected and wipe the names
    // just saved.
    deselectAllRows();
    triggerAsyncUpdate();
}

std::vector<juce::Identifier> TKJuce_UPB_EditList::tagKeys(const juce::Identifier& property, bool multi)
{
    return LibraryTagTally::keysOf(property, multi);
}

void TKJuce_UPB_EditList::populateFromLibrary(const juce::ValueTree& library,
                                              const juce::Identifier& property, bool multi)
{
    populateFromTags(LibraryTagTally::tagsOf(library, property, multi));
}

void TKJuce_UPB_EditList::populateFromTags(const std::vector<juce::String>& libraryTags)
{
    rememberSelectionAndClear();
    listedOffLibrary.clear();
    tags.addChild(juce::ValueTree(noTagName), 0, nullptr);
    // A library tag spelled like the first row is skipped, so that text appears once.
    for (const auto& tag : libraryTags)
        if (tag != noTagName)
            tags.appendChild(juce::ValueTree(tag), nullptr);
    sortTags();
    triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::assignCollectionOrder()
{
    if (patchManager == nullptr)
        return;
    const auto names = patchManager->getProtectedCollectionNames();
    // Names outside the protected list get no colOrder and so sort after those that have one.
    for (auto tag : tags)
        if (const auto index = names.indexOf(tag.getType().toString()); index >= 0)
            tag.setProperty(PatchIds::colOrder, index, nullptr);
}

int TKJuce_UPB_EditList::NameOrder::compareElements(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (editListIsAllTag(a) != editListIsAllTag(b))
        return editListIsAllTag(a) ? -1 : 1;
    // Natural order compares digits as numbers: "Bass 2" comes before "Bass 10".
    return a.getType().toString().toLowerCase().compareNatural(b.getType().toString().toLowerCase());
}

int TKJuce_UPB_EditList::CollectionOrder::compareElements(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (editListIsAllTag(a) != editListIsAllTag(b))
        return editListIsAllTag(a) ? -1 : 1;
    // A tag with colOrder 5 precedes "Aardvark" without one; two tags without it fall through to
    // the name order.
    const auto aOrdered = a.hasProperty(PatchIds::colOrder), bOrdered = b.hasProperty(PatchIds::colOrder);
    if (aOrdered != bOrdered)
        return aOrdered ? -1 : 1;
    if (aOrdered)
    {
        const int ao = a[PatchIds::colOrder], bo = b[PatchIds::colOrder];
        return ao < bo ? -1 : (ao > bo ? 1 : 0);
    }
    return NameOrder::compareElements(a, b);
}

void TKJuce_UPB_EditList::sortTags()
{
    // Sorting moves tags but not the selected row numbers, so a selection made before it may
    // afterwards stand on other tags.
    if (isCollectionList())
    {
        assignCollectionOrder();
        CollectionOrder order;
        tags.sort(order, nullptr, true);
    }
    else
    {
        NameOrder order;
        tags.sort(order, nullptr, true);
    }
    // The comparators treat "NO TAG" as an ordinary name, so "Bass" would precede it, while other
    // methods rely on it being row 0. An index of -1 (absent) or 0 needs no move.
    if (const auto noTag = tags.indexOf(tags.getChildWithName(noTagName)); noTag > 0)
        tags.moveChild(noTag, 0, nullptr);
    // Reordering children calls neither of the two tree callbacks handled here, so the refresh
    // must be requested.
    triggerAsyncUpdate();
}

void TKJuce_UPB_EditList::restoreSelection()
{
    // A pending update would find no row selected and choose "NO TAG", which the save form would take for
    // the user's choice and clear its tags with: the rows are brought up to date without it.
    cancelPendingUpdate();
    // The list box refuses rows beyond the count it last read, so it must learn the new count
    // before selectRow.
    updateContent();
    for (const auto& name : selectedTagNames)
    {
        if (const auto row = findTagRow(name); row >= 0)
        {
            // Handling the selection would make markSelectedRows clear and refill selectedTagNames
            // while this loop walks it. The "selected" marks are therefore not set here;
            // markSelectedRows does that when called afterwards.
            const juce::ScopedValueSetter<bool> quiet(suppressSelectionHandling, true);
            selectRow(row, false, false);
        }
    }
    // If none of the names was found, this later update chooses "NO TAG".
    triggerAsyncUpdate();
}
