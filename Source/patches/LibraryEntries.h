#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A library entry: the "Patch" record the library keeps of one patch file, made from the patch the file
// holds. Everything that decides what an entry holds is here, so that a scan, a save, a rewrite and a check
// of a file against its record all make the same entry of the same file.
namespace LibraryEntries
{
// The save form offers ten tags of each kind; a list in a file may hold more, but only this many become
// entry properties (each is an identifier of its own).
constexpr int maxTagsPerList = 64;

// The "Patch" entry for a patch tree and its file: the metadata's properties and children, "path", the tag
// lists split into numbered properties and the macro names. Nothing marks it selected or read.
juce::ValueTree createEntry(const juce::ValueTree& patch, const juce::File& file);

// Splits a comma-separated tag list into the properties name0, name1, ... (at most maxTagsPerList) and
// removes name.
void splitListProperty(juce::ValueTree& entry, const juce::String& list, const juce::Identifier& name);

// The tags of a comma-separated list that splitListProperty leaves out, past maxTagsPerList, in order.
juce::StringArray itemsPastBound(const juce::String& list);

// True when the patch tree cannot be indexed. An empty file skips the file test.
bool isMalformedPatch(const juce::ValueTree& patch, const juce::File& file);
} // namespace LibraryEntries
