#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Builds --instances (2) instances of a plug-in file at the same moment, each on a thread of its own, the
// way a host that loads a project in parallel does: straight through the format's entry points (VST2's
// VSTPluginMain, VST3's factory), with no framework between the threads and the plug-in. The instances
// are closed again on the main thread. An instance that is not built within --timeout seconds (30) ends
// the process with a failure instead of hanging it.
int concurrentCommand(const juce::String& pluginPath, const juce::StringArray& args);
} // namespace host
