#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// What the plug-in changes as a whole by itself reaches the host as one "values changed" notice (a VST3
// restart, a VST2 display update), never as edits: a MIDI program change that loads the patch of slot 1,
// --tries (3) times on fresh instances; fails when the plug-in reports a gesture or a value change to the
// host from the change until 200 ms after the host reads the patch's values, or when the host never reads
// them (before the message loop's ceiling).
int ownChangesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
