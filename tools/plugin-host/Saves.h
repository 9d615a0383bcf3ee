#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Saves the instance's project --saves (2000) times on --threads (3) threads of the host's while others
// restore one of --projects (4) projects (the instance's own, and others with random values set as a host
// does, from --seed (1)) over and over: VST2 on two threads of the host's, half the saves through the
// framework's host and half straight through the plug-in's dispatcher; VST3 on the message thread, the saves
// straight through the component. Fails unless every save is, byte for byte, one of the projects as the
// instance saves it once restored: a whole project, never one torn by a restore or freed by another save.
int savesCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
