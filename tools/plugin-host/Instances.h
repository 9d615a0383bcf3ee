#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Opens --counts (1,8,50) instances one after another on the host's thread, as a project with that many
// loads: each is created, prepared (at --rate, --block), restores its own saved state and plays a first
// block with a note; reports what each step took on the host's thread and the memory each instance added.
// Every count runs in a process of its own, --repeat (3) times; with --against PLUGIN a second plug-in file
// runs the same, process by process in turn with the first, and the table shows both. --cpu N keeps the
// processes on that one core.
int instancesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
