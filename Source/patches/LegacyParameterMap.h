#pragma once

#include <juce_core/juce_core.h>

#include <map>

// Which parameter each stored value of a previous-generation program belongs to: position i of a
// program's values is the parameter whose ID the map holds for i.
namespace LegacyParameterMap
{
using Map = std::map<int, juce::String>;

// The number of positions the previous generation stored.
constexpr int size = 697;

// Positions 0 to size - 1 with their parameter IDs.
Map create();
} // namespace LegacyParameterMap
