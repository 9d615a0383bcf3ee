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

// Pictographs (faces, hands, hearts, flags' poles...): a joiner between two of them makes one emoji of them.
bool isPictographic(juce::juce_wchar character) noexcept;

// Characters shown as emoji pictures unless a variation selector asks for their text form.
bool isEmojiPresentation(juce::juce_wchar character) noexcept;

// The five skin tones that follow a person or a hand.
inline bool isEmojiModifier(juce::juce_wchar character) noexcept
{
    return character >= 0x1f3fb && character <= 0x1f3ff;
}

// Characters that end a line: a line feed, a carriage return, the line and paragraph separators.
inline bool isLineBreak(juce::juce_wchar character) noexcept
{
    return character == '\n' || character == '\r' || character == 0x2028 || character == 0x2029;
}

// Spaces a line may break after (not the non-breaking ones, which hold their neighbours together).
inline bool isBreakingSpace(juce::juce_wchar character) noexcept
{
    return character != 0xa0 && character != 0x202f && character != 0x2007 &&
           juce::CharacterFunctions::isWhitespace(character);
}

// The letters of which two make a flag.
inline bool isRegionalIndicator(juce::juce_wchar character) noexcept
{
    return character >= 0x1f1e6 && character <= 0x1f1ff;
}
} // namespace CharacterClasses
