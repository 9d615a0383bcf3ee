#pragma once

#include <juce_core/juce_core.h>

// Patch names as the user sees them. Text that looks the same may be stored in more than one way: "é" as one
// character or as "e" and a combining accent (one keyboard or program writes the one, another the other).
// Two such names are one name, for the library and for its files.
namespace PatchNames
{
// The form all spellings of a name that looks the same share (Unicode's composed form, NFC). A name that is
// not valid UTF-8 is its own form.
juce::String comparable(const juce::String& name);

// Whether two names look the same.
bool same(const juce::String& a, const juce::String& b);

// The name with every character taken apart as far as it goes (NFD): the spelling some systems and
// programs give file names.
juce::String decomposed(const juce::String& name);
} // namespace PatchNames
