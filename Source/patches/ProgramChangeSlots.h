#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The 128 children of "ProgChangeSlots": child p serves MIDI program p, typed "Slot" + (p + 1), holding
// the assigned patch's "assigned_patch" name and file "path". Message thread only.
namespace ProgramChangeSlots
{
// A free slot holds "Empty" and no path. A patch that happens to be called "Empty" has a path, so its
// slot is filled; a missing child (past the end of a short list) counts as filled, so that nothing is
// written there unasked.
bool isFree(const juce::ValueTree& slot);

// Gives slot index a fresh free child in place of the old one; an index the tree lacks changes nothing.
void clear(juce::ValueTree& slots, int index);
} // namespace ProgramChangeSlots
