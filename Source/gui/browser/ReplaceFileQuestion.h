#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class TKJuce_UPB_AlertManager;

namespace ReplaceFileQuestion
{
// The file chooser asks only about the file it offered; a file written under another name (a patch as
// name + ".xml", a collection as name + its extension) that exists already is not replaced unasked.
// Whether that file, written instead of chosen, is one to ask about.
bool needsAsking(const juce::File& written, const juce::File& chosen);

// Asks whether the existing file is to be replaced; replace runs on "Replace" only, "Cancel" leaves the
// file as it is.
void ask(TKJuce_UPB_AlertManager& alerts, const juce::File& file, std::function<void()> replace);
} // namespace ReplaceFileQuestion
