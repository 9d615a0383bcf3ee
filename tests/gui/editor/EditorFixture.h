#pragma once

#include "gui/browser/TKJuce_UPB_PatchList.h"
#include "gui/editor/Zorvan3AudioProcessorEditor.h"
#include "patches/LibraryReadWait.h"
#include "processor/ProcessorFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <memory>

namespace test
{
// The first component below root (depth first) of that type and name.
template <typename T> T* findNamed(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        if (auto* found = findNamed<T>(*child, name))
            return found;
    }
    return nullptr;
}

// Chooses the patch list's row of the patch named, as a click on it does (a click on the row already chosen
// loads it again); false when the list shows no such row.
inline bool chooseListedPatch(TKJuce_UPB_PatchList& list, const juce::String& name)
{
    for (int row = 0; row < list.getNumRows(); ++row)
        if (list.getEntry(row).getType().toString() == name)
        {
            if (list.isRowSelected(row))
                list.deselectAllRows();
            list.selectRow(row);
            return true;
        }
    return false;
}

// A processor in private folders and an editor opened on it as a host opens it.
struct EditorFixture
{
    ProcessorFolders folders;
    Zorvan3AudioProcessor processor;
    std::unique_ptr<Zorvan3AudioProcessorEditor> editor;

    // Tests here look at the library and its undo history at once: they start once it is read.
    EditorFixture() { waitForLibrary(processor.getZorvanPatchManager()); }

    juce::ValueTree& settings() { return *processor.getUserSettings(); }
    Zorvan3AudioProcessorEditor& open()
    {
        editor = std::make_unique<Zorvan3AudioProcessorEditor>(processor);
        return *editor;
    }
    Zorvan_GUI& gui() { return editor->getGUI(); }
    Zorvan_Main_Section& main() { return gui().getMainSection(); }
    // A click as a user makes it: the button runs its action from the message loop.
    static void click(juce::Button& button)
    {
        button.triggerClick();
        pumpMessages(10);
    }
    bool press(int key, juce::ModifierKeys modifiers = juce::ModifierKeys::commandModifier)
    {
        return editor->getCommandManager().getKeyMappings()->keyPressed(juce::KeyPress(key, modifiers, 0),
                                                                        editor.get());
    }
};
} // namespace test
