#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Program-change check: stores a settings file whose slot N holds the named patch of the user or factory
// folder (--assign N=NAME), loads the plug-in, sends MIDI program --program P, lets the message thread run
// and prints "current patch: NAME" as the instance's saved state names it.
int programChangeCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate,
                         int block);
} // namespace host
