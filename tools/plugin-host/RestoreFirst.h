#pragma once

#include <juce_core/juce_core.h>

namespace host
{
// Restores a project as the format's hosts do (VST2: on a thread of the host's; VST3: on the message thread)
// after a program change the audio thread took, after another restore, on a fresh instance and while the
// message thread is busy, --tries (10) times each: fails unless every value the host reads is the project's
// as the call returns, none changes afterwards, and the plug-in tells the host of no edit meanwhile.
int restoreFirstCommand(const juce::String& pluginPath, const juce::StringArray& args, double rate,
                        int block);
} // namespace host
