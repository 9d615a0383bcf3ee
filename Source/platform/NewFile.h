#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Creates the file, empty, only when nothing of that name exists yet, in one step of the file system: of two
// callers (threads or processes) asking for the same name, exactly one gets it. False when the name is
// taken or the file cannot be created; the folder must exist.
bool createNewFile(const juce::File& file);
} // namespace platform
