#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The settings property that chooses the editor's skin (0 white, 1 black and gold, 2 orange).
namespace EditorSkin
{
extern const juce::Identifier id;

// The stored skin; a missing or non-integer property, or an invalid tree, reads as 0. New settings are
// written with skin 2, so only a damaged or hand-edited file reaches that case.
int read(const juce::ValueTree& settings);
} // namespace EditorSkin
