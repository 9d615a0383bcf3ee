/*
 * Turns drops on the program-change rows into edits of the shared slot tree. A row component
 * recognises a drag by its description text and hands it to the list, which stores it as the
 * pending drop, asks about overwriting where needed and then runs the matching write step, at once
 * or from the answer. The write steps take no arguments and read the pending drop, so it has to be
 * stored before they run. Completed edits end in refresh(), which posts one asynchronous update
 * that sets the row height and reads the rows again.
 */
#include "gui/browser/TKJuce_UPB_ProgramChangeList.h"

#include "gui/browser/PatchListboxRowComponent.h"
#include "gui/browser/TKJuce_UPB_AlertManager.h"
#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"
#include "patches/ProgramChangeSlots.h"

namespace
{
constexpr int progListBaseRowHeight = 35;

const juce::String progListQuestionStart{
    "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"};

// The slot comes by value, but a ValueTree is a handle to shared data, so these writes reach the
// manager's tree. The slot's type is left alone.
void progListAssign(juce::ValueTree slot, const juce::ValueTree& entry)
{
    // The patch name is the entry's type, not a property; an invalid entry writes an empty name
    // and an empty path.
    slot.setProperty(PatchIds::assigned_patch, entry.isValid() ? entry.getType().toString() : juce::String(),
                     nullptr);
    slot.setProperty(PatchIds::path, entry[PatchIds::path].toString(), nullptr);
}
} // namespace

ProgramChangeListRowComponent::ProgramChangeListRowComponent(TKJuce_UPB_ProgramChangeList& list, int row)
    : owner(list)
    , rowNumber(row)
{
    initPopup();
}

void ProgramChangeListRowComponent::initPopup()
{
    rowMenu.addItem(clearItemId, "Clear");
}

void ProgramChangeListRowComponent::setHighlighted(bool shouldBe)
{
    highlighted = shouldBe;
    // Repaints through handleAsyncUpdate, so switching on and off within one message paints the
    // last state once.
    triggerAsyncUpdate();
}

void ProgramChangeListRowComponent::mouseDown(const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu() && !event.mods.isCtrlDown())
        return;

    setHighlighted(true);
    // The list may delete this row while its menu is open, so the answer goes through a pointer
    // that turns null with the row.
    juce::Component::SafePointer<ProgramChangeListRowComponent> self(this);
    auto chosen = [self](int id)
    {
        if (self == nullptr)
            return;
        // Taken off for every id, not just for "Clear", since mouseDown switched it on before
        // anything was chosen.
        self->setHighlighted(false);
        if (id == clearItemId)
            self->owner.clearSlot(self->rowNumber);
    };
    rowMenu.showMenu(std::move(chosen), this);
}

void ProgramChangeListRowComponent::mouseDrag(const juce::MouseEvent&)
{
    if (!owner.isSlotAssigned(rowNumber))
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Mouse moves keep arriving during a drag; without the second check each of them would try to
    // start another.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const auto label = owner.slots.getChild(rowNumber)[PatchIds::assigned_patch].toString();
    // Drawn at the row's size, then scaled to nine tenths and at least one pixel a side: 200 by 35
    // becomes 180 by 31. The scale of 2.0 below then shows two image pixels per point, so 90
    // points wide.
    const auto scaled =
        PatchListboxRowComponent::createDragImage(label, getWidth(), getHeight())
            .rescaled(juce::jmax(1, static_cast<int>(0.9f * static_cast<float>(getWidth()))),
                      juce::jmax(1, static_cast<int>(0.9f * static_cast<float>(getHeight()))));
    // This component goes along as the source: writeMove reads its rowNumber to find the slot to
    // move.
    container->startDragging(dragDescription, this, juce::ScaledImage(scaled, 2.0), false, nullptr, nullptr);
}

void ProgramChangeListRowComponent::paint(juce::Graphics& g)
{
    if (!highlighted)
        return;
    auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel());
    const auto colour = look != nullptr ? look->getStyleSheet().getColour1() : juce::Colours::white;
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x40)));
    g.fillRect(getLocalBounds().expanded(1));
}

// JUCE sends the enter, exit and drop callbacks for drags accepted here, so these texts have to
// match the ones itemDropped tells apart.
bool ProgramChangeListRowComponent::isInterestedInDragSource(const SourceDetails& details)
{
    const auto text = details.description.toString();
    return details.description.isString() &&
           (text == "ProgramChange" || text == "ProgramChangeMulti" || text == "Reorder");
}

void ProgramChangeListRowComponent::itemDragEnter(const SourceDetails&)
{
    setHighlighted(true);
}

void ProgramChangeListRowComponent::itemDragExit(const SourceDetails&)
{
    setHighlighted(false);
}

void ProgramChangeListRowComponent::itemDropped(const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (text == "ProgramChange")
        owner.assignToSlot(details, rowNumber);
    else if (text == "ProgramChangeMulti")
        owner.assignToMultipleSlots(details, rowNumber);
    else if (text == "Reorder")
        owner.reorderSlots(details, rowNumber);
    // JUCE may send no exit callback after a drop, so the highlight from itemDragEnter is taken
    // off here.
    setHighlighted(false);
}

void ProgramChangeListRowComponent::handleAsyncUpdate()
{
    repaint();
}

TKJuce_UPB_ProgramChangeList::TKJuce_UPB_ProgramChangeList(juce::ValueTree& slotTree,
                                                           TKJuce_UPB_AlertManager& alerts,
                                                           TKJuce_UniversalPatchManager& manager)
    : juce::ListBox({}, nullptr)
    , slots(slotTree)
    , alertManager(alerts)
    , patchManager(manager)
{
    // The base got a null model because this object is its own model and its members were not
    // built at that point.
    setModel(this);
    applyRowHeight();
}

TKJuce_UPB_ProgramChangeList::~TKJuce_UPB_ProgramChangeList()
{
    // JUCE expects no update to be pending when an AsyncUpdater is destroyed.
    cancelPendingUpdate();
}

bool TKJuce_UPB_ProgramChangeList::isSlotAssigned(int slot) const
{
    const auto child = slots.getChild(slot);
    return !child.isValid() || !ProgramChangeSlots::isFree(child);
}

// Read at each drop, so hiding the question takes effect with the next one. A missing property
// reads as false, which means no question.
bool TKJuce_UPB_ProgramChangeList::askBeforeOverwriting() const
{
    return static_cast<bool>(patchManager.progChangeOverwriteState[LibrarySettingsIds::state]);
}

// Shows the question and runs carryOut on result 0 or 1, the first two buttons; 1 also stores that
// the question is hidden from now on.
void TKJuce_UPB_ProgramChangeList::ask(Question question, std::function<void()> carryOut)
{
    juce::String message = progListQuestionStart;
    juce::String first = "Overwrite", second = "Overwrite and Hide";
    switch (question)
    {
    case Question::onePatch:
        message << "Press OK & Hide to to not show this message again.";
        first = "OK";
        second = "OK & Hide";
        break;
    case Question::severalPatches:
        message << "Press Overwrite and Hide to to not show this message again.";
        break;
    case Question::moveSlot:
        message << "Press Overwrite and Hide to to not show this message again when this plugin is reopened.";
        break;
    }

    juce::Component::SafePointer<TKJuce_UPB_ProgramChangeList> self(this);
    alertManager.createAndShowAlert(
        [self, carryOut = std::move(carryOut)](int result)
        {
            // carryOut holds a bare this, so it may run only once self is known to be alive. Any
            // other result writes nothing.
            if (self == nullptr || result < 0 || result > 1)
                return;
            if (result == 1)
                self->patchManager.progChangeOverwriteState.setProperty(LibrarySettingsIds::state, false,
                                                                        nullptr);
            carryOut();
        },
        "WARNING", message, first, second, "Cancel", false, false);
}

void TKJuce_UPB_ProgramChangeList::assignToSlot(const SourceDetails& details, int slot)
{
    pendingDetails = details;
    pendingSlot = slot;
    if (!slots.getChild(slot).isValid())
        return;
    if (isSlotAssigned(slot) && askBeforeOverwriting())
    {
        ask(Question::onePatch, [this] { writeOne(); });
        return;
    }
    writeOne();
}

void TKJuce_UPB_ProgramChangeList::writeOne()
{
    // The drag details hold their source weakly: a row deleted while the question was open gives
    // null here, and the drop is given up.
    auto* row = dynamic_cast<PatchListboxRowComponent*>(pendingDetails.sourceComponent.get());
    auto slot = slots.getChild(pendingSlot);
    if (row == nullptr || !slot.isValid())
        return;
    progListAssign(slot, row->entry);
    refresh();
}

void TKJuce_UPB_ProgramChangeList::assignToMultipleSlots(const SourceDetails& details, int firstSlot)
{
    pendingDetails = details;
    pendingSlot = firstSlot;
    auto* row = dynamic_cast<PatchListboxRowComponent*>(details.sourceComponent.get());
    if (row == nullptr)
        return;

    const auto marked = row->owner.getMultidragPatches();
    // Looks for the first filled slot in the run, so one question covers the whole drop: three
    // patches dropped on slot 10 with just slot 12 filled ask once.
    for (int i = 0; i < marked.getNumChildren(); ++i)
    {
        if (!isSlotAssigned(firstSlot + i))
            continue;
        if (askBeforeOverwriting())
        {
            ask(Question::severalPatches, [this] { writeSeveral(); });
            return;
        }
        // The question is hidden, so looking at further slots could not change the outcome.
        break;
    }
    writeSeveral();
}

void TKJuce_UPB_ProgramChangeList::writeSeveral()
{
    auto* row = dynamic_cast<PatchListboxRowComponent*>(pendingDetails.sourceComponent.get());
    if (row == nullptr)
        return;

    // Fetched again: the marks may have changed while the question was open.
    const auto marked = row->owner.getMultidragPatches();
    for (int i = 0; i < marked.getNumChildren(); ++i)
    {
        auto slot = slots.getChild(pendingSlot + i);
        // The run ends with the tree: in a tree of 128 slots, four patches dropped on slot 126
        // fill 126 and 127, and the other two are left out.
        if (!slot.isValid())
            break;
        progListAssign(slot, marked.getChild(i));
    }
    // Clears the marks of patches that found no slot too.
    row->owner.clearMultidrag();
    refresh();
}

void TKJuce_UPB_ProgramChangeList::reorderSlots(const SourceDetails& details, int slot)
{
    pendingDetails = details;
    pendingSlot = slot;
    if (slots.getChild(slot).isValid() && isSlotAssigned(slot) && askBeforeOverwriting())
    {
        ask(Question::moveSlot, [this] { writeMove(); });
        return;
    }
    writeMove();
}

void TKJuce_UPB_ProgramChangeList::writeMove()
{
    auto* row = dynamic_cast<ProgramChangeListRowComponent*>(pendingDetails.sourceComponent.get());
    auto target = slots.getChild(pendingSlot);
    if (row == nullptr || !target.isValid())
        return;
    const auto source = slots.getChild(row->rowNumber);
    // A slot dropped on itself has to stop here, because clearSlot below would empty it after
    // copying it onto itself.
    if (!source.isValid() || row->rowNumber == pendingSlot)
        return;

    // The slot's type stays: the target keeps serving its own program number.
    for (int i = target.getNumProperties(); --i >= 0;)
    {
        // The loop runs backwards because a removal shifts the properties behind it.
        const auto name = target.getPropertyName(i);
        if (!source.hasProperty(name))
            target.removeProperty(name, nullptr);
    }
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName(i);
        target.setProperty(name, source[name], nullptr);
    }
    // Comes after the copy, which reads the source's values; it also posts the refresh for both
    // rows.
    clearSlot(row->rowNumber);
}

void TKJuce_UPB_ProgramChangeList::clearSlot(int slot)
{
    ProgramChangeSlots::clear(slots, slot);
    refresh();
}

void TKJuce_UPB_ProgramChangeList::clearAllSlots()
{
    for (int slot = 0; slot < numSlots; ++slot)
        ProgramChangeSlots::clear(slots, slot);
    refresh();
}

int TKJuce_UPB_ProgramChangeList::getNumRows()
{
    // Fixed, whatever the tree holds; a row beyond the tree's children gets no component from
    // refreshComponentForRow.
    return numSlots;
}

void TKJuce_UPB_ProgramChangeList::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                    bool rowIsSelected)
{
    const auto slot = slots.getChild(row);
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawProgramChangeRow(row, g, width, height, slot[PatchIds::assigned_patch].toString(),
                                   slot.getType().toString(), rowIsSelected);
}

juce::Component* TKJuce_UPB_ProgramChangeList::refreshComponentForRow(int row, bool,
                                                                      juce::Component* existing)
{
    // The list box hands over ownership of existing, so it has to be returned or deleted on every
    // path.
    if (row >= slots.getNumChildren())
    {
        delete existing;
        return nullptr;
    }
    auto* component = dynamic_cast<ProgramChangeListRowComponent*>(existing);
    if (component == nullptr)
    {
        delete existing;
        component = new ProgramChangeListRowComponent(*this, row);
    }
    // A reused component may come from another row, and its menu, drags and drops all go by this
    // number.
    component->rowNumber = row;
    return component;
}

// Runs again with each asynchronous update, so a changed font scale reaches the rows at the next
// refresh.
void TKJuce_UPB_ProgramChangeList::applyRowHeight()
{
    const auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel());
    const auto scale = look != nullptr ? look->getFontScale() : 1.0f;
    setRowHeight(juce::jmax(1, static_cast<int>(scale * static_cast<float>(progListBaseRowHeight))));
}

void TKJuce_UPB_ProgramChangeList::resized()
{
    juce::ListBox::resized();
    // Three hundredths of the width, truncated: 250 gives 7.
    getViewport()->setScrollBarThickness(static_cast<int>(static_cast<float>(getWidth()) * 0.03f));
}

void TKJuce_UPB_ProgramChangeList::handleAsyncUpdate()
{
    // The height goes first, so that updateContent lays the rows out with it.
    applyRowHeight();
    updateContent();
    repaint();
}
