#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Names of the browser's view-state tree "GUIProperties" and of its "IVT_State" child (the save form's
// input while no save form exists). The patch manager holds the tree for the life of the plug-in
// instance, so a reopened editor finds the browser as it was left; it is never written to a file.
namespace BrowserGuiState
{
inline const juce::Identifier GUIProperties{"GUIProperties"};
inline const juce::Identifier IVT_State{"IVT_State"};

inline const juce::Identifier addCollectionVisible{"addCollectionVisible"};
inline const juce::Identifier saveMenuVisible{"saveMenuVisible"};
inline const juce::Identifier searchBarText{"searchBarText"};
inline const juce::Identifier showProgChange{"showProgChange"};
inline const juce::Identifier lastDirectorySaved{"lastDirectorySaved"};
inline const juce::Identifier colLBState{"colLBState"};
inline const juce::Identifier catLBState{"catLBState"};
inline const juce::Identifier typLBState{"typLBState"};
inline const juce::Identifier timLBState{"timLBState"};
inline const juce::Identifier patchLBState{"patchLBState"};

// A new "GUIProperties" tree with the defaults (library view, "ALL" selected everywhere, no patch, the
// user folder, entry 1 of libraryDirectories, as save folder) and its "IVT_State" child.
std::shared_ptr<juce::ValueTree> createGUIProperties(const juce::Array<juce::File>& libraryDirectories);

// The save form's empty input: "Untitled" by nobody in "Init", no tags, macros named "Macro 1" to "Macro 4".
juce::ValueTree createDefaultInputValues(const juce::Identifier& type);
} // namespace BrowserGuiState
