#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// quicksave: a host reopens a project whose patch is a file of the library, the user changes a value and
// saves the patch quickly (Ctrl+click on SAVE in the editor's window, by the X server's mouse and keyboard):
// the library's file that holds the patch must then hold the new value, and no other patch file change (see
// the usage text). Returns 0 when both ways of reopening do.
int quickSaveCommand(const juce::String& pluginPath, const juce::StringArray& args);
} // namespace host
