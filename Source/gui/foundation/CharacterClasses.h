#pragma once

#include <juce_core/juce_core.h>

/**
    The classes of characters that text is shaped by, from the Unicode character database (version 14.0.0):
    which characters are drawn on their own, which belong to the character before them, and which are
    never drawn.
*/
namespace CharacterClasses
{
// Format characters (joiners and non-joiners, direction marks, the byte-order mark, the soft hyphen, tags)
// and variation selectors: they steer how the characters around them are drawn, take no room and show
// nothing.
bool isInvisible(juce::juce_wchar character) noexcept;

// Combining marks that sit on the character before them (accents, vowel signs above or below): they take
// no room of their own.
bool isNonSpacingMark(juce::juce_wchar character) noexcept;

// Combining marks that stand beside the character before them and take room (most vowel signs of the
// scripts of India): drawn from the same face as that character.
bool isSpacingMark(juce::juce_wchar character) noexcept;

// Whether the character belongs to the cluster of the character before it: any combining mark, and an
// invisible character.
inline bool continuesCluster(juce::juce_wchar character) noexcept
{
    return isNonSpacingMark(character) || isSpacingMark(character) || isInvisible(character);
}
} // namespace CharacterClasses
