#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The settings property that chooses the editor's skin (0 white, 1 black and gold, 2 orange).
namespace EditorSkin
{
extern const juce::Identifier id;
constexpr int defaultSkin = 2;

// The stored skin; a missing or non-integer property, or an invalid tree, reads as the default, the skin
// a new settings file starts with.
int read(const juce::ValueTree& settings);
} // namespace EditorSkin
