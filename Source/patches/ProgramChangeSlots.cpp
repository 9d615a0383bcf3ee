/*
 * Tests and resets entries of the program change list, where a child's position, not its type
 * name, decides which program it serves.
 */
#include "patches/ProgramChangeSlots.h"

#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"

bool ProgramChangeSlots::isFree(const juce::ValueTree& slot)
{
    return slot.isValid() && slot[PatchIds::assigned_patch].toString() == LibrarySettingsIds::emptySlot &&
           slot[PatchIds::path].toString().isEmpty();
}

void ProgramChangeSlots::clear(juce::ValueTree& slots, int index)
{
    if (index < 0 || index >= slots.getNumChildren())
        return;

    // Removing first and inserting at the same index keeps later children at their positions;
    // index 4 gets the type "Slot5".
    slots.removeChild(index, nullptr);
    juce::ValueTree fresh{juce::Identifier("Slot" + juce::String(index + 1))};
    fresh.setProperty(PatchIds::assigned_patch, LibrarySettingsIds::emptySlot, nullptr);
    fresh.setProperty(PatchIds::path, juce::String(), nullptr);
    slots.addChild(fresh, index, nullptr);
}
