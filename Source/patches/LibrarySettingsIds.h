#pragma once

#include <juce_core/juce_core.h>

// Names of the patch library's own state in the settings file (the children of "UPB_Props").
namespace LibrarySettingsIds
{
inline const juce::Identifier GlobalDirectoryList{"GlobalDirectoryList"};

// The 128 program-change slots "Slot1" .. "Slot128", each with "assigned_patch" and "path".
inline const juce::Identifier ProgChangeSlots{"ProgChangeSlots"};
inline const juce::String slotPrefix{"Slot"};
inline const juce::String emptySlot{"Empty"};
constexpr int numProgramSlots = 128;

// The browser's view states.
inline const juce::Identifier AndOrStates{"AndOrStates"};
inline const juce::Identifier typeAndFilterState{"typeAndFilterState"};
inline const juce::Identifier timbreAndFilterState{"timbreAndFilterState"};
inline const juce::Identifier QsConfimationState{"QsConfimationState"};
inline const juce::Identifier ProgChangeOverwriteState{"ProgChangeOverwriteState"};
inline const juce::Identifier PatchSortState{"PatchSortState"};
inline const juce::Identifier state{"state"};
inline const juce::Identifier id{"id"};
} // namespace LibrarySettingsIds
