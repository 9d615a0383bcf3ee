#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace host
{
// restore: a project saved and restored as a host does it, after the host moved every parameter meanwhile
// (see the usage text). Returns 0 when every saved value came back in every walk.
int restoreCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate, int block);
} // namespace host
