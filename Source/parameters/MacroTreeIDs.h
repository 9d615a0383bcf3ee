#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Names of the macro mapping trees and of the saved macro state, as stored in patches and host projects. */
namespace MacroTreeIDs
{
inline const juce::Identifier mapping{"Mapping"};
inline const juce::Identifier id{"id"};
inline const juce::Identifier amount{"amount"};
inline const juce::Identifier name{"name"};
inline const juce::Identifier macroData{"macro_data"};
} // namespace MacroTreeIDs
