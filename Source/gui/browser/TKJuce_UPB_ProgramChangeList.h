#pragma once

#include "gui/browser/BrowserPopupMenu.h"
#include "patches/TKJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TKJuce_UPB_AlertManager;
class TKJuce_UPB_ProgramChangeList;

// One row of the program-change column: the drop target for patches dragged from the patch list and for
// other slots, the drag source of its own (filled) slot, and the row menu with "Clear".
class ProgramChangeListRowComponent : public juce::Component,
                                      public juce::DragAndDropTarget,
                                      public juce::AsyncUpdater
{
public:
    ProgramChangeListRowComponent(TKJuce_UPB_ProgramChangeList& owner, int row);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    void handleAsyncUpdate() override;

    TKJuce_UPB_ProgramChangeList& owner;
    BrowserPopupMenu rowMenu;
    bool highlighted = false;
    int rowNumber = -1;
    juce::String dragDescription{"Reorder"};

    static constexpr int clearItemId = 1;

private:
    void initPopup();
    void setHighlighted(bool shouldBe);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramChangeListRowComponent)
};

// The "Program Change" column: 128 rows, one per MIDI program, showing and editing the patch manager's
// "ProgChangeSlots" tree in place (it keeps no copy). Patches are dropped onto slots, one or several
// marked ones onto consecutive slots; a filled slot is moved by dragging it onto another. Replacing a
// filled slot asks first unless the user hid that question ("ProgChangeOverwriteState"). The program-change
// receiver reads the same tree on the message thread only, so every edit here is whole when it looks.
class TKJuce_UPB_ProgramChangeList : public juce::ListBox,
                                     public juce::ListBoxModel,
                                     public juce::AsyncUpdater
{
public:
    TKJuce_UPB_ProgramChangeList(juce::ValueTree& slots, TKJuce_UPB_AlertManager& alertManager,
                                 TKJuce_UniversalPatchManager& patchManager);
    ~TKJuce_UPB_ProgramChangeList() override;

    using SourceDetails = juce::DragAndDropTarget::SourceDetails;

    // The three drops; each replaces the pending drop first, so that the answer to an overwrite question
    // finishes the latest one.
    void assignToSlot(const SourceDetails& details, int slot);
    void assignToMultipleSlots(const SourceDetails& details, int firstSlot);
    void reorderSlots(const SourceDetails& details, int slot);

    void clearSlot(int slot);
    void clearAllSlots();
    // Filled: the tree has the slot and it is not free (see ProgramChangeSlots::isFree).
    bool isSlotAssigned(int slot) const;
    void refresh() { triggerAsyncUpdate(); }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow(int row, bool isSelected, juce::Component* existing) override;
    void resized() override;
    void handleAsyncUpdate() override;

    juce::ValueTree& slots;
    TKJuce_UPB_AlertManager& alertManager;
    TKJuce_UniversalPatchManager& patchManager;

    static constexpr int numSlots = 128;

private:
    enum class Question
    {
        onePatch,
        severalPatches,
        moveSlot
    };

    bool askBeforeOverwriting() const;
    void ask(Question question, std::function<void()> carryOut);
    void applyRowHeight();

    void writeOne();
    void writeSeveral();
    void writeMove();

    SourceDetails pendingDetails{{}, nullptr, {}};
    int pendingSlot = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TKJuce_UPB_ProgramChangeList)
};
