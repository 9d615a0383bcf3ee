#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace host
{
// Program-change check: stores a settings file whose slot N holds the named patch of the user or factory
// folder (--assign N=NAME), loads the plug-in, sends MIDI program --program P, lets the message thread run
// and prints "current patch: NAME" as the instance's saved state names it.
int programChangeCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate,
                         int block);

// Writes the settings file an instance reads when it loads: the default library folders and the library's
// state given (a child of the library's settings: the program-change slots, the quick save's question).
bool writeLibrarySettings(const juce::ValueTree& libraryState);

// Saves the sound the instance holds as the user's patch of the given name.
bool writeUserPatch(juce::AudioPluginInstance& plugin, const juce::String& patchName);

// Assigns the user's patch of the given name to slot 1 (MIDI program 0) in the settings file and removes the
// library's cache, so that the next instance reads the library from its folders with the patch in it. Call
// it once the instances that made the patch are gone, before the one that plays it loads.
bool assignToFirstSlot(const juce::String& patchName);
} // namespace host
